// teecopy: copies standard input to standard output and into a file, block by block.
//
// Opens (creates or empties) the file first, then reads up to 1024 bytes at a time with read and
// passes every block on with write: to standard output first, then to the file. No standard I/O
// buffering stands in between, so each line typed at a terminal shows and lands at once.
//
// Usage: teecopy filename
// Try:   ls -l | teecopy listing   then   cat listing;   or type lines and end with Ctrl-D.
#include "copyio.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

static void mytee(const char *filename) {
    int fd = open(filename, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        perror(filename);
        exit(1);
    }
    char buf[BLOCK_SIZE];
    ssize_t n;
    while ((n = read_block(0, buf, sizeof buf)) > 0) {
        if (write_all(1, buf, static_cast<size_t>(n)) < 0) {
            perror("stdout");
            exit(1);
        }
        if (write_all(fd, buf, static_cast<size_t>(n)) < 0) {
            perror(filename);
            exit(1);
        }
    }
    if (n < 0) {
        perror("stdin");
        exit(1);
    }
    close(fd);
}

int main(int argc, char *argv[]) {
    if (argc != 2) {
        fprintf(stderr, "Usage: %s filename\n", argv[0]);
        return 1;
    }
    mytee(argv[1]);
    return 0;
}
