// seatbook-hold-one: keep the seat lock while waiting for the room lock.
//
// Every message starts with "1:". Locks and reserves the seat, then, still holding the seat
// lock, locks and reserves the room and holds both locks for 1 s more. Run beside
// seatbook-hold-two, which takes the locks in the other order, the two can wait for each other
// for ever: a deadlock, ended only by killing them.
//
// Usage: seatbook-hold-one   (in a directory holding plane_reserve and hotel_reserve)
// Try:   echo 5 > plane_reserve; echo 5 > hotel_reserve
//        seatbook-hold-one & sleep 1; seatbook-hold-two   both go through: this one was first.
#include "seatbook.h"

int main() {
    const variant seatbook_hold_one = {
        .prefix = "1:",
        .rooms_opened_first = false,
        .rooms_locked_first = false,
        .release = HOLD_BOTH,
        .pause_before = {0, 0},
        .pause_after = {0, 1},
        .pause_at_end = 0,
        .seat_full_status = 1,
        .room_lock_status = 1,
    };
    return book(seatbook_hold_one);
}
