// launch-ls-cal: start two system programs one after the other, waiting for each.
//
// The counted form of process_create_l starts "ls -l" in a child; the parent waits until the
// listing is complete before it starts "cal 12 2006", so the two outputs never mix.
//
// Usage: launch-ls-cal
// Try:   mkdir -p emptydir && cd emptydir && launch-ls-cal   ("total 0", then the calendar);
//        then remove the wait() calls and see the listing and the calendar come out in either
//        order.
#include "process_create.h"

#include <cstdlib>
#include <sys/wait.h>

int main() {
    process_create_l("/bin/ls", 2, "ls", "-l", nullptr);
    wait(nullptr);
    process_create_l("/usr/bin/cal", 3, "cal", "12", "2006", nullptr);
    wait(nullptr);
    exit(0);
}
