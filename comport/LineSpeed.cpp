#include "comport/LineSpeed.h"

#if defined(__linux__)
// termios2 carries the speed as a number, custom speeds included; its header
// cannot share a file with the C library's <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

int LineSpeed(int descriptor) {
    termios2 tio{};
    return descriptor >= 0 && ioctl(descriptor, TCGETS2, &tio) == 0 ? static_cast<int>(tio.c_ospeed)
                                                                    : 0;
}
#else
int LineSpeed(int) {
    return 0;
}
#endif
