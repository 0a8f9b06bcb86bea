// The steps shared by the seatbook programs: open both data files, lock one, reserve a place in
// it, report, close it. Every message goes to standard error in one piece, tagged with the
// booking's prefix and process id, so that the lines of programs running side by side never mix.
#include "seatbook.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes one message: prefix, pid, a blank, the formatted text and a newline.
static void vsay(const booking &b, const char *format, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    fprintf(stderr, "%s%d %s\n", b.prefix, b.pid, text);
}

__attribute__((format(printf, 2, 3))) static void say(const booking &b, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsay(b, format, args);
    va_end(args);
}

// The one way a booking fails: the message, then exit with status.
[[noreturn]] __attribute__((format(printf, 3, 4))) static void fail(const booking &b, int status,
                                                                    const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsay(b, format, args);
    va_end(args);
    exit(status);
}

// Opens for reading and writing; a missing file is an error, never created. Only a regular file
// will do: reading a fifo would wait for a writer for ever, with the other file's lock held.
static void open_file(const booking &b, data_file &f, struct stat &st) {
    f.fp = fopen(f.name, "r+");
    if (f.fp == nullptr)
        fail(b, 1, "can't open %s", f.name);
    f.fd = fileno(f.fp);
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        fail(b, 1, "can't open %s", f.name);
}

// Two names for one file (a hard or symbolic link) are refused: the hold variants would wait for
// ever for the lock that they hold themselves.
void open_both(const booking &b, data_file &earlier, data_file &later) {
    struct stat earlier_st, later_st;
    open_file(b, earlier, earlier_st);
    open_file(b, later, later_st);
    if (earlier_st.st_dev == later_st.st_dev && earlier_st.st_ino == later_st.st_ino)
        fail(b, 1, "can't open %s", later.name);
}

void lock_file(const booking &b, const data_file &f) {
    if (flock(f.fd, LOCK_EX) != 0)
        fail(b, f.lock_status, "flock error: %s", strerror(errno));
}

reserve_outcome reserve_in(const data_file &f) {
    reserve_outcome outcome;
    outcome.result = reserve(f.fp);
    outcome.write_errno = outcome.result == RESERVE_WRITE_FAILED ? errno : 0;
    return outcome;
}

void report(const booking &b, const data_file &f, const reserve_outcome &outcome) {
    if (outcome.result == RESERVE_WRITE_FAILED)
        fail(b, f.full_status, "can't write %s: %s", f.name, strerror(outcome.write_errno));
    if (outcome.result == RESERVE_NONE)
        fail(b, f.full_status, "cannot reserve %s", f.name);
    say(b, "reserve %s", f.name);
}

static void hold_for(unsigned seconds) {
    if (seconds > 0)
        sleep(seconds);
}

void book_place(const booking &b, const data_file &f, unsigned seconds_before,
                unsigned seconds_after) {
    lock_file(b, f);
    hold_for(seconds_before);
    reserve_outcome outcome = reserve_in(f);
    hold_for(seconds_after);
    report(b, f, outcome);
}

// Checked because closing writes whatever the stream still holds.
void close_file(const booking &b, data_file &f) {
    if (fclose(f.fp) != 0)
        fail(b, f.full_status, "can't write %s: %s", f.name, strerror(errno));
    f.fp = nullptr;
}
