// longlist-link: one long listing line for a path itself, symbolic links shown as links.
//
// Takes the status with lstat, so a symbolic link is listed with type "l", its own permission
// bits, the length of its target as its size, and the target after an arrow.
//
// Usage: longlist-link filename
// Try:   ln -sf /etc/passwd pw; longlist-link pw   the size is the length of "/etc/passwd".
#include "lsline.h"

#include <cstdio>
#include <fcntl.h>

ls_style listing = {false, true};

int main(int argc, char *argv[]) {
    if (argc != 2) {
        fprintf(stderr, "Usage:%% %s filename \n", argv[0]);
        return 1;
    }
    ls_l(AT_FDCWD, argv[1]);
    return 0;
}
