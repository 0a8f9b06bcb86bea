// inode-find: how a name in a directory leads to a file's inode.
//
// Takes dirname/filename, walks down the directories of the path one by one, checks that the last
// directory is a directory and the file a regular file, then reads the directory's raw entry
// records and, for every record whose name is the file's name, prints the inode number from the
// file's own status (lstat); the record only decides whether it is printed. When the last
// directory's own entry is not a directory (a symbolic link to one, say) it says so, searches
// nothing and exits with status 1.
//
// Usage: inode-find dirname/filename
// Try:   inode-find /etc/passwd   then   ls -i /etc/passwd   and compare the numbers.
#include "common.h"
#include "dirwalk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The one way a system call's failure ends the program: perror with what failed, exit 1.
[[noreturn]] static void fail(const char *what) {
    perror(what);
    exit(1);
}

// What the walk looks for: the file's name and, to print at a match, its inode number.
struct wanted_file {
    const char *name;
    unsigned long long ino; // from the file's own status
};

// The visit step of the walk: context is the wanted_file.
static void match(const char *name, void *context) {
    const wanted_file *wanted = static_cast<const wanted_file *>(context);
    if (strcmp(name, wanted->name) == 0) {
        printf("ino : %llu     ", wanted->ino);
        printf("path: %s\n", name);
    }
}

// Looks filename up in the directory dir_fd, whose own entry dirname is in the directory
// parent_fd, and searches dir_fd's records for it.
static void dir_lookup(int parent_fd, const char *dirname, int dir_fd, const char *filename) {
    struct stat st;
    if (fstatat(parent_fd, dirname, &st, AT_SYMLINK_NOFOLLOW) < 0)
        fail(dirname);
    bool is_dir = S_ISDIR(st.st_mode);
    if (!is_dir) // the trailing blank is part of the message as it has always read
        fprintf(stderr, "%s is not directory \n", dirname);
    if (fstatat(dir_fd, filename, &st, AT_SYMLINK_NOFOLLOW) < 0)
        fail(filename);
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, "%s is not filename \n", filename); // the same trailing blank
        exit(1);
    }
    if (!is_dir)
        exit(1); // said above; the directory is not searched
    int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        fail(dirname);
    char *buf = static_cast<char *>(malloc(DIRBUF_SIZE));
    if (buf == nullptr)
        fail("memory");
    wanted_file wanted = {filename, st.st_ino};
    if (dir_walk(fd, buf, match, &wanted) < 0)
        fail(dirname);
    close(fd);
    free(buf);
}

// Opens the directory name inside dir_fd as a descriptor that serves only to look names up. The
// directory must let us search it (look names up in it), as changing into it would: otherwise the
// failure would only show up at the next name and be blamed on that name. A failure: perror with
// name, exit 1.
static int open_searchable(int dir_fd, const char *name) {
    int fd = openat(dir_fd, name, O_PATH | O_DIRECTORY);
    if (fd < 0 || faccessat(fd, ".", X_OK, AT_EACCESS) < 0)
        fail(name);
    return fd;
}

// Goes one directory down the path: opens name inside dir_fd and closes dir_fd.
static int enter(int dir_fd, const char *name) {
    int fd = open_searchable(dir_fd, name);
    if (dir_fd != AT_FDCWD)
        close(dir_fd);
    return fd;
}

// The usage line, with the name the program was started by.
static const char usage_format[] = "Usage: %s dirname/filename\n";

int main(int argc, char *argv[]) {
    check_stdout_at_exit("inode-find");
    check_arguments(argc, argv, 1, usage_format);
    char *path = argv[1];
    bool absolute = path[0] == '/';
    if (absolute)
        path++;
    size_t len = strlen(path);
    if (len > 0 && path[len - 1] == '/')
        path[len - 1] = '\0'; // a trailing slash names the same file
    char *filename = strrchr(path, '/');
    if (filename == nullptr) { // no directory before the file name
        fprintf(stderr, usage_format, argv[0]);
        return 1;
    }
    *filename++ = '\0';

    // path now holds the directories, split in place: enter all but the last one, whose own
    // entry dir_lookup examines in the directory that holds it.
    int parent_fd = absolute ? enter(AT_FDCWD, "/") : AT_FDCWD;
    char *dirname = path;
    for (char *slash; (slash = strchr(dirname, '/')) != nullptr; dirname = slash + 1) {
        *slash = '\0';
        parent_fd = enter(parent_fd, dirname);
    }
    int dir_fd = open_searchable(parent_fd, dirname);
    dir_lookup(parent_fd, dirname, dir_fd, filename);
    return 0;
}
