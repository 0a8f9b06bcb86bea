// seatbook-hold-two: keep the room lock while waiting for the seat lock.
//
// Every message starts with "2:". Opens, locks and reserves the room first and, still holding
// the room lock, locks and reserves the seat; it waits 3 s after taking each lock. Those 3 s
// with the room lock held give seatbook-hold-one time to take the seat lock: then each waits
// for the lock that the other holds, until both are killed.
//
// Usage: seatbook-hold-two   (in a directory holding plane_reserve and hotel_reserve)
// Try:   start it, then seatbook-hold-one in another terminal within 3 s; nothing more happens
//        until you press Ctrl-C in both.
#include "seatbook.h"

int main() {
    const variant seatbook_hold_two = {
        .prefix = "2:",
        .rooms_opened_first = true,
        .rooms_locked_first = true,
        .release = HOLD_BOTH,
        .pause_before = {3, 3},
        .pause_after = {0, 0},
        .pause_at_end = 0,
        .seat_full_status = 1,
        .room_lock_status = 1,
    };
    return book(seatbook_hold_two);
}
