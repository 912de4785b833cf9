/*
 * Turns dialog template items into Qt widgets that behave like the classic Windows controls.
 * CreateDialogControl is the entry: it picks a builder by item class, stores id and style on the
 * widget, then sets focus policy, geometry, text or icon, and lastly visibility and enabled state.
 * The order matters, because SetWindowText reads the stored style and the focus policy is worked
 * out from the one the builder left. The style word is the input the builders share, but its low
 * bits mean something different for each class, so each builder decodes them itself.
 */
#include "platform/window/ControlFactory.h"

#include "platform/draw/IconHandle.h"
#include "platform/draw/SystemMetrics.h"
#include "platform/res/ResourceModule.h"

#include "platform/window/CMultiLineEdit.h"
#include "platform/window/CSteadyCaret.h"
#include "platform/window/ControlAccessibility.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/DialogUnits.h"
#include "platform/window/DisabledText.h"
#include "platform/window/DropDownListStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <limits>

namespace {
// The type bits hold one number rather than separate flags, so they are compared whole. A type not
// tested here, such as an owner-drawn one, ends as a push button.
QWidget* CreateButton(const DialogItem& item, QWidget* window) {
    const DWORD type = item.style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
        auto* group = new QGroupBox(window);
        group->setFocusPolicy(Qt::NoFocus);
        // The box covers the area of the controls it frames; without this it could take clicks
        // meant for them.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
        type == BS_AUTO3STATE) {
        auto* box = new QCheckBox(window);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        return box;
    }
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        auto* radio = new QRadioButton(window);
        // Qt would otherwise uncheck all sibling radio buttons of the same parent, which merges
        // separate groups of one dialog. With this off, checking a button here changes no other
        // one.
        radio->setAutoExclusive(false);
        return radio;
    }
    auto* button = new QPushButton(window);
    // The dialog layer, not QDialog, decides which button is the default.
    button->setAutoDefault(false);
    button->setDefault(type == BS_DEFPUSHBUTTON);
    return button;
}

QWidget* CreateEdit(const DialogItem& item, QWidget* window) {
    const bool border = (item.style & WS_BORDER) != 0;
    if (item.style & ES_MULTILINE) {
        auto* edit = new CMultiLineEdit(window);
        edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
        // An edit that scrolls sideways, by a bar or by itself, keeps long lines whole; lines wrap
        // only when both bits are clear.
        const bool wraps = !(item.style & (WS_HSCROLL | ES_AUTOHSCROLL));
        edit->SetWraps(wraps);
        edit->setReadOnly(item.style & ES_READONLY);
        edit->setTabChangesFocus(true);
        edit->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
        // Enter goes to the dialog unless the edit wants it.
        edit->installEventFilter(window);
        return edit;
    }
    auto* edit = new QLineEdit(window);
    edit->setAlignment((item.style & ES_CENTER) ? Qt::AlignCenter : Qt::AlignLeft);
    edit->setReadOnly(item.style & ES_READONLY);
    edit->setFrame(border);
    // QLineEdit otherwise cuts its text at 32767 characters, also when the program sets it.
    edit->setMaxLength(std::numeric_limits<int>::max());
    CSteadyCaret::Install(edit);
    return edit;
}

QWidget* CreateStatic(const DialogItem& item, QWidget* window) {
    auto* label = new QLabel(window);
    // The low five bits are the static's type, again one number and not flags.
    const DWORD type = item.style & 0x1Fu;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (type == SS_CENTER)
        horizontal = Qt::AlignHCenter;
    else if (type == 0x02u) // SS_RIGHT
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(type != SS_ICON);
    // Left to itself, QLabel guesses the format and would read a caption such as "<b>" as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    // Statics let the mouse through to what lies below, as they do classically.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* CreateCombo(const DialogItem& item, QWidget* window) {
    auto* combo = new QComboBox(window);
    // Both low bits must be compared: a drop-down list is 3 and an editable drop-down 2, so
    // testing bit 2 alone would make both editable.
    const bool editable = (item.style & 0x3u) == CBS_DROPDOWN;
    combo->setEditable(editable);
    // By default Enter in an editable combo would add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    FollowShownEntry(combo);
    if (!editable)
        combo->setStyle(DropDownListStyle());
    if (editable) {
        // The built-in completer would extend typed text to a matching entry.
        combo->setCompleter(nullptr);
        // Typing into the box leaves no entry selected; the typed text stays.
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         [combo](const QString& text) {
                             if (combo->currentIndex() < 0)
                                 return;
                             QLineEdit* edit = combo->lineEdit();
                             // Clearing the index also empties the line edit, so the cursor is
                             // saved first and text and cursor are put back afterwards. The
                             // blocker keeps the combo from announcing the change. The setText
                             // below does not come back here, as textEdited reports only the
                             // user's edits.
                             const int cursor = edit->cursorPosition();
                             const QSignalBlocker blocker(combo);
                             combo->setCurrentIndex(-1);
                             edit->setText(text);
                             edit->setCursorPosition(cursor);
                         });
    }
    return combo;
}

