#include "MenuTestSupport.h"

#include "controls/button/CIconButton.h"
#include "controls/menu/COwnerDrawMenu.h"
#include "controls/menu/MenuDrawing.h"
#include "encode/ResourceEncoders.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DeviceScale.h"
#include "platform/draw/Dib.h"
#include "platform/draw/LiveCounts.h"
#include "platform/menu/NativeMenu.h"
#include "platform/menu/ToolBarResource.h"
#include "platform/res/DialogBuilders.h"
#include "platform/res/ResourceModule.h"
#include "platform/window/CDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

constexpr int kToolbar = 740;
constexpr int kButtonId = 1002;
enum Commands : UINT {
    ID_OPEN = 100,
    ID_SAVE = 101,
    ID_PRINT = 102,
    ID_GRID = 200,
    ID_DECIMAL = 201,
    ID_HEX = 202
};

// Three 16 x 15 toolbar images on light grey, in the classic 16 colours: a
// folder, a disk and a printer, drawn as simple shapes.
QImage ToolbarImages() {
    QImage strip(48, 15, QImage::Format_Indexed8);
    strip.setColorTable({0xFFC0C0C0u, qRgb(0, 0, 0), qRgb(128, 128, 0), qRgb(255, 255, 0),
                         qRgb(0, 0, 128), qRgb(255, 255, 255), qRgb(128, 128, 128)});
    strip.fill(0);
    auto box = [&strip](int x0, int y0, int x1, int y1, uint index) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                strip.setPixel(x, y, index);
    };
    box(1, 4, 14, 13, 1); // folder outline
    box(2, 5, 13, 12, 3);
    box(1, 2, 6, 4, 1);
    box(16 + 1, 1, 16 + 15, 14, 1); // disk
    box(16 + 2, 2, 16 + 14, 13, 4);
    box(16 + 4, 2, 16 + 12, 7, 5);
    box(16 + 5, 9, 16 + 11, 13, 6);
    box(32 + 3, 1, 32 + 13, 6, 5); // printer: paper, body
    box(32 + 1, 6, 32 + 15, 12, 1);
    box(32 + 2, 7, 32 + 14, 11, 6);
    box(32 + 3, 11, 32 + 13, 14, 5);
    return strip;
}

DialogTemplate ButtonWindow() {
    DialogTemplate t = dlg::Frame(952, "菜单", "宋体", 9, 150, 130,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    t.items = {dlg::Button(kButtonId, "文件", 10, 8, 50, 16,
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON)};
    return t;
}

// The Qt palette of a KDE desktop with the Breeze Light colour scheme: its
// button colour differs from its window colour, which gives the XP look.
QPalette XPLookPalette() {
    QPalette palette = QGuiApplication::palette();
    auto set = [&palette](QPalette::ColorRole role, QColor color) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
    };
    set(QPalette::Window, QColor(239, 240, 241));
    set(QPalette::Base, QColor(255, 255, 255));
    set(QPalette::WindowText, QColor(35, 38, 41));
    set(QPalette::Text, QColor(35, 38, 41));
    set(QPalette::Highlight, QColor(61, 174, 233));
    set(QPalette::HighlightedText, QColor(255, 255, 255));
    set(QPalette::Button, QColor(252, 252, 252));
    set(QPalette::ButtonText, QColor(35, 38, 41));
    set(QPalette::Dark, QColor(126, 126, 126));
    set(QPalette::Light, QColor(255, 255, 255));
    set(QPalette::Midlight, QColor(255, 255, 255));
    set(QPalette::Shadow, QColor(118, 118, 118));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(126, 126, 126));
    return palette;
}

// A shown window with an icon button whose drop-down menu holds items with
// images, a grayed item with an image, a separator, a checked item, a radio
// group and accelerators.
class MenuPopup : public MenuDrawingTest {
protected:
    void SetUp() override {
        MenuDrawingTest::SetUp();
        RegisterResource(RT_TOOLBAR, kToolbar,
                         EncodeToolBarResource({1, 16, 15, {ID_OPEN, ID_SAVE, 0, ID_PRINT}}));
        RegisterResource(RT_BITMAP, kToolbar, EncodeDib(ToolbarImages(), 4));
    }
    void TearDown() override {
        m_button.reset();
        m_dialog.reset();
        m_dot.DeleteObject();
        UnregisterResource(RT_TOOLBAR, kToolbar);
        UnregisterResource(RT_BITMAP, kToolbar);
        MenuDrawingTest::TearDown();
    }

