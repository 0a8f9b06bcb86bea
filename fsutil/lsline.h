// The long listing line shared by longlist, longlist-link and longlist-dir.
#pragma once

#include <sys/types.h>

// What sets the three listing programs apart; each passes its own to ls_l.
struct ls_style {
    bool follow_links;         // take the status with links followed (stat) or not (lstat)
    bool blank_before_newline; // end a line that is not a link's with "name \n", not "name\n"
};

// Prints the listing line for name, resolved inside the open directory dirfd (AT_FDCWD: the
// current directory), in the given style. A failing status or link call: perror with name, exit 1.
void ls_l(int dirfd, const char *name, const ls_style &style);

// Prints the owner column: the user name, or the id when the user database has no entry.
void uid_print(uid_t uid);

// The one way the listing programs fail: perror with what failed (a path, or "memory"), exit 1.
[[noreturn]] void ls_fail(const char *what);
