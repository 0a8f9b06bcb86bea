// seatbook-hold-two: keep the room lock while waiting for the seat lock.
//
// Every message starts with "2:". Opens, locks and reserves the room first and, still holding
// the room lock, locks and reserves the seat; it waits 3 s after taking each lock. Those 3 s
// with the room lock held give seatbook-hold-one time to take the seat lock: then each waits
// for the lock that the other holds, until both are killed.
//
// Usage: seatbook-hold-two   (in a directory holding plane_reserve and hotel_reserve)
// Try:   echo 5 > plane_reserve; echo 5 > hotel_reserve
//        seatbook-hold-two & sleep 1; seatbook-hold-one & sleep 5; cat /proc/locks; kill %1 %2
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
