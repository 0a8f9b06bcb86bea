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
#include "common.h"
#include "seatbook.h"

#include <unistd.h>

static const char usage[] =
    "Usage: seatbook   (in a folder holding plane_reserve and hotel_reserve)\n"
    "Reserves one seat and one room: lowers the count in the first line of each file by one,\n"
    "each under an exclusive flock lock. The files are never created. Messages go to stderr.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("seatbook");
    answer_help(argc, argv, usage);
    const booking b = {.prefix = "", .pid = getpid()};
    data_file seats = {.name = plane}, rooms = {.name = hotel};
    open_both(b, seats, rooms);

    lock_file(b, seats);
    reserve_outcome seat = reserve_in(seats);
    close_file(b, seats); // writes the new count and ends the seat lock, before the test
    report(b, seats, seat);

    book_place(b, rooms, 0, 0); // the room lock, taken with no other lock held
    close_file(b, rooms);
    return 0;
}
