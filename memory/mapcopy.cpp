// mapcopy: copies a file through two memory mappings instead of a read loop.
//
// Maps the whole source read-only, reserves the destination's blocks for the source's size,
// maps the destination shared and writable, copies one mapping into the other with one memcpy
// and hands the pages to the system for writing back (msync). The destination ends exactly as
// long as the source. When the space cannot be had, the run ends before anything is copied and
// the destination stays as it was (a new one is removed).
//
// Usage: mapcopy from_file to_file
// Try:   mapcopy examples/tasks.txt copy && cmp examples/tasks.txt copy && echo same
#include "mapfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Bytes written through a shared mapping reach the file system only when the pages are written
// back; a full file system can then no longer say "no space" to a call, and the process gets
// SIGBUS (a "Bus error") in the middle of the copy. So the blocks of the whole copy are reserved
// first. A file system that cannot reserve (EOPNOTSUPP) is used as it is, and a destination that
// is not a regular file (a device) has no blocks to reserve. When the space is not there, the
// destination is put back: a new one is removed, an old one gets its old length again (reserving
// changes no byte that it holds).
static void reserve_copy(const copy_files *c) {
    if (!c->regular)
        return;
    int r;
    do
        r = fallocate(c->to, 0, 0, static_cast<off_t>(c->size));
    while (r == -1 && errno == EINTR);
    if (r == 0 || errno == EOPNOTSUPP)
        return;
    int error = errno;
    if (c->created ? unlink(c->to_name) == -1 : ftruncate(c->to, c->old_size) == -1)
        perror(c->to_name);
    errno = error;
    copy_failed("can't write %s\n", c->to_name);
}

int main(int argc, char **argv) {
    copy_files c;
    open_copy(argc, argv, O_RDWR, &c);
    if (c.size > 0) {
        reserve_copy(&c);
        // Grow the destination by writing its last 4 bytes (at 0 for a shorter source), so that
        // every page of the mapping below has file behind it (a reserved one already has).
        static const char zeros[4] = {0, 0, 0, 0};
        off_t last = c.size >= 4 ? static_cast<off_t>(c.size - 4) : 0;
        if (lseek(c.to, last, SEEK_SET) == -1)
            copy_failed("can't lseek %s\n", c.to_name);
        if (!write_all(c.to, zeros, sizeof zeros))
            copy_failed("can't write %s\n", c.to_name);
        void *dst = mmap(nullptr, c.size, PROT_READ | PROT_WRITE, MAP_SHARED, c.to, 0);
        if (dst == MAP_FAILED)
            copy_failed("Can't mmap to\n");
        memcpy(dst, c.src, c.size);
        // The copied pages are already the file's pages in the page cache, and the kernel writes
        // dirty ones back on its own. MS_ASYNC asks for nothing more on Linux (other systems
        // start the write-back here); MS_SYNC would wait until the pages are on disk.
        if (msync(dst, c.size, MS_ASYNC) != 0) {
            fprintf(stderr, "msync failure\n");
            return 1;
        }
    }
    truncate_copy(&c);
    return 0;
}
