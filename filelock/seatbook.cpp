// seatbook: reserve one seat and one room, each under an exclusive whole-file lock.
//
// Locks plane_reserve, lowers the count in its first line by one and closes it, which ends the
// lock; then does the same with hotel_reserve. Each step is reported on standard error, tagged
// with the process id. Many copies run at once still give every place exactly once, because the
// read-modify-write of a counter is done by one process at a time.
//
// Usage: seatbook   (in a directory holding plane_reserve and hotel_reserve; nothing is created)
// Try:   echo 10 > plane_reserve; echo 10 > hotel_reserve
//        for i in 1 2 3 4; do seatbook & done; wait; head -qn1 plane_reserve hotel_reserve
#include "seatbook.h"

int main() {
    const variant seatbook = {
        .prefix = "",
        .rooms_opened_first = false,
        .rooms_locked_first = false,
        .release = CLOSE_BEFORE_TEST,
        .pause_before = {0, 0},
        .pause_after = {0, 0},
        .pause_at_end = 0,
        .seat_full_status = 1,
        .room_lock_status = 1,
    };
    return book(seatbook);
}
