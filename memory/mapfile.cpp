// The steps that both mapped copies take around their copy: opening and mapping, the same-file
// check, whole writes and the final length.
#include "mapfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

void copy_failed(const char *message, const char *name) {
    fprintf(stderr, message, name);
    perror(nullptr);
    exit(1);
}

void open_copy(int argc, char **argv, int to_access, copy_files *c) {
    struct stat from_st, to_st;
    if (argc != 3) {
        fprintf(stderr, "Usage: %s from_file to_file", argv[0]);
        exit(1);
    }
    c->from_name = argv[1];
    c->to_name = argv[2];
    if ((c->from = open(c->from_name, O_RDONLY)) == -1)
        copy_failed("can't open %s\n", c->from_name);
    if (fstat(c->from, &from_st) == -1) {
        fprintf(stderr, "can't fstat %s\n", c->from_name);
        exit(1);
    }
    c->size = static_cast<size_t>(from_st.st_size);
    // A mapping cannot be empty: an empty source only needs an empty destination.
    c->src = nullptr;
    if (c->size > 0) {
        void *p = mmap(nullptr, c->size, PROT_READ, MAP_PRIVATE, c->from, 0);
        if (p == MAP_FAILED)
            copy_failed("Can't mmap from\n", nullptr);
        c->src = static_cast<const char *>(p);
    }
    if ((c->to = open(c->to_name, to_access | O_CREAT, 0666)) == -1)
        copy_failed("can't open %s\n", c->to_name);
    if (fstat(c->to, &to_st) == -1) {
        fprintf(stderr, "can't fstat %s\n", c->to_name);
        exit(1);
    }
    if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) {
        fprintf(stderr, "%s and %s are the same file\n", c->from_name, c->to_name);
        exit(1);
    }
}

bool write_all(int fd, const char *p, size_t n) {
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

void truncate_copy(const copy_files *c) {
    if (ftruncate(c->to, static_cast<off_t>(c->size)) == -1)
        copy_failed("Can't ftruncate\n", nullptr);
}
