// seatbook-hold-two: keep the room lock while waiting for the seat lock.
//
// Every message starts with "2:". Opens, locks and reserves the room first and, still holding
// the room lock, locks and reserves the seat; it waits 3 s after taking each lock. Those 3 s
// with the room lock held give seatbook-hold-one time to take the seat lock: then each waits
// for the lock that the other holds, until one of them is killed, which lets the other through.
//
// Usage: seatbook-hold-two   (in a directory holding plane_reserve and hotel_reserve)
// Try:   echo 5 > plane_reserve; echo 5 > hotel_reserve; seatbook-hold-two & two=$!
//        sleep 1; seatbook-hold-one & sleep 5; cat /proc/locks; kill $two; wait
//        killing one ends the deadlock: the other goes on and takes its second place.
#include "common.h"
#include "seatbook.h"

#include <unistd.h>

static const char usage[] =
    "Usage: seatbook-hold-two   (in a folder holding plane_reserve and hotel_reserve)\n"
    "Locks and reserves the room, then, still holding the room lock, locks and reserves the\n"
    "seat, waiting 3 s after taking each lock. Beside seatbook-hold-one, which locks the other\n"
    "way round, it can deadlock. Messages go to stderr and start with 2:.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("seatbook-hold-two");
    answer_help(argc, argv, usage);
    const booking b = {.prefix = "2:", .pid = getpid()};
    data_file seats = {.name = plane}, rooms = {.name = hotel};
    open_both(b, rooms, seats);

    book_place(b, rooms, 3, 0); // the room lock first, held 3 s before the reserve, and kept...
    book_place(b, seats, 3, 0); // ...while the seat lock is awaited; 3 s more before that reserve
    close_file(b, rooms);       // only now do the locks end
    close_file(b, seats);
    return 0;
}
