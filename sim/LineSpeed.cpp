#include "sim/LineSpeed.h"

// termios2 carries the speed as a number, custom speeds included; its header
// cannot share a file with the C library's <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

int LineSpeed(int descriptor) {
    struct termios2 tio {};
    if (ioctl(descriptor, TCGETS2, &tio) != 0)
        return -1;
    return static_cast<int>(tio.c_ospeed);
}
