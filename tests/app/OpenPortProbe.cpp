// A second program on the serial layer, for tests that run the real tool:
//   qln_open_port_probe N            opens COMn as the tool does and closes it
//                                    again; prints "opened" (status 0) or the
//                                    operator's text of the refusal (status 1)
//   qln_open_port_probe --lock-file DEVICE   prints the device's lock file
#include "process/Utf8Locale.h"
#include "serial/CMSComm.h"
#include "serial/CommError.h"
#include "serial/PortLock.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    CLocaleNoticeFilter localeNotice;
    QCoreApplication application(argc, argv);
    localeNotice.End();
    if (argc == 3 && std::strcmp(argv[1], "--lock-file") == 0) {
        std::printf("%s\n", qPrintable(PortLockFilePath(QString::fromLocal8Bit(argv[2]))));
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: qln_open_port_probe N | --lock-file DEVICE\n");
        return 2;
    }
    CMSComm comm;
    comm.SetCommPort(static_cast<short>(std::atoi(argv[1])));
    try {
        comm.SetPortOpen(true);
    } catch (const CCommError& e) {
        std::printf("%s\n", e.Text().toUtf8().constData());
        return 1;
    }
    comm.SetPortOpen(false);
    std::printf("opened\n");
    return 0;
}
