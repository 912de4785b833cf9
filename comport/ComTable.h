#pragma once

#include <string>

// Which device each COM name of the port list means, and where the links that
// override it live. Plain C++: the serial layer and the simulated sensor both
// read it.

// The port list's names are COM1 .. COM16.
inline constexpr int COM_PORT_FIRST = 1;
inline constexpr int COM_PORT_LAST = 16;

// "COM" and the number in decimal (also the name of its link).
std::string ComLinkName(int n);

// The device COMn names when no link overrides it: COM1-COM2 /dev/ttyS0-1,
// COM3-COM10 /dev/ttyUSB0-7, COM11-COM16 /dev/ttyACM0-5. Empty outside 1..16.
std::string DefaultComDevice(int n);

// The folder whose COMn links override the defaults: $QLN72T_PORT_DIR when set
// and not empty, else qln72t/ports in $XDG_CONFIG_HOME, else in ~/.config.
std::string DefaultComPortDirectory();

// True when the port directory has an entry COMn, a dangling link included:
// a link whose device is not there yet still holds its name.
bool ComLinkTaken(const std::string& portDirectory, int n);

// A COM number to give a simulated or virtual port without hiding a real one:
// the first, in the order COM3..COM16 then COM1, COM2, whose default device
// does not exist and which has no entry (not even a dangling link) in
// `portDirectory`. 0 when there is none.
int FreeComNumber(const std::string& portDirectory);
