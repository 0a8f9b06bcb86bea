// The steps that both mapped copies (mapcopy, mapcopy-advise) take around their copy.
#pragma once

#include <cstddef>
#include <sys/types.h>

// The bytes from start up to (not including) end of a file.
struct byte_range {
    off_t start, end;
};

struct copy_files {
    const char *from_name, *to_name;
    int from, to;        // descriptors (-1 until opened)
    size_t size;         // the source's length
    const char *src;     // the source mapped read-only (one page long when the source is empty)
    off_t old_size;      // the destination's length before the run (0 for a new one)
    bool regular;        // the destination is a regular file (not a device, a fifo, ...)
    const char *created; // the file that the run created (through a link: the file it led to)
    // A regular destination's ranges that held no data before the run: its holes and everything
    // past its end up to the source's length (for a new one, all of that). Only these may be
    // given back.
    byte_range *holes;
    size_t hole_count;
    bool holes_noted; // the ranges above are known: from here on a failure gives blocks back
};

// Checks the arguments, opens the source, refuses it unless it is a regular file that can be
// mapped, and maps it whole; then opens (or creates, with mode 0666 less the umask) the
// destination with the access mode given, O_RDWR or O_WRONLY, notes which of its ranges hold no
// data, and refuses the copy when the file system has fewer free blocks than those ranges need.
// A destination that is the source itself, under any name, is refused: the copy would destroy
// it. Every failure goes to copy_failed.
void open_copy(int argc, char **argv, int to_access, copy_files *c);

// The one way a copy ends in failure: prints the message (a printf format with its arguments)
// on standard error and, unless error is 0, the system's text for it on a line of its own; then
// gives back what the run took of the file system and exits with status 1. A destination that
// the run created is removed; an existing one has the blocks in the ranges that held no data
// freed again (whatever the run reserved or wrote there) and gets its old length back.
[[noreturn]] void copy_failed(const copy_files *c, int error, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Sets the destination's length to the source's, cutting off what an older, longer one had.
void truncate_copy(const copy_files *c);
