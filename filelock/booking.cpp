// The run shared by the seatbook programs: open both data files, then lock, reserve and report
// each file in turn, in the order and with the pauses and exit statuses of the program's variant.
#include "seatbook.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// One data file while it is being booked.
struct data_file {
    const char *name;
    FILE *fp;
    int fd;          // the stream's descriptor, which carries the lock
    int full_status; // exit status when no place is left or the new count cannot be written
    int lock_status; // exit status when its lock fails
};

// What reserve made of one data file.
struct reserve_outcome {
    int result;      // RESERVE_DONE, RESERVE_NONE or RESERVE_WRITE_FAILED
    int write_errno; // why the write failed, when it did
};

static const variant *v; // the running program's variant
static int pid;          // every message is tagged with it

static void hold_for(unsigned seconds) {
    if (seconds > 0)
        sleep(seconds);
}

static void write_failed(const data_file &f, int err) {
    fprintf(stderr, "%s%d can't write %s: %s\n", v->prefix, pid, f.name, strerror(err));
    exit(f.full_status);
}

static void cannot_open(const data_file &f) {
    fprintf(stderr, "%s%d can't open %s\n", v->prefix, pid, f.name);
    exit(1);
}

// Opens for reading and writing; a missing file is an error, never created. Only a regular file
// will do: reading a fifo would wait for a writer for ever, with the other file's lock held.
static void open_file(data_file &f, struct stat &st) {
    f.fp = fopen(f.name, "r+");
    if (f.fp == nullptr)
        cannot_open(f);
    f.fd = fileno(f.fp);
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        cannot_open(f);
}

// Opens both files, in the variant's order. Two names for one file (a hard or symbolic link)
// are refused: the hold variants would wait for ever for the lock that they hold themselves.
static void open_both(data_file &earlier, data_file &later) {
    struct stat earlier_st, later_st;
    open_file(earlier, earlier_st);
    open_file(later, later_st);
    if (earlier_st.st_dev == later_st.st_dev && earlier_st.st_ino == later_st.st_ino)
        cannot_open(later);
}

// Takes the exclusive lock, waiting for as long as another process holds it, then reserves a
// place with the variant's pauses around the step; the lock is held all the while.
static reserve_outcome lock_and_reserve(const data_file &f, int step) {
    if (flock(f.fd, LOCK_EX) != 0) {
        fprintf(stderr, "%s%d flock error: %s\n", v->prefix, pid, strerror(errno));
        exit(f.lock_status);
    }
    hold_for(v->pause_before[step]);
    reserve_outcome outcome;
    outcome.result = reserve(f.fp);
    outcome.write_errno = outcome.result == RESERVE_WRITE_FAILED ? errno : 0;
    hold_for(v->pause_after[step]);
    return outcome;
}

// Tells whether the place was taken; a failure ends the run (the process exit releases locks).
static void report_result(const data_file &f, const reserve_outcome &outcome) {
    if (outcome.result == RESERVE_WRITE_FAILED)
        write_failed(f, outcome.write_errno);
    if (outcome.result == RESERVE_NONE) {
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

    // Both files are opened (and checked) before any lock is taken.
    if (v->rooms_opened_first)
        open_both(rooms, seats);
    else
        open_both(seats, rooms);
    data_file &first = v->rooms_locked_first ? rooms : seats;
    data_file &second = v->rooms_locked_first ? seats : rooms;

    reserve_outcome first_outcome = lock_and_reserve(first, 0);
    if (v->release == CLOSE_BEFORE_TEST)
        close_file(first);
    report_result(first, first_outcome);
    if (v->release == CLOSE_AFTER_MESSAGE)
        close_file(first);

    // With HOLD_BOTH the first lock is still held while this one is awaited.
    reserve_outcome second_outcome = lock_and_reserve(second, 1);
    report_result(second, second_outcome);
    if (v->release == HOLD_BOTH)
        close_file(first);
    close_file(second);
    hold_for(v->pause_at_end);
    return 0;
}
