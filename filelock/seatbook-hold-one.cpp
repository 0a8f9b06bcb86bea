// seatbook-hold-one: keep the seat lock while waiting for the room lock.
//
// Every message starts with "1:". Locks and reserves the seat, then, still holding the seat
// lock, locks and reserves the room and holds both locks for 1 s more. Run beside
// seatbook-hold-two, which takes the locks in the other order, the two can wait for each other
// for ever: a deadlock, which lasts until one of them is killed.
//
// Usage: seatbook-hold-one   (in a directory holding plane_reserve and hotel_reserve)
// Try:   echo 5 > plane_reserve; echo 5 > hotel_reserve
//        seatbook-hold-one & sleep 1; seatbook-hold-two   both go through: this one was first.
#include "common.h"
#include "seatbook.h"

#include <unistd.h>

static const char usage[] =
    "Usage: seatbook-hold-one   (in a folder holding plane_reserve and hotel_reserve)\n"
    "Locks and reserves the seat, then, still holding the seat lock, locks and reserves the\n"
    "room. Beside seatbook-hold-two, which locks the other way round, it can deadlock.\n"
    "Messages go to stderr and start with 1:.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("seatbook-hold-one");
    answer_help(argc, argv, usage);
    const booking b = {.prefix = "1:", .pid = getpid()};
    data_file seats = {.name = plane}, rooms = {.name = hotel};
    open_both(b, seats, rooms);

    book_place(b, seats, 0, 0); // the seat lock first, and it is kept...
    book_place(b, rooms, 0, 1); // ...while the room lock is awaited; both held 1 s more
    close_file(b, seats);       // only now do the locks end
    close_file(b, rooms);
    return 0;
}
