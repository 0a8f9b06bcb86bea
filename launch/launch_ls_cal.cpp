// launch-ls-cal: start two system programs one after the other, waiting for each.
//
// The counted form of process_create_l starts "ls -l" in a child; the parent waits until the
// listing is complete before it starts "cal 12 2006", so the two outputs never mix.
//
// Usage: launch-ls-cal [-h|--help]   (other arguments are ignored)
// Try:   (mkdir -p emptydir && cd emptydir && launch-ls-cal)   ("total 0", then the calendar;
//        the parentheses keep your shell where it was). Then, in the project's top folder,
//        remove the two wait() calls below, rebuild with `cmake --build build`, run it again a
//        few times and see the listing and the calendar come out in either order.
#include "common.h"
#include "process_create.h"

#include <cstdlib>
#include <sys/wait.h>

static const char usage[] =
    "Usage: launch-ls-cal [-h|--help]\n"
    "Starts /bin/ls -l in a child process and waits for it, then /usr/bin/cal 12 2006 and\n"
    "waits again.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("launch-ls-cal");
    answer_help(argc, argv, usage);
    process_create_l("/bin/ls", 2, "ls", "-l", nullptr);
    wait(nullptr);
    process_create_l("/usr/bin/cal", 3, "cal", "12", "2006", nullptr);
    wait(nullptr);
    exit(0);
}
