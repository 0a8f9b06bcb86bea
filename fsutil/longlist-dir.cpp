// longlist-dir: a long listing line for every raw entry record of a directory.
//
// Opens the directory, reads its entry records in batches of 1024 bytes and lists each entry,
// "." and ".." included, in the order of the records (unsorted). Every name is resolved inside
// the listed directory through its open descriptor. A path that is not a directory gets one line.
//
// Usage: longlist-dir path
// Try:   mkdir -p d; longlist-dir d   shows only . and ..; add files and watch the record order.
#include "common.h"
#include "dirwalk.h"
#include "lsline.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Links are shown, and only a link's line ends with a blank before the newline.
static const ls_style entries = {.follow_links = false, .blank_before_newline = false};

// The visit step of the walk: context is the descriptor of the directory being listed.
static void list_entry(const char *name, void *context) {
    ls_l(*static_cast<int *>(context), name, entries);
}

static void list_directory(const char *path) {
    int dir_fd = open(path, O_RDONLY | O_DIRECTORY);
    if (dir_fd < 0)
        ls_fail(path);
    char *buf = static_cast<char *>(malloc(DIRBUF_SIZE));
    if (buf == nullptr)
        ls_fail("memory");
    if (dir_walk(dir_fd, buf, list_entry, &dir_fd) < 0)
        ls_fail(path);
    close(dir_fd);
    free(buf);
}

// The usage line with the name the program was started by. Its odd bytes are the ones students
// have always seen: "%%" prints one percent sign, and a blank stands before the newline.
static const char usage_format[] = "Usage:%% %s filename \n";

int main(int argc, char *argv[]) {
    check_stdout_at_exit("longlist-dir");
    check_arguments(argc, argv, 1, usage_format);
    struct stat st;
    if (lstat(argv[1], &st) < 0)
        ls_fail(argv[1]);
    if (S_ISDIR(st.st_mode))
        list_directory(argv[1]);
    else
        ls_l(AT_FDCWD, argv[1], entries);
    return 0;
}
