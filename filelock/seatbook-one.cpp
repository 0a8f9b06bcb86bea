// seatbook-one: reserve a seat, then a room, lingering 1 s at each lock.
//
// Like seatbook, but every message starts with "1:" and each lock is kept 1 s after its
// reserve, so that a copy started meanwhile is seen waiting. The seat lock ends (the file is
// closed) after the seat's message, before the room lock is taken.
//
// Usage: seatbook-one   (in a directory holding plane_reserve and hotel_reserve)
// Try:   echo 5 > plane_reserve; echo 5 > hotel_reserve; seatbook-one & seatbook-one; wait
//        one copy's seat line comes a second after the other's: it waited at the seat lock.
#include "seatbook.h"

int main() {
    const variant seatbook_one = {
        .prefix = "1:",
        .rooms_opened_first = false,
        .rooms_locked_first = false,
        .release = CLOSE_AFTER_MESSAGE,
        .pause_before = {0, 0},
        .pause_after = {1, 1},
        .pause_at_end = 0,
        .seat_full_status = 1,
        .room_lock_status = 1,
    };
    return book(seatbook_one);
}
