/* Round trips of the window manager's ping (_NET_WM_PING) to one window, for
 * the given number of seconds: a Qt window answers it from its event loop, so
 * a long round trip is a stalled loop. Prints "<seconds since start> <round
 * trip in seconds>" a line; a ping still unanswered at the end is printed with
 * its wait so far.
 *
 *     wm_ping WINDOW-ID SECONDS
 */
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: wm_ping WINDOW-ID SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wm_ping: cannot open the display\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const Window root = DefaultRootWindow(display);
    /* Qt sends the answer to the root window for StructureNotify (and the
     * window manager's SubstructureRedirect) listeners. */
    XSelectInput(display, root, StructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const int fd = ConnectionNumber(display);
    const double start = Now();
    long serial = 1;
    while (Now() - start < seconds) {
        XEvent request = {0};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = protocols;
        request.xclient.format = 32;
        request.xclient.data.l[0] = (long)ping;
        request.xclient.data.l[1] = serial; /* the timestamp field: ours is a count */
        request.xclient.data.l[2] = (long)window;
        XSendEvent(display, window, False, NoEventMask, &request);
        XFlush(display);
        const double sent = Now();
        int answered = 0;
        while (!answered && Now() - start < seconds + 10) {
            while (!answered && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                    (Atom)event.xclient.data.l[0] == ping && event.xclient.data.l[1] == serial)
                    answered = 1;
            }
            if (!answered) {
                struct pollfd wait = {fd, POLLIN, 0};
                poll(&wait, 1, 50);
            }
        }
        printf("%.4f %.4f%s\n", sent - start, Now() - sent, answered ? "" : " unanswered");
        fflush(stdout);
        if (!answered)
            return 1;
        ++serial;
        poll(NULL, 0, 5);
    }
    XCloseDisplay(display);
    return 0;
}
