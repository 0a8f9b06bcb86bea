// The reservation step and the steps that seatbook and its variants are made of.
//
// Each program reserves one seat and one room by lowering the counters kept in the first lines of
// plane_reserve and hotel_reserve (current directory) under exclusive whole-file flock locks. Its
// main lists the steps in its own order: which file it opens first, which lock it takes first,
// how long it holds it, and when it closes the file, which ends the lock.
#pragma once

#include <cstdio>

extern char plane[14]; // "plane_reserve": the free seats
extern char hotel[14]; // "hotel_reserve": the free rooms

// Outcomes of reserve.
constexpr int RESERVE_NONE = 0;          // no place left: 0 or less, no number, too big, empty
constexpr int RESERVE_DONE = 1;          // the lowered count has reached the file
constexpr int RESERVE_WRITE_FAILED = -1; // the lowered count could not be written; see errno

// Reads the counter from the first line of fp (whose lock the caller holds) and, when a place is
// left, writes it back lowered by one at the start of the file and flushes it.
int reserve(FILE *fp);

// Who is booking: every message starts with the prefix ("" for none) and the process id.
struct booking {
    const char *prefix;
    int pid;
};

// One data file while it is being booked.
struct data_file {
    const char *name;    // plane or hotel
    int full_status = 1; // exit status when no place is left or the new count cannot be written
    int lock_status = 1; // exit status when its lock fails
    FILE *fp = nullptr;
    int fd = -1; // the stream's descriptor, which carries the lock
};

// What reserve made of one data file.
struct reserve_outcome {
    int result;      // RESERVE_DONE, RESERVE_NONE or RESERVE_WRITE_FAILED
    int write_errno; // why the write failed, when it did
};

// Opens earlier, then later, for reading and writing; neither is ever created. A file that is
// missing, is no regular file, or is the same file as the other under a second name: "can't open"
// and exit 1, before any lock is taken.
void open_both(const booking &b, data_file &earlier, data_file &later);

// Takes the exclusive lock on the whole file, waiting for as long as another process holds it.
void lock_file(const booking &b, const data_file &f);

// Runs reserve on the file, whose lock is held, keeping why a failed write failed.
reserve_outcome reserve_in(const data_file &f);

// Reports the outcome: "reserve NAME", or the failure, which ends the process with the file's
// status (the process exit ends every lock still held).
void report(const booking &b, const data_file &f, const reserve_outcome &outcome);

// The whole step for one file: lock it, hold the lock seconds_before, reserve, hold it
// seconds_after more, report. The lock stays held when it returns.
void book_place(const booking &b, const data_file &f, unsigned seconds_before,
                unsigned seconds_after);

// Closes the file, which writes what its stream still holds and ends its lock.
void close_file(const booking &b, data_file &f);
