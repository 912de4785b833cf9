// What the operator can read of a dialog's standard controls: disabled texts
// no fainter than the classic grey, and a focused drop-down list that shows it.

#include "DialogTestSupport.h"

#include "platform/window/ControlProperties.h"

#include <QComboBox>
#include <QImage>
#include <gtest/gtest.h>

namespace {
constexpr int CLASSIC_GREY = 128;

// The control as the screen shows it.
QImage Shot(QWidget* control) {
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The darkest grey among the pixels where the two pictures differ: the text
// one of them shows and the other does not. 256 when none differ.
int DarkestDifference(const QImage& with, const QImage& without) {
    int darkest = 256;
    for (int y = 0; y < with.height() && y < without.height(); ++y)
        for (int x = 0; x < with.width() && x < without.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                darkest = std::min(darkest, qGray(with.pixel(x, y)));
    return darkest;
}

// Shows a text in the control, or none.
void ShowText(QWidget* control, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(control);
    if (combo && !combo->isEditable()) {
        if (combo->count() == 0)
            combo->addItems({QString(), QStringLiteral("串口设置")});
        combo->setCurrentIndex(text.isEmpty() ? 0 : 1);
        return;
    }
    SetWindowText(control, text);
}
} // namespace

TEST(Legibility, DisabledStandardControlsShowTheirTextAtLeastAsDarkAsTheClassicGrey) {
    CDialog dlg(TestTemplate());
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(ShowActive(dlg));
    for (const int id : {ID_SORTED_LIST, ID_SORTED_COMBO, ID_NUMBER_A, ID_CHECK, ID_BUTTON_1}) {
        SCOPED_TRACE(id);
        QWidget* control = dlg.GetDlgItem(id);
        control->setEnabled(false);
        ShowText(control, QStringLiteral("串口设置"));
        const QImage with = Shot(control);
        ShowText(control, QString());
        const QImage without = Shot(control);
        const int darkest = DarkestDifference(with, without);
        ASSERT_LT(darkest, 256) << "no text drawn";
        EXPECT_LE(darkest, CLASSIC_GREY);
    }
}

TEST(Legibility, AFocusedDropDownListShowsItsTextInTheSelectionColours) {
    CDialog dlg(TestTemplate());
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(ShowActive(dlg));
    auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_SORTED_LIST));
    list->addItem(QStringLiteral("COM3"));
    list->setCurrentIndex(0);
    dlg.GotoDlgCtrl(dlg.GetDlgItem(ID_NUMBER_A));
    const QImage away = Shot(list);
    dlg.GotoDlgCtrl(list);
    ASSERT_TRUE(list->hasFocus());
    const QImage focused = Shot(list);
    const QRgb highlight = list->palette().color(QPalette::Highlight).rgb();
    const auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    };
    // Most of the text field turns to the selection colour, and the text on it
    // is drawn in the selection's light text colour; neither shows while the
    // focus is elsewhere.
    EXPECT_GT(count(focused, highlight), focused.width() * focused.height() / 3);
    EXPECT_EQ(count(away, highlight), 0);
    QRect field;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) == highlight)
                field |= QRect(x, y, 1, 1);
    int lightText = 0;
    for (int y = field.top(); y <= field.bottom(); ++y)
        for (int x = field.left(); x <= field.right(); ++x)
            lightText += qGray(focused.pixel(x, y)) > qGray(highlight) + 64;
    EXPECT_GT(lightText, 10);
    // A list that can be typed into keeps the edit field's own caret and frame.
    auto* editable = qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_SORTED_COMBO));
    dlg.GotoDlgCtrl(editable);
    EXPECT_LT(count(Shot(editable), highlight), Shot(editable).width());
}
