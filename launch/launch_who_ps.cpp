// launch-who-ps: start two system programs and end at once, without waiting for them.
//
// Both children run at the same time as each other and as the launcher's own exit; their lines
// may come out after the shell has shown its prompt again. Nobody here reaps them: once the
// launcher has ended they belong to the init process (or to the nearest subreaper).
//
// Usage: launch-who-ps
// Try:   launch-who-ps, and watch the shell's prompt come back before (or among) the lists; then
//        add two wait(nullptr) calls before exit and see the prompt come last.
#include "process_create.h"

#include <cstdlib>

int main() {
    process_create_l("/usr/bin/who", "who", nullptr);
    process_create_l("/bin/ps", "ps", "l", nullptr);
    exit(0);
}
