// longlist: one long listing line for a file, with symbolic links followed.
//
// Takes the file's status with stat, so a symbolic link is listed as the file it points to, under
// the link's own name: type, permission bits, link count, owner, size, modification time, name.
//
// Usage: longlist filename
// Try:   ln -sf /etc/passwd pw; longlist pw   then   longlist-link pw   and compare the two lines.
#include "common.h"
#include "lsline.h"

#include <cstdio>
#include <fcntl.h>

static const ls_style links_followed = {.follow_links = true, .blank_before_newline = false};

// The usage line with the name the program was started by. Its odd bytes are the ones students
// have always seen: "%%" prints one percent sign, and a blank stands before the newline.
static const char usage_format[] = "Usage:%% %s filename \n";

int main(int argc, char *argv[]) {
    check_stdout_at_exit("longlist");
    check_arguments(argc, argv, 1, usage_format);
    ls_l(AT_FDCWD, argv[1], links_followed);
    return 0;
}
