// mapcopy: copies a file through two memory mappings instead of a read loop.
//
// Maps the whole source read-only, reserves the destination's blocks for the source's size,
// maps the destination shared and writable, copies one mapping into the other with one memcpy
// and hands the pages to the system for writing back (msync). The destination ends exactly as
// long as the source. When the space cannot be had, the run ends before anything is copied and
// gives back what it took: a new destination is removed, an existing one keeps its bytes and
// length, and its holes are holes again.
//
// Usage: mapcopy from_file to_file
//        mapcopy -h|--help
// Try:   mapcopy examples/tasks.txt copy && cmp examples/tasks.txt copy && echo same
#include "common.h"
#include "mapfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

static const char usage[] =
    "Usage: mapcopy from_file to_file\n"
    "Copies from_file to to_file through two memory mappings: the destination's blocks are\n"
    "reserved, the source is copied into the destination's mapping with memcpy, and msync\n"
    "hands the pages to the system. When the copy fails, the space it took is given back.\n";

// Bytes written through a shared mapping reach the file system only when the pages are written
// back; a full file system can then no longer say "no space" to a call, and the process gets
// SIGBUS (a "Bus error") in the middle of the copy. So the blocks of the whole copy are reserved
// (fallocate) before the copy touches the mapping. A file system that cannot reserve (EOPNOTSUPP)
// is used as it is, and a destination that is not a regular file (a device) has no blocks to
// reserve. The reservation is the last step that can fail: undoing one that succeeded can leave
// the file system a block of its own (ext4 may keep an extent block after the blocks it lists
// are freed). A copy that clearly cannot fit was refused before, by open_copy; a reservation
// that fails all the same has taken part of the space, which copy_failed gives back.
static void reserve_copy(const copy_files *c) {
    if (!c->regular)
        return;
    int r;
    do
        r = fallocate(c->to, 0, 0, static_cast<off_t>(c->size));
    while (r == -1 && errno == EINTR);
    if (r == -1 && errno != EOPNOTSUPP)
        copy_failed(c, errno, "can't write %s\n", c->to_name);
}

int main(int argc, char **argv) {
    check_stdout_at_exit("mapcopy");
    answer_help(argc, argv, usage);
    copy_files c;
    open_copy(argc, argv, O_RDWR, &c);
    if (c.size > 0) {
        // Grow the destination by writing its last 4 bytes (at 0 for a shorter source), so that
        // every page of the mapping below has file behind it.
        static const char zeros[4] = {0, 0, 0, 0};
        off_t last = c.size >= 4 ? static_cast<off_t>(c.size - 4) : 0;
        if (lseek(c.to, last, SEEK_SET) == -1)
            copy_failed(&c, errno, "can't lseek %s\n", c.to_name);
        if (!write_all(c.to, zeros, sizeof zeros))
            copy_failed(&c, errno, "can't write %s\n", c.to_name);
        void *dst = mmap(nullptr, c.size, PROT_READ | PROT_WRITE, MAP_SHARED, c.to, 0);
        if (dst == MAP_FAILED)
            copy_failed(&c, errno, "Can't mmap to\n");
        reserve_copy(&c);
        memcpy(dst, c.src, c.size);
        // The copied pages are already the file's pages in the page cache, and the kernel writes
        // dirty ones back on its own. MS_ASYNC asks for nothing more on Linux (other systems
        // start the write-back here); MS_SYNC would wait until the pages are on disk.
        if (msync(dst, c.size, MS_ASYNC) != 0)
            copy_failed(&c, 0, "msync failure\n"); // without the system's text: its fixed form
    }
    truncate_copy(&c);
    return 0;
}
