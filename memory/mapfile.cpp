// The steps that both mapped copies take around their copy: opening and mapping, the same-file
// check, whole writes and the final length.
#include "mapfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

void copy_failed(const char *format, ...) {
    int error = errno; // printing the message may change errno
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fprintf(stderr, "%s\n", strerror(error));
    exit(1);
}

// Opens the destination, creating it when it does not exist, and notes which of the two happened.
static int open_destination(const char *name, int access, bool *created) {
    int fd = open(name, access | O_CREAT | O_EXCL, 0666);
    *created = fd != -1;
    if (fd != -1 || errno != EEXIST)
        return fd;
    // It exists (or is a symbolic link to a file still to be made): open it as it is.
    return open(name, access | O_CREAT, 0666);
}

void open_copy(int argc, char **argv, int to_access, copy_files *c) {
    struct stat from_st, to_st;
    if (argc != 3) {
        fprintf(stderr, "Usage: %s from_file to_file", argv[0]);
        exit(1);
    }
    c->from_name = argv[1];
    c->to_name = argv[2];
    // O_NONBLOCK: a fifo without a writer would otherwise hold up the open; it is refused below.
    if ((c->from = open(c->from_name, O_RDONLY | O_NONBLOCK)) == -1)
        copy_failed("can't open %s\n", c->from_name);
    if (fstat(c->from, &from_st) == -1) {
        fprintf(stderr, "can't fstat %s\n", c->from_name);
        exit(1);
    }
    // Only a regular file has a length and bytes that stay put to be mapped: a fifo's data would
    // be read and lost, and a device or a directory is not a file to copy. Anything else is
    // refused with the error the system gives a mapping that it cannot make (ENODEV).
    if (!S_ISREG(from_st.st_mode)) {
        errno = ENODEV;
        copy_failed("Can't mmap from\n");
    }
    c->size = static_cast<size_t>(from_st.st_size);
    // An empty source is still mapped, one page long (and never read), to find out whether it can
    // be: a file of /proc shows length 0 but its contents are made as it is read, not mappable.
    void *p = mmap(nullptr, c->size > 0 ? c->size : 1, PROT_READ, MAP_PRIVATE, c->from, 0);
    if (p == MAP_FAILED)
        copy_failed("Can't mmap from\n");
    c->src = static_cast<const char *>(p);
    if ((c->to = open_destination(c->to_name, to_access, &c->created)) == -1)
        copy_failed("can't open %s\n", c->to_name);
    if (fstat(c->to, &to_st) == -1) {
        fprintf(stderr, "can't fstat %s\n", c->to_name);
        exit(1);
    }
    if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) {
        fprintf(stderr, "%s and %s are the same file\n", c->from_name, c->to_name);
        exit(1);
    }
    c->old_size = to_st.st_size;
    c->regular = S_ISREG(to_st.st_mode);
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
        copy_failed("Can't ftruncate\n");
}
