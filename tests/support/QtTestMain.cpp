// Shared main of the widget tests: one QApplication on the offscreen platform
// for the whole run, then GoogleTest. Built a second time with the program's
// resources registered first, as the program's own main does.
#ifdef QLN_TEST_PROGRAM_RESOURCES
#include "res/ProgramResources.h"
#endif

#include "process/Utf8Locale.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CLocaleNoticeFilter localeNotice;
    QApplication app(argc, argv);
    localeNotice.End();
#ifdef QLN_TEST_PROGRAM_RESOURCES
    RegisterProgramResources();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
