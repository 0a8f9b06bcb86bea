// longlist: one long listing line for a file, with symbolic links followed.
//
// Takes the file's status with stat, so a symbolic link is listed as the file it points to, under
// the link's own name: type, permission bits, link count, owner, size, modification time, name.
//
// Usage: longlist filename
// Try:   ln -sf /etc/passwd pw; longlist pw   then   longlist-link pw   and compare the two lines.
#include "lsline.h"

#include <cstdio>
#include <fcntl.h>

ls_style listing = {true, false};

int main(int argc, char *argv[]) {
    if (argc != 2) {
        fprintf(stderr, "Usage:%% %s filename \n", argv[0]);
        return 1;
    }
    ls_l(AT_FDCWD, argv[1]);
    return 0;
}
