#pragma once

// Line speeds outside the standard table (a typed 1500, say) are set here
// with the kernel's BOTHER speed rather than through QSerialPort: once Qt has
// set such a rate itself, every later change of that port's settings fails.

// True when rate is one of QSerialPort's standard rates, which Qt sets itself.
bool IsStandardSpeed(int rate);

// Sets rate as a custom speed in both directions; false if the driver refuses
// the call (errno says why) or takes another rate instead: then *taken is the
// rate it reports now (0 when it reports none), and stays as it was otherwise.
bool SetCustomSpeed(int descriptor, int rate, int* taken = nullptr);

// Puts a line left on a custom speed back on 9600, so that the C library's
// termios calls (Qt's setters and its restore on close) accept it again.
void ResetCustomSpeed(int descriptor);
