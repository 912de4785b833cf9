#pragma once

#include "comport/ComTable.h"
#include "serial/PortHolder.h"
#include "serial/PortLock.h"

#include <QString>
#include <QStringList>

// The COM names COM1..COM16 of the port list, and the devices behind them, as
// the Qt side of the program asks for them; the table itself is ComTable.

// The folder whose COMn links override the default table
// (DefaultComPortDirectory).
QString ComPortDirectory();

// "COM" and the number in decimal.
QString ComPortName(int n);

// What a port name the operator gives (a --port value, an entry of
// QLN72T_PORT, a link's name in the port folder) stands for. A name that
// begins with COM, in any letter case, is a COM name and must be one of
// COM1..COM16 exactly as ComPortName spells the number: "COMX", "COM05" or
// "COM5 x" is refused, never read as some COM number. So is a name with a
// blank at either end, and a URL that is not right (CNetworkAddress::Parse
// says what looks wrong: a leading blank, rfc2217:/ for rfc2217://, a scheme
// such as telnet:// that the tool does not take). A URL (rfc2217://,
// socket://) is a network port; anything else is a device.
struct CPortName {
    enum class Kind {
        Refused, // strReason says why, naming the value
        Com,     // nCom is the number, strName its one spelling
        Device,  // strName is the device's path; a bare name is under /dev
        Url,     // strName is the URL as written
    };
    Kind kind = Kind::Refused;
    int nCom = 0;
    QString strName;
    QString strReason;

    bool IsRefused() const { return kind == Kind::Refused; }
};
CPortName ClassifyPortName(const QString& text);

// Entries of the port folder that look like COM names but are none of the
// names looked up there (COM1..COM16 as ComPortName spells them: "com3",
// "COM03", "COM17"), so that they map nothing; each as the operator's text
// saying so and what the name should be.
QStringList MisnamedPortLinks();

// The device COMn names: the target of the link COMn in the port directory
// when there is one (a URL target, rfc2217:// or socket://, as written), else
// DefaultComDevice(n). Empty for numbers outside 1..16.
QString ComDevicePath(int n);

// True when COMn's device is a terminal with hardware behind it (sysfs classes
// it as a tty, with a UART found for a serial-core port; or it is a pty
// slave), this user may open it for reading and writing, and no other program
// holds it (its lock file names no living process, and no process holds a
// kernel lock on it, flock or a record lock). The device itself is never
// opened, so probing changes no line state (DTR and RTS stay as they are).
// A COMn linked to a network port's URL is present while the link exists.
bool IsComPortPresent(int n);

// What IsComPortPresent looks at, for a caller that keeps it and asks again
// later (the window's rescan).
struct CComPortProbe {
    QString strDevice;           // ComDevicePath(n)
    bool bUsable = false;        // a serial port this user may open for reading and writing
    CPortLock lock;              // read only when bUsable
    CPortLock baseLock;          // under PortLockBaseNameFilePath, when that differs
    CDeviceNode node;            // of a usable local device
    long long nKernelHolder = 0; // as FindKernelLockHolders tells it
    bool IsPresent() const {
        return bUsable && !lock.IsHeld() && !baseLock.IsHeld() && nKernelHolder == 0;
    }
    // Who holds the port as the probe found it, if anyone does.
    std::optional<CPortHolder> Holder() const;
};
// With holders false, only whether the device is usable is looked at (no lock
// file, no kernel lock table), for a caller that asks nothing more.
CComPortProbe ProbeComPort(int n, bool holders = true);

// The devices behind COM1..COM16 that are serial ports as IsComPortPresent
// judges them but that this user may not open for reading and writing, so that
// discovery leaves them out; each device once, in COM order. Probed the same
// way: no device is opened.
QStringList ComDevicesDeniedToUser();

// True for the slave side of a pseudo-terminal (a simulated or virtual port).
bool IsPseudoTerminalDevice(const QString& path);
