// mapcopy-advise: copies a file by mapping the source and writing the mapping out in one go.
//
// Maps the whole source read-only, tells the system with madvise(MADV_WILLNEED) that all of its
// pages will be needed soon (so it reads them ahead), writes the whole mapping to the
// destination and sets the destination's length to the source's.
//
// Usage: mapcopy-advise from_file to_file
// Try:   mapcopy-advise /etc/services copy && cmp /etc/services copy && echo same
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes all n bytes, going on after a short write; false on an error.
static bool write_all(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int main(int argc, char **argv) {
    int from = -1, to = -1;
    struct stat from_st, to_st;
    if (argc != 3) {
        fprintf(stderr, "Usage: %s from_file to_file", argv[0]);
        return 1;
    }
    if ((from = open(argv[1], O_RDONLY)) == -1) {
        fprintf(stderr, "can't open %s\n", argv[1]);
        perror(nullptr);
        return 1;
    }
    if (fstat(from, &from_st) == -1) {
        fprintf(stderr, "can't fstat %s\n", argv[1]);
        return 1;
    }
    size_t size = static_cast<size_t>(from_st.st_size);
    // A mapping cannot be empty: an empty source only needs an empty destination.
    void *src = nullptr;
    if (size > 0 && (src = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, from, 0)) == MAP_FAILED) {
        fprintf(stderr, "Can't mmap from\n");
        perror(nullptr);
        return 1;
    }
    if ((to = open(argv[2], O_WRONLY | O_CREAT, 0666)) == -1) {
        fprintf(stderr, "can't open %s\n", argv[2]);
        perror(nullptr);
        return 1;
    }
    // Truncating the source itself would destroy what is being copied.
    if (fstat(to, &to_st) == -1) {
        fprintf(stderr, "can't fstat %s\n", argv[2]);
        return 1;
    }
    if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) {
        fprintf(stderr, "%s and %s are the same file\n", argv[1], argv[2]);
        return 1;
    }

    if (size > 0) {
        if (madvise(src, size, MADV_WILLNEED) == -1) {
            fprintf(stderr, "Can't use madvise\n");
            perror(nullptr);
            return 1;
        }
        if (!write_all(to, static_cast<const char *>(src), size)) {
            fprintf(stderr, "can't write %s\n", argv[2]);
            perror(nullptr);
            return 1;
        }
    }
    // Cut off what an older, longer destination had beyond the source's length.
    if (ftruncate(to, from_st.st_size) == -1) {
        fprintf(stderr, "Can't ftruncate\n");
        perror(nullptr);
        return 1;
    }
    return 0;
}
