// mapcopy-advise: copies a file by mapping the source and writing the mapping out in one go.
//
// Maps the whole source read-only, tells the system with madvise(MADV_WILLNEED) that all of its
// pages will be needed soon (so it reads them ahead), writes the whole mapping to the
// destination and sets the destination's length to the source's.
//
// Usage: mapcopy-advise from_file to_file
// Try:   mapcopy-advise examples/tasks.txt copy && cmp examples/tasks.txt copy && echo same
#include "mapfile.h"

#include <fcntl.h>
#include <sys/mman.h>

int main(int argc, char **argv) {
    copy_files c;
    open_copy(argc, argv, O_WRONLY, &c);
    if (c.size > 0) {
        if (madvise(const_cast<char *>(c.src), c.size, MADV_WILLNEED) == -1)
            copy_failed("Can't use madvise\n");
        if (!write_all(c.to, c.src, c.size))
            copy_failed("can't write %s\n", c.to_name);
    }
    truncate_copy(&c);
    return 0;
}