QWidget* CreateListView(const DialogItem& item, QWidget* window) {
    auto* list = new QTableWidget(window);
    list->setColumnCount(0);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A row is the font height plus 4 pixels, so a 16 pixel font gives rows of 20.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->horizontalHeader()->setStretchLastSection(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->horizontalHeader()->setHighlightSections(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode((item.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                        : QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTabKeyNavigation(false); // Tab leaves the list, as in a dialog
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setFrameShape((item.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    QPalette palette = list->palette();
    // With the bit set, selected rows keep their active colours while the view is drawn inactive.
    // Without it they take the ordinary background and text colours: the rows stay selected but no
    // longer look so.
    if (item.style & LVS_SHOWSELALWAYS) {
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Inactive, QPalette::Base));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Inactive, QPalette::Text));
    }
    list->setPalette(palette);
    return list;
}

QWidget* CreateWidget(const DialogItem& item, QWidget* window) {
    switch (item.itemClass) {
    case DialogItemClass::Button:
        return CreateButton(item, window);
    case DialogItemClass::Edit:
        return CreateEdit(item, window);
    case DialogItemClass::Static:
        return CreateStatic(item, window);
    case DialogItemClass::ComboBox:
        return CreateCombo(item, window);
    case DialogItemClass::ListView:
        return CreateListView(item, window);
    case DialogItemClass::ActiveX:
        break;
    }
    // An item without a builder still gets a widget, so its id and geometry have a place to live.
    auto* placeholder = new QWidget(window);
    placeholder->setFocusPolicy(Qt::NoFocus);
    return placeholder;
}

// An icon static's text names its icon resource ("128" or "#128"); the
// icon is loaded at the system icon size. Other texts show nothing.
void LoadStaticIcon(QWidget* control, const QString& caption) {
    bool numeric = false;
    const int id = (caption.startsWith(u'#') ? caption.mid(1) : caption).toInt(&numeric);
    // An empty caption or a lone "#" fails the conversion, and zero or a negative number names no
    // icon.
    if (!numeric || id <= 0)
        return;
    HICON icon = LoadIconResource(id, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                  control->devicePixelRatioF());
    if (!icon)
        return;
    ShowStaticIcon(control, IconToQIcon(icon));
    // The handle is destroyed only after the conversion has used it; the early return above has
    // none to release.
    DestroyIcon(icon);
}

// A builder's NoFocus wins over WS_TABSTOP, so labels and group boxes stay out of the Tab order. A
// control without the bit can still take the focus by a click.
Qt::FocusPolicy FocusPolicyOf(const DialogItem& item, const QWidget* control) {
    if (control->focusPolicy() == Qt::NoFocus)
        return Qt::NoFocus;
    return (item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}
} // namespace

// The window becomes the Qt parent and so owns the returned control.
QWidget* CreateDialogControl(const DialogItem& item, QWidget* window, const QSize& baseUnits) {
    QWidget* control = CreateWidget(item, window);
    SetControlId(control, item.id);
    SetControlStyle(control, item.style);
    control->setFocusPolicy(FocusPolicyOf(item, control));
    QRect geometry = MapDialogRect(QRect(item.x, item.y, item.cx, item.cy), baseUnits);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A combo's template height includes its opened list.
        const int fieldHeight = combo->sizeHint().height();
        const int itemHeight = std::max(1, combo->fontMetrics().height());
        // With 100 pixels in the template, a field of 24 and a font height of 16, (100 - 24) / 16
        // shows 4 entries. A template no taller than the field still shows one, and the inner
        // minimum avoids a division by zero.
        combo->setMaxVisibleItems(std::max(1, (geometry.height() - fieldHeight) / itemHeight));
        geometry.setHeight(fieldHeight);
    }
    control->setGeometry(geometry);
    if (item.itemClass != DialogItemClass::Static || (item.style & 0x1Fu) != SS_ICON) {
        SetWindowText(control, item.caption);
    } else {
        // The caption of an icon static is a resource number, so it is stored for GetWindowText
        // but not drawn as text.
        control->setProperty("qlnCaption", item.caption);
        LoadStaticIcon(control, item.caption);
    }
    // ControlStyle reads visibility and enabled state back from the widget, not from the stored
    // bits, so the calls below decide what it reports. An ActiveX placeholder stays hidden
    // whatever its style says.
    const bool visible = (item.style & WS_VISIBLE) && item.itemClass != DialogItemClass::ActiveX;
    control->setVisible(visible);
    control->setEnabled(!(item.style & WS_DISABLED));
    DrawDisabledTextSolid(control);
    return control;
}

void ShowStaticIcon(QWidget* control, const QIcon& icon) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label)
        return;
    const QSize system(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    const QSize size = icon.availableSizes().isEmpty() ? system : icon.availableSizes().first();
    // Widths alone are compared: with a system size of 32 x 32, a 48 pixel icon is shown at 32 and
    // a 16 pixel one keeps its size. An icon that lists no sizes takes the system size.
    const QSize shown = size.width() >= system.width() ? system : size;
    label->setPixmap(icon.pixmap(shown));
    label->resize(shown);
}

// The bit alone is not enough: a static may carry WS_TABSTOP and yet never accept the focus.
bool HasTabStop(const QWidget* control) {
    return (ControlStyle(control) & WS_TABSTOP) && control->focusPolicy() != Qt::NoFocus;
}
