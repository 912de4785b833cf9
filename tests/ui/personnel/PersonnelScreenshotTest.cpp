#include "PersonnelFixture.h"

#include <QCoreApplication>
#include <QPixmap>

// Renders the window as it opens, with the second row selected, next to the
// test program so that it can be looked at.
TEST_F(PersonnelTest, RendersAScreenshotOfTheWindow) {
    m_dlg.ShowWindow(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.GetWindow()));
    Select(1);
    QApplication::processEvents();
    const QPixmap picture = m_dlg.GetWindow()->grab();
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("personnel.png"));
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
}
