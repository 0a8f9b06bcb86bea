// Linux reads raw directory records with getdents64. Each record is a struct dirent64 laid out as
// inode number (8 bytes), offset (8), record length (2), entry type (1) and then the
// NUL-terminated name, padded up to the record length.
#include "dirwalk.h"

#include <cstring>
#include <dirent.h>

ssize_t dir_batch(int fd, char *buf, size_t size) {
    return getdents64(fd, buf, size);
}

size_t record_length(const char *p) {
    unsigned short len; // copied out: the buffer gives no alignment guarantee for the field
    memcpy(&len, p + offsetof(struct dirent64, d_reclen), sizeof len);
    return len;
}

const char *record_name(const char *p) {
    return p + offsetof(struct dirent64, d_name);
}

int dir_walk(int fd, char *buf, void (*visit)(const char *name, void *context), void *context) {
    ssize_t n;
    while ((n = dir_batch(fd, buf, DIRBUF_SIZE)) > 0) {
        const char *end = buf + n;
        for (const char *p = buf; p < end; p += record_length(p))
            visit(record_name(p), context);
    }
    return n < 0 ? -1 : 0;
}