    // Builds the window and the menu under the current palette (images take
    // the system colours when they are attached).
    void Build() {
        m_dialog = std::make_unique<CDialog>(ButtonWindow());
        ASSERT_TRUE(m_dialog->Create());
        m_button = std::make_unique<CIconButton>();
        ASSERT_TRUE(m_button->SubclassDlgItem(kButtonId, m_dialog.get()));
        COwnerDrawMenu& bar = m_button->GetDropDownMenu();
        ASSERT_TRUE(bar.CreateMenu());
        auto* file = new COwnerDrawMenu; // owned by the bar once appended
        ASSERT_TRUE(file->CreatePopupMenu());
        file->AppendOwnerDrawnItem(u"打开(&O)...\tCtrl+O", 0, ID_OPEN, kToolbar);
        file->AppendOwnerDrawnItem(u"保存(&S)\tCtrl+S", MF_GRAYED, ID_SAVE, kToolbar);
        file->AppendOwnerDrawnItem(u"打印(&P)...", 0, ID_PRINT, kToolbar);
        file->AppendOwnerDrawnItem(u"", 0, 0, -1);
        file->AppendOwnerDrawnItem(u"显示网格(&G)", MF_CHECKED, ID_GRID, -1);
        file->AppendOwnerDrawnItem(u"十进制(&D)", MF_CHECKED, ID_DECIMAL, -1);
        file->AppendOwnerDrawnItem(u"十六进制(&H)", 0, ID_HEX, -1);
        file->AlignAccelerators();
        // The command-update mechanism marks radio items with a dot bitmap.
        m_dot.CreateBitmap(13, 13, 1, 1);
        SetMenuItemBitmaps(*file, ID_DECIMAL, MF_BYCOMMAND, nullptr, m_dot);
        SetMenuItemBitmaps(*file, ID_HEX, MF_BYCOMMAND, nullptr, m_dot);
        bar.AppendOwnerDrawnItem(u"文件(&F)", MF_POPUP, MenuToId(*file), -1);
        m_file = file;

        m_dialog->ShowWindow();
        QWidget* window = m_dialog->GetWindow();
        window->move(100, 100);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Clicks the button and runs `inside` while its menu is open; the menu
    // is closed afterwards if `inside` left it open.
    void WhileDroppedDown(const std::function<void(QWidget* popup)>& inside) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            EXPECT_NE(popup, nullptr);
            if (popup != nullptr && QTest::qWaitForWindowExposed(popup))
                inside(popup);
            ran = true;
            EndMenu();
        });
        QWidget* button = m_dialog->GetDlgItem(kButtonId);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        EXPECT_TRUE(ran);
        EXPECT_EQ(GetTrackedPopupMenu(), nullptr);
    }

    // The item rectangles the pop-up lays out: measured by the menu, one
    // below the other inside the pop-up's three-pixel frame.
    std::vector<RECT> ItemRects() const {
        std::vector<RECT> rects;
        int y = 3;
        for (const COwnerDrawMenuItem* item : m_file->m_items) {
            MEASUREITEMSTRUCT measure;
            measure.itemData = reinterpret_cast<ULONG_PTR>(item);
            m_file->MeasureItem(&measure);
            rects.push_back({3, y, 0, y + static_cast<int>(measure.itemHeight)});
            y += static_cast<int>(measure.itemHeight);
        }
        return rects;
    }

    // The window with its dropped-down menu over it, as one picture.
    QImage Screenshot(QWidget* popup) const {
        QWidget* window = m_dialog->GetWindow();
        const QRect area = window->geometry().united(popup->geometry());
        QImage picture(area.size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
        painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
        return picture;
    }

    static void Save(const QImage& picture, const QString& name) {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }

    // The pixel at logical (x, y): on a dense screen the top-left device pixel
    // of its block.
    static COLORREF Pixel(const QImage& image, int x, int y) {
        const double ratio = image.devicePixelRatio();
        return RgbToColor(image.pixel(DeviceEdge(x, ratio), DeviceEdge(y, ratio)));
    }

    std::unique_ptr<CDialog> m_dialog;
    std::unique_ptr<CIconButton> m_button;
    COwnerDrawMenu* m_file = nullptr;
    Bitmap m_dot;
};

