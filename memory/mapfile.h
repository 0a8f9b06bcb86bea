// The steps that both mapped copies (mapcopy, mapcopy-advise) take around their copy.
#pragma once

#include <cstddef>
#include <sys/types.h>

struct copy_files {
    const char *from_name, *to_name;
    int from, to;    // descriptors
    size_t size;     // the source's length
    const char *src; // the source mapped read-only (one page long when the source is empty)
    off_t old_size;  // the destination's length before the run (0 for a new one)
    bool created;    // the run created the destination
    bool regular;    // the destination is a regular file (not a device, a fifo, ...)
};

// Checks the arguments, opens the source, refuses it unless it is a regular file that can be
// mapped, and maps it whole; then opens (or creates, with mode 0666 less the umask) the
// destination with the access mode given, O_RDWR or O_WRONLY. A destination that is the source
// itself, under any name, is refused: the copy would destroy it. Every failure prints its message
// on standard error and exits with status 1.
void open_copy(int argc, char **argv, int to_access, copy_files *c);

// Writes all n bytes, going on after a short or interrupted write; false on an error.
bool write_all(int fd, const char *p, size_t n);

// Prints the message (a printf format with its arguments), then the system's text for the
// current errno on a line of its own, and exits with status 1.
[[noreturn]] void copy_failed(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Sets the destination's length to the source's, cutting off what an older, longer one had.
void truncate_copy(const copy_files *c);
