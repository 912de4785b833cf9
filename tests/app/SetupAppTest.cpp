/*
 * Drives the main dialog, its about box and the application's start inside the test process. A
 * modal dialog blocks the call that opens it, so each test first queues a callback with WhenModal,
 * then makes that call. The callback runs in the modal loop, copies what it sees into the test's
 * locals and presses Escape, which lets the blocked call return, and the checks follow.
 * QLN72T_PORT_DIR points at an empty temporary directory before any dialog is built and is unset
 * at the end.
 */
#include "app/CAboutDlg.h"
#include "app/CSetupApp.h"
#include "platform/draw/IconHandle.h"
#include "platform/res/ResourceModule.h"
#include "platform/window/DialogUnits.h"
#include "platform/window/MessageBoxService.h"
#include "ui/main/CSetupDlg.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Runs `inside` once the modal window on top is a CDialog other than `below`.
void WhenModal(CDialog* below, std::function<void(CDialog&)> inside) {
    // The zero timer fires only once an event loop turns, so this has to be queued before the
    // blocking call. WhenModal has returned by then, hence the captures by value.
    QTimer::singleShot(0, [below, inside] {
        CDialog* top = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                top = CDialog::FromWidget(QApplication::activeModalWidget());
                // Excluding `below` keeps an already open dialog from being taken for the new one;
                // null accepts the first CDialog that turns up.
                return top && top != below;
            },
            5000);
        ASSERT_TRUE(top && top != below);
        inside(*top);
    });
}

// A label that holds just a pixmap has empty text and drops out, so the about box yields two texts
// although its icon sits in a label too.
QStringList LabelTexts(const CDialog& dialog) {
    QStringList texts;
    for (QWidget* control : dialog.GetControls())
        if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}
} // namespace

TEST(SetupApp, AboutBoxFromTheSystemMenuShowsTheSameContentEachTime) {
    QTemporaryDir ports;
    qputenv("QLN72T_PORT_DIR", QFile::encodeName(ports.path()));
    CSetupDlg dialog;
    CSetupApp::PrepareMainWindow(dialog);
    ASSERT_TRUE(dialog.Create());
    // The second round catches anything the first box left behind.
    for (int run = 0; run < 2; ++run) {
        QStringList texts;
        QString caption;
        QImage shown;
        QPoint iconAt;
        WhenModal(&dialog, [&](CDialog& about) {
            texts = LabelTexts(about);
            caption = about.GetWindowText();
            shown = about.GetWindow()->grab().toImage();
            // Only the corner counts: the template's dialog units become pixels of the grabbed
            // image through the box's own base units.
            iconAt = MapDialogRect(QRect(11, 17, 20, 20), about.GetBaseUnits()).topLeft();
            QTest::keyClick(about.GetWindow(), Qt::Key_Escape);
        });
        ASSERT_TRUE(dialog.TriggerSystemMenuItem(IDM_ABOUTBOX));
        EXPECT_EQ(caption, QString::fromUtf8("关于 Tavolen"));
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], QString::fromUtf8(" 2019.9.1 版"));
        EXPECT_TRUE(texts[1].contains("www.")) << texts[1].toStdString();
        // Icon 128 at its system size, every opaque pixel where the template puts it.
        HICON icon = LoadIconResource(128, 32, 32);
        const QImage expected = IconToImage(icon);
        DestroyIcon(icon);
        ASSERT_EQ(expected.size(), QSize(32, 32));
        int opaque = 0, wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Translucent pixels blend with the dialog's background, so their colour cannot be
                // compared.
                if (qAlpha(expected.pixel(x, y)) < 255)
                    continue;
                ++opaque;
                // The mask drops alpha and leaves red, green and blue; each mismatch adds one.
                wrong += (shown.pixel(iconAt + QPoint(x, y)) & 0xFFFFFFu) !=
                         (expected.pixel(x, y) & 0xFFFFFFu);
            }
        // More than a quarter of the 1024 pixels must be opaque, or a nearly blank icon would pass
        // with nothing compared.
        EXPECT_GT(opaque, 256);
        EXPECT_EQ(wrong, 0) << "of " << opaque << " opaque pixels";
    }
    EXPECT_FALSE(dialog.IsEnded());
    qunsetenv("QLN72T_PORT_DIR");
}

TEST(SetupApp, AboutBoxIsReadWholeAndItsIconByName) {
    QTemporaryDir ports;
    qputenv("QLN72T_PORT_DIR", QFile::encodeName(ports.path()));
    CSetupDlg dialog;
    CSetupApp::PrepareMainWindow(dialog);
    ASSERT_TRUE(dialog.Create());
    QString iconName;
    QString buttonReads;
    WhenModal(&dialog, [&](CDialog& about) {
        for (QWidget* control : about.GetControls())
            if (auto* label = qobject_cast<QLabel*>(control); label && !label->pixmap().isNull())
                iconName = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(about.GetDlgItem(1));
        buttonReads = ok->text(QAccessible::Name) + u'|' + ok->text(QAccessible::Description);
        QTest::keyClick(about.GetWindow(), Qt::Key_Escape);
    });
    ASSERT_TRUE(dialog.TriggerSystemMenuItem(IDM_ABOUTBOX));
    EXPECT_EQ(iconName, QApplication::applicationDisplayName());
    // Without this, two empty names would count as equal above.
    EXPECT_FALSE(iconName.isEmpty());
    // The short version line, which screen readers pass over in a dialog's
    // text, is read with the button the focus is on.
    EXPECT_TRUE(buttonReads.startsWith(QString::fromUtf8("确定|2019.9.1 版 www.")))
        << buttonReads.toStdString();
    qunsetenv("QLN72T_PORT_DIR");
}

TEST(SetupApp, InitInstanceRunsTheWindowUntilItClosesAndReturnsFalse) {
    QTemporaryDir ports;
    qputenv("QLN72T_PORT_DIR", QFile::encodeName(ports.path()));
    bool shown = false;
    // No dialog exists yet, hence null. The main window has to be checked in here, because it is
    // null again once InitInstance returns.
    WhenModal(nullptr, [&](CDialog& main) {
        shown = main.GetWindowText().startsWith("QLN-72T") && AfxGetMainWnd() == &main;
        QTest::keyClick(main.GetWindow(), Qt::Key_Escape);
    });
    CSetupApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(shown);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    qunsetenv("QLN72T_PORT_DIR");
}
