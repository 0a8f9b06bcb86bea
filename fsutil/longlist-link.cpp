// longlist-link: one long listing line for a path itself, symbolic links shown as links.
//
// Takes the status with lstat, so a symbolic link is listed with type "l", its own permission
// bits, the length of its target as its size, and the target after an arrow.
//
// Usage: longlist-link filename
// Try:   ln -sf /etc/passwd pw; longlist-link pw   the size is the length of "/etc/passwd".
#include "common.h"
#include "lsline.h"

#include <cstdio>
#include <fcntl.h>

static const ls_style links_shown = {.follow_links = false, .blank_before_newline = true};

// The usage line with the name the program was started by. Its odd bytes are the ones students
// have always seen: "%%" prints one percent sign, and a blank stands before the newline.
static const char usage_format[] = "Usage:%% %s filename \n";

int main(int argc, char *argv[]) {
    check_stdout_at_exit("longlist-link");
    check_arguments(argc, argv, 1, usage_format);
    ls_l(AT_FDCWD, argv[1], links_shown);
    return 0;
}
