// teecopy: copies standard input to standard output and into a file, block by block.
//
// Opens (creates or empties) the file first, then reads up to 1024 bytes at a time with read and
// passes every block on with write: to standard output first, then to the file. No standard I/O
// buffering stands in between, so each line typed at a terminal shows and lands at once.
//
// Usage: teecopy filename
// Try:   ls -l | teecopy listing   then   cat listing;   or type lines and end with Ctrl-D.
#include "common.h"
#include "copyio.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// The one way the program fails: perror with what failed (the file name, "stdin" or "stdout"),
// exit 1.
[[noreturn]] static void fail(const char *what) {
    perror(what);
    exit(1);
}

static void mytee(const char *filename) {
    int fd = open(filename, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        fail(filename);
    char buf[BLOCK_SIZE];
    ssize_t n;
    while ((n = read_block(0, buf, sizeof buf)) > 0) {
        if (!write_all(1, buf, static_cast<size_t>(n)))
            fail("stdout");
        if (!write_all(fd, buf, static_cast<size_t>(n)))
            fail(filename);
    }
    if (n < 0)
        fail("stdin");
    close(fd);
}

// The usage line, with the name the program was started by.
static const char usage_format[] = "Usage: %s filename\n";

int main(int argc, char *argv[]) {
    check_stdout_at_exit("teecopy");
    check_arguments(argc, argv, 1, usage_format);
    mytee(argv[1]);
    return 0;
}
