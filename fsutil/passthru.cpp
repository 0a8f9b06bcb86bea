// passthru: copies standard input to standard output with read and write, block by block.
//
// Reads up to 1024 bytes at a time and writes each block on as soon as it has been read; there is
// no standard I/O buffering, so a line typed at a terminal comes back the moment it is entered.
//
// Usage: passthru
// Try:   passthru < /etc/passwd | wc -c   then   strace -e read,write passthru < /etc/passwd
#include "common.h"
#include "copyio.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The one way the program fails: perror with what failed ("stdin" or "stdout"), exit 1.
[[noreturn]] static void fail(const char *what) {
    perror(what);
    exit(1);
}

static void stdio_thru() {
    char buf[BLOCK_SIZE];
    ssize_t n;
    while ((n = read_block(0, buf, sizeof buf)) > 0)
        if (!write_all(1, buf, static_cast<size_t>(n)))
            fail("stdout");
    if (n < 0)
        fail("stdin");
    close(0);
    close(1);
}

// The usage line, with the name the program was started by.
static const char usage_format[] = "Usage: %s\n";

int main(int argc, char *argv[]) {
    check_stdout_at_exit("passthru");
    check_arguments(argc, argv, 0, usage_format);
    stdio_thru();
    return 0;
}
