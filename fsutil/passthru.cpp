// passthru: copies standard input to standard output with read and write, block by block.
//
// Reads up to 1024 bytes at a time and writes each block on as soon as it has been read; there is
// no standard I/O buffering, so a line typed at a terminal comes back the moment it is entered.
//
// Usage: passthru
// Try:   passthru < /etc/passwd | wc -c   then   strace -e read,write passthru < /etc/passwd
#include "copyio.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static void stdio_thru() {
    char buf[BLOCK_SIZE];
    ssize_t n;
    while ((n = read_block(0, buf, sizeof buf)) > 0) {
        if (write_all(1, buf, static_cast<size_t>(n)) < 0) {
            perror("stdout");
            exit(1);
        }
    }
    if (n < 0) {
        perror("stdin");
        exit(1);
    }
    close(0);
    close(1);
}

int main(int argc, char *argv[]) {
    if (argc != 1) {
        fprintf(stderr, "Usage: %s\n", argv[0]);
        return 1;
    }
    stdio_thru();
    return 0;
}
