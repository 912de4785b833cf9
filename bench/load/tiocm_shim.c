/* LD_PRELOAD shim for measuring serial programs on a pseudo-terminal: a pty
 * has no modem lines, so TIOCMGET/TIOCMSET/TIOCMBIS/TIOCMBIC fail there and
 * some terminals refuse to open it. Here they succeed, with DSR, CTS and CD
 * up. Every other request goes to the real ioctl.
 *
 * gtkterm also asks udev for the device it opened and closes it again when
 * udev does not know it, which is always so for a pty (no /sys/dev/char
 * entry). There the shim answers with /dev/tty's udev device, which is only
 * watched for removal. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>

int ioctl(int fd, unsigned long request, ...) {
    static int (*real)(int, unsigned long, ...);
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    int result = real(fd, request, arg);
    if (result == 0)
        return 0;
    switch (request) {
    case TIOCMGET:
        if (arg)
            *(int*)arg = TIOCM_DSR | TIOCM_CTS | TIOCM_CD | TIOCM_DTR | TIOCM_RTS;
        return 0;
    case TIOCMSET:
    case TIOCMBIS:
    case TIOCMBIC:
        return 0;
    default:
        return result;
    }
}

/* GUdevDevice* g_udev_client_query_by_device_file(GUdevClient*, const gchar*) */
void* g_udev_client_query_by_device_file(void* client, const char* device_file) {
    static void* (*real)(void*, const char*);
    if (!real)
        real =
            (void* (*)(void*, const char*))dlsym(RTLD_NEXT, "g_udev_client_query_by_device_file");
    if (!real)
        return 0;
    void* device = real(client, device_file);
    if (!device && device_file && strncmp(device_file, "/dev/pts/", 9) == 0)
        device = real(client, "/dev/tty");
    return device;
}
