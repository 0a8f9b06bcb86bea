// A write to a pipe, a socket or a file near its size limit may take fewer bytes than it was
// given; the rest is written by the next call. EINTR means nothing was transferred: try again.
#include "copyio.h"

#include <cerrno>
#include <unistd.h>

ssize_t read_block(int fd, char *buf, size_t size) {
    ssize_t n;
    do
        n = read(fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

int write_all(int fd, const char *buf, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, buf, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return -1;
        buf += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}