// Whether any pixel of the area has the colour.
bool Shows(const QImage& image, const RECT& area, COLORREF color) {
    const double ratio = image.devicePixelRatio();
    for (int y = DeviceEdge(area.top, ratio); y < DeviceEdge(area.bottom, ratio); ++y)
        for (int x = DeviceEdge(area.left, ratio); x < DeviceEdge(area.right, ratio); ++x)
            if (RgbToColor(image.pixel(x, y)) == color)
                return true;
    return false;
}

} // namespace

TEST_F(MenuPopup, ClassicLookShowsTheItemsWithTheirStatesInTheDroppedDownMenu) {
    // Fusion's default palette: menu and face colours are equal.
    ASSERT_EQ(GetSysColor(COLOR_MENU), GetSysColor(COLOR_BTNFACE));
    Build();
    const std::vector<RECT> rows = ItemRects();
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    WhileDroppedDown([&](QWidget* popup) {
        EXPECT_EQ(popup->geometry().topLeft(), m_dialog->GetDlgItem(kButtonId)->mapToGlobal(QPoint(
                                                   0, m_dialog->GetDlgItem(kButtonId)->height())));
        QTest::keyClick(popup, Qt::Key_Down); // the keyboard selects the first item
        const QImage shown = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Save(Screenshot(popup), QStringLiteral("menu-classic.png"));
        const int w = popup->width(); // logical, whatever the screen
        // Selected item with an image: highlight right of the image column,
        // raised image frame.
        EXPECT_EQ(Pixel(shown, 3 + 16 + 5 + 2, rows[0].top + 1), hl);
        EXPECT_EQ(Pixel(shown, 3, rows[0].top), GetSysColor(COLOR_BTNHIGHLIGHT));
        EXPECT_FALSE(Shows(shown, {3, rows[1].top, w - 3, rows[1].bottom}, hl));
        // The grayed image is embossed in the shadow colour, its text too.
        EXPECT_TRUE(Shows(shown, {5, rows[1].top + 2, 21, rows[1].bottom - 2},
                          GetSysColor(COLOR_BTNSHADOW)));
        // The separator's etched line, the tick and the radio dot.
        const int middle = rows[3].top + (rows[3].bottom - rows[3].top) / 2;
        EXPECT_EQ(Pixel(shown, w / 2, middle), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(Pixel(shown, w / 2, middle + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
        const int dy4 = (rows[4].bottom - rows[4].top - 19) / 2;
        EXPECT_EQ(Pixel(shown, 3 + 1 + 4, rows[4].top + dy4 + 2 + 4 + 2),
                  GetSysColor(COLOR_MENUTEXT));
        const int dy5 = (rows[5].bottom - rows[5].top - 19) / 2;
        EXPECT_EQ(Pixel(shown, 3 + 1 + 5 + 3, rows[5].top + dy5 + 2 + 4 + 3),
                  GetSysColor(COLOR_MENUTEXT));
        EXPECT_FALSE(Shows(shown, {3, rows[6].top, 20, rows[6].bottom},
                           GetSysColor(COLOR_MENUTEXT))); // an unchecked radio item
        EXPECT_EQ(Pixel(shown, 3 + 16 + 5 + 2, rows[6].top + 1), face);

        // Down again: the grayed item is drawn highlighted in the classic look.
        QTest::keyClick(popup, Qt::Key_Down);
        const QImage next = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Pixel(next, 3 + 16 + 5 + 2, rows[1].top + 1), hl);
        EXPECT_EQ(Pixel(next, 3 + 16 + 5 + 2, rows[0].top + 1), face);
    });
}

TEST_F(MenuPopup, XPLookShowsTheItemsWithTheirStatesInTheDroppedDownMenu) {
    QGuiApplication::setPalette(XPLookPalette());
    ASSERT_NE(GetSysColor(COLOR_MENU), GetSysColor(COLOR_BTNFACE));
    Build();
    const std::vector<RECT> rows = ItemRects();
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT), menu = GetSysColor(COLOR_MENU);
    const COLORREF selection = LightenColor(hl, 0.7), checkFill = LightenColor(hl, 0.85);
    WhileDroppedDown([&](QWidget* popup) {
        QTest::keyClick(popup, Qt::Key_Down);
        const QImage shown = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Save(Screenshot(popup), QStringLiteral("menu-xp.png"));
        const int w = popup->width(); // logical, whatever the screen
        EXPECT_EQ(Pixel(shown, 3 + 16 + 10, rows[0].top + 1), selection);
        EXPECT_EQ(Pixel(shown, 3, rows[0].top + 5), hl);
        EXPECT_EQ(Pixel(shown, 3 + 16 + 10, rows[2].top + 1), menu);
        EXPECT_EQ(Pixel(shown, 3 + 2, rows[2].top + 1), GetSysColor(COLOR_BTNFACE)); // the bar
        EXPECT_TRUE(Shows(shown, {5, rows[1].top + 2, 22, rows[1].bottom - 2},
                          GetSysColor(COLOR_BTNSHADOW)));
        const int middle = rows[3].top + (rows[3].bottom - rows[3].top) / 2;
        EXPECT_EQ(Pixel(shown, w / 2, middle), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(Pixel(shown, 3 + 2, middle), GetSysColor(COLOR_BTNFACE));
        const int dy4 = (rows[4].bottom - rows[4].top - 19) / 2;
        EXPECT_EQ(Pixel(shown, 3 + 3, rows[4].top + dy4 + 3), checkFill);
        EXPECT_EQ(Pixel(shown, 3 + 2, rows[4].top + dy4 + 2), hl);
        EXPECT_EQ(Pixel(shown, 3 + 2 + 5, rows[4].top + dy4 + 2 + 4 + 2),
                  GetSysColor(COLOR_MENUTEXT));

        // Down again: the grayed item is never drawn selected in the XP look.
        QTest::keyClick(popup, Qt::Key_Down);
        const QImage next = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(Shows(next, {3 + 16 + 5, rows[1].top, w - 3, rows[1].bottom}, selection));
        EXPECT_EQ(Pixel(next, 3 + 16 + 10, rows[0].top + 1), menu);
    });
}

TEST_F(MenuPopup, ThePointerSelectsTheItemItIsOver) {
    Build();
    const std::vector<RECT> rows = ItemRects();
    WhileDroppedDown([&](QWidget* popup) {
        const QPoint over(40, (rows[6].top + rows[6].bottom) / 2);
        QMouseEvent move(QEvent::MouseMove, over, popup->mapToGlobal(over), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
        const QImage shown = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Pixel(shown, 30, rows[6].top + 1), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(Pixel(shown, 30, rows[0].top + 1), GetSysColor(COLOR_BTNFACE));
    });
}

TEST_F(MenuPopup, DroppingTheMenuDownAgainAndAgainKeepsNothingBehind) {
    Build();
    auto counts = [] {
        return std::tuple(LiveDrawObjects(), LiveMenuCount(), LiveOwnerDrawMenuCount(),
                          LiveOwnerDrawMenuItemCount(), CMenu::TemporaryCount());
    };
    WhileDroppedDown([](QWidget*) {});
    QApplication::processEvents();
    const auto before = counts();
    for (int round = 0; round < 100; ++round)
        WhileDroppedDown([round](QWidget* popup) {
            for (int step = 0; step <= round % 9; ++step)
                QTest::keyClick(popup, Qt::Key_Down);
        });
    QApplication::processEvents();
    EXPECT_TRUE(counts() == before);
}
