#include "serial/CustomSpeed.h"

namespace {
constexpr int STANDARD_SPEEDS[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
} // namespace

bool IsStandardSpeed(int rate) {
    for (int standard : STANDARD_SPEEDS) {
        if (rate == standard)
            return true;
    }
    return false;
}

#if defined(__linux__)
// The kernel's own termios2 layout; <termios.h> must stay out of this file.
#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace {
// An input speed field of 0 means "same as output", as a fresh line has it.
bool SetSpeed(int descriptor, tcflag_t code, int rate, bool onlyIfCustom, int* taken) {
    termios2 tio{};
    if (descriptor < 0 || ioctl(descriptor, TCGETS2, &tio) != 0)
        return false;
    if (onlyIfCustom && (tio.c_cflag & CBAUD) != BOTHER && (tio.c_cflag & CIBAUD) == 0)
        return true;
    tio.c_cflag &= ~(CBAUD | CIBAUD);
    tio.c_cflag |= code;
    tio.c_ispeed = static_cast<speed_t>(rate);
    tio.c_ospeed = static_cast<speed_t>(rate);
    if (ioctl(descriptor, TCSETS2, &tio) != 0)
        return false;
    // A UART takes the call and sets the nearest rate it can make, or none.
    termios2 check{};
    if (ioctl(descriptor, TCGETS2, &check) != 0)
        return false;
    if (check.c_ospeed == tio.c_ospeed)
        return true;
    if (taken != nullptr)
        *taken = static_cast<int>(check.c_ospeed);
    return false;
}
} // namespace

bool SetCustomSpeed(int descriptor, int rate, int* taken) {
    return rate > 0 && SetSpeed(descriptor, BOTHER, rate, false, taken);
}

void ResetCustomSpeed(int descriptor) {
    SetSpeed(descriptor, B9600, 9600, true, nullptr);
}
#else
bool SetCustomSpeed(int, int, int*) {
    return false;
}
void ResetCustomSpeed(int) {}
#endif
