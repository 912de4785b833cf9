#include "app/ProcessEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

void ProvideRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const passwd* user = getpwuid(getuid());
    // A user id without a passwd entry is named by its number, so uid 1000 gives runtime-1000.
    const QByteArray name =
        user != nullptr ? QByteArray(user->pw_name) : QByteArray::number(getuid());
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/runtime-" + name;
    // An existing folder is left as it is: Qt reports a wrong owner or mode.
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return;
    setenv("XDG_RUNTIME_DIR", folder.constData(), 1);
}
