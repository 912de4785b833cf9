/*
 * Checks how dialog text becomes integers and how UpdateData moves values between controls and
 * member variables. The first test feeds strings straight to ParseDialogInteger. The others use a
 * small CDialog whose DoDataExchange serves both directions: creation loads the fields into the
 * controls, and UpdateData(true) copies the typed values back in the order of the DDX calls. A
 * refused integer ends that copy, so the tests compare the fields before and after the refused
 * box, then the message, focus and selection.
 */
#include "DialogTestSupport.h"

#include "platform/window/CDataExchange.h"
#include "platform/window/IntegerText.h"

#include <QLineEdit>
#include <gtest/gtest.h>

TEST(IntegerText, ReadsTheDialogIntegerRule) {
    struct Case {
        QString text;
        std::optional<int> value;
    };
    // With "12" in front, these 29 blanks fill positions 3 to 31, which puts the "x" at position
    // 32, just past what is read. In the last case 31 blanks push the "5" to position 32, so only
    // blanks are left and there is no number.
    const QString pad29(29, QLatin1Char(' '));
    const Case cases[] = {
        {"0", 0},
        {"255", 255},
        {" \t 12\t ", 12},
        {"+7", 7},
        {"-1", -1},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, // out of range, never wrapped
        {"-2147483649", std::nullopt},
        {"4294967296", std::nullopt}, // would wrap to 0
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"- 5", std::nullopt},
        {"+", std::nullopt},
        {"--5", std::nullopt},
        {"0x10", std::nullopt},
        {"１２", std::nullopt},   // full-width digits are not digits here
        {"12" + pad29 + "x", 12}, // only the first 31 characters count
        {QString(31, QLatin1Char(' ')) + "5", std::nullopt},
    };
    // The comparison is between optionals, so a refused text can't pass for a real 0.
    for (const Case& c : cases)
        EXPECT_EQ(ParseDialogInteger(c.text), c.value) << c.text.toStdString();
}

namespace {
// Exchanges, in this order: name text, number A, number B, check.
class CExchangeDialog : public CDialog {
public:
    CExchangeDialog() : CDialog(TestTemplate()) {}
    // The call order is part of what is tested: a refused number A must leave number B and the
    // check untouched, while the name has already been copied.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, ID_NAME, m_strName);
        DDX_Text(pDX, ID_NUMBER_A, m_nA);
        DDX_Text(pDX, ID_NUMBER_B, m_nB);
        DDX_Check(pDX, ID_CHECK, m_bCheck);
    }
    // The starting values differ from those the tests type, so a field that was not copied can be
    // recognised.
    QString m_strName = QStringLiteral("old");
    int m_nA = 1;
    int m_nB = 2;
    int m_bCheck = 0;
};
} // namespace

TEST(DataExchange, LoadsAndSavesInTheWindowsOrder) {
    // Declared before the dialog so that it is in place for the dialog's whole life and is
    // destroyed after it.
    CRecordedBoxes boxes;
    CExchangeDialog dialog;
    ASSERT_TRUE(dialog.Create()); // OnInitDialog loads the fields
    EXPECT_EQ(dialog.GetDlgItemText(ID_NAME), QStringLiteral("old"));
    EXPECT_EQ(dialog.GetDlgItemText(ID_NUMBER_A), QStringLiteral("1"));
    EXPECT_EQ(dialog.IsDlgButtonChecked(ID_CHECK), 0);
    dialog.SetDlgItemText(ID_NAME, QStringLiteral("新"));
    // The blanks around the number are legal and must not reach the result.
    dialog.SetDlgItemText(ID_NUMBER_A, QStringLiteral(" -42 "));
    dialog.SetDlgItemText(ID_NUMBER_B, QStringLiteral("255"));
    dialog.CheckDlgButton(ID_CHECK, BST_CHECKED);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.m_strName, QStringLiteral("新"));
    EXPECT_EQ(dialog.m_nA, -42);
    EXPECT_EQ(dialog.m_nB, 255);
    EXPECT_EQ(dialog.m_bCheck, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(DataExchange, RefusedIntegerStopsTheCopyAndSelectsTheBox) {
    struct Case {
        const char* a;
        const char* b;
        int failedId; // 0: got through
        int a_after, b_after, check_after;
    };
    // Fields before the refused box take the new values, the refused one and
    // every later field keep their old ones.
    const Case cases[] = {
        {"12a", "5", ID_NUMBER_A, 1, 2, 0},
        {"7", "2147483648", ID_NUMBER_B, 7, 2, 0},
        {"", "5", ID_NUMBER_A, 1, 2, 0},
        {"7", "5", 0, 7, 5, 1},
    };
    for (const Case& c : cases) {
        CRecordedBoxes boxes;
        CExchangeDialog dialog;
        ASSERT_TRUE(dialog.Create());
        // The focus check below needs an active window, since an inactive one has no application
        // focus widget.
        ASSERT_TRUE(ShowActive(dialog));
        dialog.SetDlgItemText(ID_NAME, QStringLiteral("typed"));
        dialog.SetDlgItemText(ID_NUMBER_A, QString::fromUtf8(c.a));
        dialog.SetDlgItemText(ID_NUMBER_B, QString::fromUtf8(c.b));
        dialog.CheckDlgButton(ID_CHECK, BST_CHECKED);
        // Focus starts on the name, so finding it on the refused box later shows that the exchange
        // moved it.
        dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_NAME));
        const bool through = dialog.UpdateData(true);
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(through, c.failedId == 0);
        // The name is exchanged before both numbers, so it is new in every case, refused or not.
        EXPECT_EQ(dialog.m_strName, QStringLiteral("typed"));
        EXPECT_EQ(dialog.m_nA, c.a_after);
        EXPECT_EQ(dialog.m_nB, c.b_after);
        EXPECT_EQ(dialog.m_bCheck, c.check_after);
        if (c.failedId == 0) {
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("请键入一个整数。"));
        EXPECT_EQ(boxes.Boxes()[0].caption, ApplicationName());
        EXPECT_EQ(boxes.Boxes()[0].icon, MessageIcon::Exclamation);
        auto* box = qobject_cast<QLineEdit*>(dialog.GetDlgItem(c.failedId));
        EXPECT_EQ(QApplication::focusWidget(), box);
        // The whole text is selected, so the user's next keystroke replaces it.
        EXPECT_EQ(box->selectedText(), box->text());
    }
}
