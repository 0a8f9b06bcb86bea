// mapcopy: copies a file through two memory mappings instead of a read loop.
//
// Maps the whole source read-only, grows the destination to the source's size, maps it shared
// and writable, copies one mapping into the other with one memcpy and asks the system to write
// the destination's pages back (msync). The destination ends exactly as long as the source.
//
// Usage: mapcopy from_file to_file
// Try:   mapcopy /etc/services copy && cmp /etc/services copy && echo same
#include "mapfile.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char **argv) {
    copy_files c;
    open_copy(argc, argv, O_RDWR, &c);
    if (c.size > 0) {
        // Grow the destination by writing its last 4 bytes (at 0 for a shorter source), so that
        // every page of the mapping below has file behind it.
        static const char zeros[4] = {0, 0, 0, 0};
        off_t last = c.size >= 4 ? static_cast<off_t>(c.size - 4) : 0;
        if (lseek(c.to, last, SEEK_SET) == -1 || !write_all(c.to, zeros, sizeof zeros))
            copy_failed("can't write %s\n", c.to_name);
        void *dst = mmap(nullptr, c.size, PROT_READ | PROT_WRITE, MAP_SHARED, c.to, 0);
        if (dst == MAP_FAILED)
            copy_failed("Can't mmap to\n", nullptr);
        memcpy(dst, c.src, c.size);
        // MS_ASYNC schedules the write-back of the pages and does not wait for it.
        if (msync(dst, c.size, MS_ASYNC) != 0) {
            fprintf(stderr, "msync failure\n");
            return 1;
        }
    }
    truncate_copy(&c);
    return 0;
}
