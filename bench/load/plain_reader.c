/* The plain reader of the receive load: opens a pseudo-terminal and read()s
 * 64 KB at a time into nothing until it is killed. What it takes is what the
 * pty itself gives, the figure the tool is measured against. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    static char buffer[65536];
    if (argc != 2) {
        fprintf(stderr, "usage: plain_reader DEVICE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_NOCTTY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    for (;;)
        if (read(fd, buffer, sizeof buffer) < 0)
            return 1;
}
