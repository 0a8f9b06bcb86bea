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
#include "common.h"
#include "seatbook.h"

#include <unistd.h>

static const char usage[] =
    "Usage: seatbook-two   (in a folder holding plane_reserve and hotel_reserve)\n"
    "Reserves one seat, then one room, like seatbook, holding each lock 4 s before and 3 s\n"
    "after its count is lowered. Messages go to stderr and start with 2:. Exit status 2 when\n"
    "no seat is left or the room lock fails.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("seatbook-two");
    answer_help(argc, argv, usage);
    const booking b = {.prefix = "2:", .pid = getpid()};
    data_file seats = {.name = plane, .full_status = 2}, rooms = {.name = hotel, .lock_status = 2};
    open_both(b, rooms, seats); // the room file is opened first...

    book_place(b, seats, 4, 3); // ...but the seat lock is taken first, held 4 s + 3 s
    close_file(b, seats);       // ends the seat lock
    book_place(b, rooms, 4, 3); // then the room lock, held 4 s + 3 s
    close_file(b, rooms);
    sleep(1);
    return 0;
}
