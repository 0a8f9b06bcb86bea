// seatbook-one: reserve a seat, then a room, lingering 1 s at each lock.
//
// Like seatbook, but every message starts with "1:" and each lock is kept 1 s after its
// reserve, so that a copy started meanwhile is seen waiting. The seat lock ends (the file is
// closed) after the seat's message, before the room lock is taken.
//
// Usage: seatbook-one   (in a directory holding plane_reserve and hotel_reserve)
// Try:   echo 5 > plane_reserve; echo 5 > hotel_reserve; seatbook-one & seatbook-one; wait
//        one copy's seat line comes a second after the other's: it waited at the seat lock.
#include "common.h"
#include "seatbook.h"

#include <unistd.h>

static const char usage[] =
    "Usage: seatbook-one   (in a folder holding plane_reserve and hotel_reserve)\n"
    "Reserves one seat, then one room, like seatbook, holding each lock 1 s after its count\n"
    "is lowered. Messages go to stderr and start with 1:.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("seatbook-one");
    answer_help(argc, argv, usage);
    const booking b = {.prefix = "1:", .pid = getpid()};
    data_file seats = {.name = plane}, rooms = {.name = hotel};
    open_both(b, seats, rooms);

    book_place(b, seats, 0, 1); // the seat lock, held 1 s after the reserve
    close_file(b, seats);       // ends the seat lock
    book_place(b, rooms, 0, 1); // then the room lock, held 1 s after the reserve
    close_file(b, rooms);
    return 0;
}
