// longlist-dir: a long listing line for every raw entry record of a directory.
//
// Opens the directory, reads its entry records in batches of 1024 bytes and lists each entry,
// "." and ".." included, in the order of the records (unsorted). Every name is resolved inside
// the listed directory through its open descriptor. A path that is not a directory gets one line.
//
// Usage: longlist-dir path
// Try:   mkdir -p d; longlist-dir d   shows only . and ..; add files and watch the record order.
#include "dirwalk.h"
#include "lsline.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ls_style listing = {false, false};

static int dir_fd; // the directory being listed

static void list_entry(const char *name) {
    ls_l(dir_fd, name);
}

int main(int argc, char *argv[]) {
    if (argc != 2) {
        fprintf(stderr, "Usage:%% %s filename \n", argv[0]);
        return 1;
    }
    struct stat st;
    if (lstat(argv[1], &st) < 0) {
        perror(argv[1]);
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        ls_l(AT_FDCWD, argv[1]);
        return 0;
    }
    dir_fd = open(argv[1], O_RDONLY | O_DIRECTORY);
    if (dir_fd < 0) {
        perror(argv[1]);
        return 1;
    }
    char *buf = static_cast<char *>(malloc(DIRBUF_SIZE));
    if (buf == nullptr) {
        perror("memory");
        return 1;
    }
    if (dir_walk(dir_fd, buf, list_entry) < 0) {
        perror(argv[1]);
        return 1;
    }
    close(dir_fd);
    free(buf);
    return 0;
}
