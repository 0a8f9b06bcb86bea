// EINTR means that a signal came before anything was read: the read is simply made again.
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
