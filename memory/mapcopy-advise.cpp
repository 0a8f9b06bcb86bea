// mapcopy-advise: copies a file by mapping the source and writing the mapping out in one go.
//
// Maps the whole source read-only, tells the system with madvise(MADV_WILLNEED) that all of its
// pages will be needed soon (so it reads them ahead), writes the whole mapping to the
// destination and sets the destination's length to the source's. When the write fails (a full
// file system), the run gives back the space it took: a new destination is removed, an existing
// one gets its old length back and its holes are holes again (the bytes it wrote over stay).
//
// Usage: mapcopy-advise from_file to_file
//        mapcopy-advise -h|--help
// Try:   mapcopy-advise examples/tasks.txt copy && cmp examples/tasks.txt copy && echo same
#include "common.h"
#include "mapfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>

static const char usage[] =
    "Usage: mapcopy-advise from_file to_file\n"
    "Copies from_file to to_file by mapping the source, asking for read-ahead with madvise,\n"
    "and writing the mapping to the destination. When the copy fails, the space it took is\n"
    "given back.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("mapcopy-advise");
    answer_help(argc, argv, usage);
    copy_files c;
    open_copy(argc, argv, O_WRONLY, &c);
    if (c.size > 0) {
        if (madvise(const_cast<char *>(c.src), c.size, MADV_WILLNEED) == -1)
            copy_failed(&c, errno, "Can't use madvise\n");
        if (!write_all(c.to, c.src, c.size))
            copy_failed(&c, errno, "can't write %s\n", c.to_name);
    }
    truncate_copy(&c);
    return 0;
}
