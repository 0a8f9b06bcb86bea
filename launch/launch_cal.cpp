// launch-cal: start a system program in a child process and wait for it.
//
// process_create_l forks; the child replaces itself with /usr/bin/cal through execve, passing on
// this process's environment, and the parent waits until the calendar has been printed.
//
// Usage: launch-cal [-h|--help]   (other arguments are ignored)
// Try:   launch-cal, then compare with "cal 5 1995" typed at the shell: the output is cal's own.
#include "common.h"
#include "process_create.h"

#include <sys/wait.h>

static const char usage[] =
    "Usage: launch-cal [-h|--help]\n"
    "Starts /usr/bin/cal 5 1995 in a child process (fork, then execve) and waits for it.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("launch-cal");
    answer_help(argc, argv, usage);
    process_create_l("/usr/bin/cal", "cal", "5", "1995", nullptr);
    wait(nullptr);
    return 0;
}
