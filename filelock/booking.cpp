// The run shared by the seatbook programs: open both data files, then lock, reserve and report
// each file in turn, in the order and with the pauses and exit statuses of the program's variant.
#include "seatbook.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

// One data file while it is being booked.
struct data_file {
    const char *name;
    FILE *fp;
    int fd;          // the stream's descriptor, which carries the lock
    int full_status; // exit status when no place is left or the new count cannot be written
    int lock_status; // exit status when its lock fails
};

static const variant *v; // the running program's variant
static int pid;          // every message is tagged with it
static int result;       // outcome of the latest reserve
static int write_errno;  // why its write failed, when it did

static void hold_for(unsigned seconds) {
    if (seconds > 0)
        sleep(seconds);
}

static void write_failed(const data_file &f, int err) {
    fprintf(stderr, "%s%d can't write %s: %s\n", v->prefix, pid, f.name, strerror(err));
    exit(f.full_status);
}

// Opens for reading and writing; a missing file is an error, never created.
static void open_file(data_file &f) {
    f.fp = fopen(f.name, "r+");
    if (f.fp == nullptr) {
        fprintf(stderr, "%s%d can't open %s\n", v->prefix, pid, f.name);
        exit(1);
    }
    f.fd = fileno(f.fp);
}

// Takes the exclusive lock, waiting for as long as another process holds it, then reserves a
// place with the variant's pauses around the step; the lock is held all the while.
static void lock_and_reserve(const data_file &f, int step) {
    if (flock(f.fd, LOCK_EX) != 0) {
        fprintf(stderr, "%s%d flock error: %s\n", v->prefix, pid, strerror(errno));
        exit(f.lock_status);
    }
    hold_for(v->pause_before[step]);
    result = reserve(f.fp);
    write_errno = errno;
    hold_for(v->pause_after[step]);
}

// Tells whether the place was taken; a failure ends the run (the process exit releases locks).
static void report_result(const data_file &f) {
    if (result == RESERVE_WRITE_FAILED)
        write_failed(f, write_errno);
    if (result == RESERVE_NONE) {
        fprintf(stderr, "%s%d cannot reserve %s\n", v->prefix, pid, f.name);
        exit(f.full_status);
    }
    fprintf(stderr, "%s%d reserve %s\n", v->prefix, pid, f.name);
}

// Closing ends the lock. It is checked because it writes whatever the stream still holds.
static void close_file(data_file &f) {
    if (fclose(f.fp) != 0)
        write_failed(f, errno);
    f.fp = nullptr;
}

int book(const variant &program) {
    v = &program;
    pid = getpid();
    data_file seats = {plane, nullptr, -1, v->seat_full_status, 1};
    data_file rooms = {hotel, nullptr, -1, 1, v->room_lock_status};

    // Both files are opened before any lock is taken.
    open_file(v->rooms_opened_first ? rooms : seats);
    open_file(v->rooms_opened_first ? seats : rooms);
    data_file &first = v->rooms_locked_first ? rooms : seats;
    data_file &second = v->rooms_locked_first ? seats : rooms;

    lock_and_reserve(first, 0);
    if (v->release == CLOSE_BEFORE_TEST)
        close_file(first);
    report_result(first);
    if (v->release == CLOSE_AFTER_MESSAGE)
        close_file(first);

    // With HOLD_BOTH the first lock is still held while this one is awaited.
    lock_and_reserve(second, 1);
    report_result(second);
    if (v->release == HOLD_BOTH)
        close_file(first);
    close_file(second);
    hold_for(v->pause_at_end);
    return 0;
}
