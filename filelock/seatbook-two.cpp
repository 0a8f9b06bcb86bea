// seatbook-two: reserve a seat, then a room, holding each lock for 7 s.
//
// Every message starts with "2:". The room file is opened first, but the seat is still locked
// and reserved first. Each lock is held 4 s before and 3 s after its reserve, and the seat file is
// closed (ending its lock) after the seat's message. Exit status 2 when no seat is left or the
// room lock fails, 1 for the other failures.
//
// Usage: seatbook-two   (in a directory holding plane_reserve and hotel_reserve)
// Try:   echo 5 > plane_reserve; echo 5 > hotel_reserve; seatbook-two & seatbook-two; wait
//        one copy says nothing about its seat until the other has let the seat file go, 7 s on.
#include "seatbook.h"

int main() {
    const variant seatbook_two = {
        .prefix = "2:",
        .rooms_opened_first = true,
        .rooms_locked_first = false,
        .release = CLOSE_AFTER_MESSAGE,
        .pause_before = {4, 4},
        .pause_after = {3, 3},
        .pause_at_end = 1,
        .seat_full_status = 2,
        .room_lock_status = 2,
    };
    return book(seatbook_two);
}
