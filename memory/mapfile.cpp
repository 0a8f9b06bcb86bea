// The steps that both mapped copies take around their copy: opening and mapping, the same-file
// check, the final length, and giving the space back when the copy fails.
#include "mapfile.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Frees the blocks of every range that held no data before the run (FALLOC_FL_PUNCH_HOLE makes
// a range a hole again; FALLOC_FL_KEEP_SIZE leaves the length alone), then sets the old length,
// which also drops what the run added past the old end.
static void give_back_space(const copy_files *c) {
    for (size_t i = 0; i < c->hole_count; i++) {
        const byte_range &h = c->holes[i];
        if (fallocate(c->to, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, h.start,
                      h.end - h.start) == -1) {
            perror(c->to_name);
            break;
        }
    }
    if (ftruncate(c->to, c->old_size) == -1)
        perror(c->to_name);
}

void copy_failed(const copy_files *c, int error, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    if (error != 0)
        fprintf(stderr, "%s\n", strerror(error));
    if (c->created != nullptr) {
        if (unlink(c->created) == -1)
            perror(c->created);
    } else if (c->holes_noted) {
        give_back_space(c);
    }
    exit(1);
}

// The name that the symbolic link name leads to, through any chain of links, in a string of its
// own: the first name on the way that is no link (a relative target is read from the folder of
// the link that holds it). Null, with errno set, when a link cannot be read or the chain is longer
// than the system follows.
static char *link_end(const char *name) {
    char *path = strdup(name);
    for (int hops = 0; path != nullptr; hops++) {
        struct stat st;
        if (lstat(path, &st) == -1 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        ssize_t n = hops < 40 ? readlink(path, target, sizeof target) : -1;
        if (hops >= 40 || n == static_cast<ssize_t>(sizeof target)) {
            free(path);
            errno = hops >= 40 ? ELOOP : ENAMETOOLONG;
            return nullptr;
        }
        if (n == -1) {
            free(path);
            return nullptr;
        }
        target[n] = '\0';
        const char *slash = strrchr(path, '/');
        int folder = target[0] == '/' || slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
        size_t length = static_cast<size_t>(folder) + static_cast<size_t>(n) + 1;
        char *next = static_cast<char *>(malloc(length));
        if (next != nullptr)
            snprintf(next, length, "%.*s%s", folder, path, target);
        free(path);
        path = next;
    }
    return nullptr;
}

// Opens the destination, creating it when there is none, and notes the file that the run created
// (so that a failed copy can remove it). A symbolic link that leads to no file yet is followed,
// and the file made where it leads is the one created; the link itself stays.
static int open_destination(int access, copy_files *c) {
    int fd = open(c->to_name, access | O_CREAT | O_EXCL, 0666);
    if (fd != -1)
        c->created = c->to_name;
    if (fd != -1 || errno != EEXIST)
        return fd;
    // The name exists: a file, opened as it is, or a link that may lead to no file yet.
    fd = open(c->to_name, access);
    if (fd != -1 || errno != ENOENT)
        return fd;
    char *end = link_end(c->to_name);
    if (end == nullptr)
        return -1;
    fd = open(end, access | O_CREAT | O_EXCL, 0666);
    if (fd == -1) {
        int error = errno;
        free(end);
        errno = error;
        return -1;
    }
    c->created = end;
    return fd;
}

// Adds the range from start to end to the destination's ranges without data, joined to the last
// one when they meet.
static void note_hole(copy_files *c, off_t start, off_t end) {
    if (start >= end)
        return;
    if (c->hole_count > 0 && c->holes[c->hole_count - 1].end == start) {
        c->holes[c->hole_count - 1].end = end;
        return;
    }
    void *more = realloc(c->holes, (c->hole_count + 1) * sizeof *c->holes);
    if (more == nullptr)
        copy_failed(c, ENOMEM, "can't note the holes of %s\n", c->to_name);
    c->holes = static_cast<byte_range *>(more);
    c->holes[c->hole_count++] = {start, end};
}

// Finds the ranges of an existing destination that hold no data, before anything is reserved or
// written: lseek with SEEK_DATA goes to the next byte of data from an offset, with SEEK_HOLE to
// the next hole (the end of the file counts as one). A file system that keeps no holes reports all
// of the file as data. Past the old end, everything up to the source's length is without data too.
static void note_holes(copy_files *c) {
    off_t at = 0;
    while (at < c->old_size) {
        off_t data = lseek(c->to, at, SEEK_DATA);
        if (data == -1 && errno == ENXIO) // no data from here to the end
            data = c->old_size;
        else if (data == -1)
            copy_failed(c, errno, "can't lseek %s\n", c->to_name);
        note_hole(c, at, data);
        if (data >= c->old_size)
            break;
        if ((at = lseek(c->to, data, SEEK_HOLE)) == -1)
            copy_failed(c, errno, "can't lseek %s\n", c->to_name);
    }
    note_hole(c, c->old_size, static_cast<off_t>(c->size));
    c->holes_noted = true;
    // The seeks moved the file offset, where a write goes: back to the start.
    if (lseek(c->to, 0, SEEK_SET) == -1)
        copy_failed(c, errno, "can't lseek %s\n", c->to_name);
}

// The blocks that the copy adds to the destination: those of the ranges without data, as far as
// the source reaches.
static unsigned long long blocks_to_add(const copy_files *c, unsigned long long block) {
    unsigned long long blocks = 0;
    for (size_t i = 0; i < c->hole_count; i++) {
        off_t start = c->holes[i].start, end = c->holes[i].end;
        if (end > static_cast<off_t>(c->size))
            end = static_cast<off_t>(c->size);
        if (start < end)
            blocks += (static_cast<unsigned long long>(end) + block - 1) / block -
                      static_cast<unsigned long long>(start) / block;
    }
    return blocks;
}

// A copy that fails for want of space has taken what there was on its way, and although
// copy_failed gives those blocks back, the file system may keep a block of its own that it
// needed to record them (an extent block on ext4). So the free blocks are counted first
// (fstatvfs), and a copy that cannot fit is refused before anything is taken. Root may use the
// blocks that the file system keeps for it. A file system that gives no counts is not checked.
static void check_space(const copy_files *c) {
    struct statvfs fs;
    if (fstatvfs(c->to, &fs) == -1 || fs.f_frsize == 0 || fs.f_blocks == 0)
        return;
    if (blocks_to_add(c, fs.f_frsize) > (geteuid() == 0 ? fs.f_bfree : fs.f_bavail))
        copy_failed(c, ENOSPC, "can't write %s\n", c->to_name);
}

void open_copy(int argc, char **argv, int to_access, copy_files *c) {
    struct stat from_st, to_st;
    *c = {};
    c->from = c->to = -1;
    if (argc != 3)
        copy_failed(c, 0, "Usage: %s from_file to_file", argv[0]); // no newline: its fixed text
    c->from_name = argv[1];
    c->to_name = argv[2];
    // O_NONBLOCK: a fifo without a writer would otherwise hold up the open; it is refused below.
    if ((c->from = open(c->from_name, O_RDONLY | O_NONBLOCK)) == -1)
        copy_failed(c, errno, "can't open %s\n", c->from_name);
    if (fstat(c->from, &from_st) == -1) // the name alone, no system text: its fixed form
        copy_failed(c, 0, "can't fstat %s\n", c->from_name);
    // Only a regular file has a length and bytes that stay put to be mapped: a fifo's data would
    // be read and lost, and a device or a directory is not a file to copy. Anything else is
    // refused with the error the system gives a mapping that it cannot make (ENODEV).
    if (!S_ISREG(from_st.st_mode))
        copy_failed(c, ENODEV, "Can't mmap from\n");
    c->size = static_cast<size_t>(from_st.st_size);
    // An empty source is still mapped, one page long (and never read), to find out whether it can
    // be: a file of /proc shows length 0 but its contents are made as it is read, not mappable.
    void *p = mmap(nullptr, c->size > 0 ? c->size : 1, PROT_READ, MAP_PRIVATE, c->from, 0);
    if (p == MAP_FAILED)
        copy_failed(c, errno, "Can't mmap from\n");
    c->src = static_cast<const char *>(p);
    if ((c->to = open_destination(to_access, c)) == -1)
        copy_failed(c, errno, "can't open %s\n", c->to_name);
    if (fstat(c->to, &to_st) == -1)
        copy_failed(c, 0, "can't fstat %s\n", c->to_name);
    if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino)
        copy_failed(c, 0, "%s and %s are the same file\n", c->from_name, c->to_name);
    c->old_size = to_st.st_size;
    c->regular = S_ISREG(to_st.st_mode);
    if (c->regular) {
        note_holes(c);
        check_space(c);
    }
}

void truncate_copy(const copy_files *c) {
    if (ftruncate(c->to, static_cast<off_t>(c->size)) == -1)
        copy_failed(c, errno, "Can't ftruncate\n");
}
