#pragma once

#include <QString>

// The COM names COM1..COM16 of the port list, and the devices behind them.
inline constexpr int COM_PORT_FIRST = 1;
inline constexpr int COM_PORT_LAST = 16;

// The folder whose COMn links override the default table: $QLN72T_PORT_DIR
// when set, else qln72t/ports in the user's configuration folder.
QString ComPortDirectory();

// "COM" and the number in decimal.
QString ComPortName(int n);

// The device COMn names: the target of the link COMn in the port directory
// when there is one, else COM1-COM2 /dev/ttyS0-1, COM3-COM10 /dev/ttyUSB0-7,
// COM11-COM16 /dev/ttyACM0-5. Empty for numbers outside 1..16.
QString ComDevicePath(int n);

// True when COMn's device is a character device with hardware behind it that
// this user may open for reading and writing. The device is never opened, so
// probing changes no line state (DTR and RTS stay as they are).
bool IsComPortPresent(int n);

// True for the slave side of a pseudo-terminal (a simulated or virtual port).
bool IsPseudoTerminalDevice(const QString& path);
