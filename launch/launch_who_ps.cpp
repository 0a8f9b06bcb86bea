// launch-who-ps: start two system programs and end at once, without waiting for them.
//
// Both children run at the same time as each other and as the launcher's own exit; their lines
// may come out after the shell has shown its prompt again. Nobody here reaps them: once the
// launcher has ended they belong to the init process (or to the nearest subreaper).
//
// Usage: launch-who-ps [-h|--help]   (other arguments are ignored)
// Try:   launch-who-ps, and watch the shell's prompt come back before (or among) the lists; then,
//        in the project's top folder, add `#include <sys/wait.h>` to the includes below and two
//        `wait(nullptr);` lines before exit, rebuild with `cmake --build build`, and see the
//        prompt come last.
#include "common.h"
#include "process_create.h"

#include <cstdlib>

static const char usage[] =
    "Usage: launch-who-ps [-h|--help]\n"
    "Starts /usr/bin/who and /bin/ps l in two child processes and ends at once, without\n"
    "waiting for them.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("launch-who-ps");
    answer_help(argc, argv, usage);
    process_create_l("/usr/bin/who", "who", nullptr);
    process_create_l("/bin/ps", "ps", "l", nullptr);
    exit(0);
}
