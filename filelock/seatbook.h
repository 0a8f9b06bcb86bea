// The reservation step and the run shared by seatbook and its variants.
//
// Each program reserves one seat and one room by lowering the counters kept in the first lines of
// plane_reserve and hotel_reserve (current directory) under exclusive whole-file flock locks. The
// programs differ only in the facts of a `variant` record; book() does the steps.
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

// When the first file's lock ends: by closing it right after reserve, before the result is
// tested; by closing it after its reserve message; or not until both reservations are done.
enum release_rule { CLOSE_BEFORE_TEST, CLOSE_AFTER_MESSAGE, HOLD_BOTH };

struct variant {
    const char *prefix;       // put in front of the pid in every message ("" for none)
    bool rooms_opened_first;  // open hotel_reserve before plane_reserve
    bool rooms_locked_first;  // lock (and reserve) the room before the seat
    release_rule release;     // what happens to the first lock before the second is taken
    unsigned pause_before[2]; // seconds slept before the first and the second reserve
    unsigned pause_after[2];  // seconds slept after the first and the second reserve
    unsigned pause_at_end;    // seconds slept after the last close
    int seat_full_status;     // exit status when no seat can be reserved (or written)
    int room_lock_status;     // exit status when the room lock fails
};

// Runs one reservation of a seat and a room as v describes; returns 0 or ends the process with
// the failure's status.
int book(const variant &v);
