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
#include "dirwalk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *wanted;     // the file name looked for among the records
static unsigned long long ino; // its inode number, from its own status

static void match(const char *name) {
    if (strcmp(name, wanted) == 0) {
        printf("ino : %llu     ", ino);
        printf("path: %s\n", name);
    }
}

// Looks filename up in the directory dir_fd, whose own entry dirname is in the directory
// parent_fd, and searches dir_fd's records for it.
static void dir_lookup(int parent_fd, const char *dirname, int dir_fd, const char *filename) {
    struct stat st;
    if (fstatat(parent_fd, dirname, &st, AT_SYMLINK_NOFOLLOW) < 0) {
        perror(dirname);
        exit(1);
    }
    bool is_dir = S_ISDIR(st.st_mode);
    if (!is_dir)
        fprintf(stderr, "%s is not directory \n", dirname);
    if (fstatat(dir_fd, filename, &st, AT_SYMLINK_NOFOLLOW) < 0) {
        perror(filename);
        exit(1);
    }
    if (!S_ISREG(st.st_mode)) {
        fprintf(stderr, "%s is not filename \n", filename);
        exit(1);
    }
    if (!is_dir)
        exit(1); // said above; the directory is not searched
    int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        perror(dirname);
        exit(1);
    }
    char *buf = static_cast<char *>(malloc(DIRBUF_SIZE));
    if (buf == nullptr) {
        perror("memory");
        exit(1);
    }
    wanted = filename;
    ino = st.st_ino;
    if (dir_walk(fd, buf, match) < 0) {
        perror(dirname);
        exit(1);
    }
    close(fd);
    free(buf);
}

// Opens the directory name inside dir_fd as a descriptor that serves only to look names up. The
// directory must let us search it (look names up in it), as changing into it would: otherwise the
// failure would only show up at the next name and be blamed on that name. A failure: perror with
// name, exit 1.
static int open_searchable(int dir_fd, const char *name) {
    int fd = openat(dir_fd, name, O_PATH | O_DIRECTORY);
    if (fd < 0 || faccessat(fd, ".", X_OK, AT_EACCESS) < 0) {
        perror(name);
        exit(1);
    }
    return fd;
}

// Goes one directory down the path: opens name inside dir_fd and closes dir_fd.
static int enter(int dir_fd, const char *name) {
    int fd = open_searchable(dir_fd, name);
    if (dir_fd != AT_FDCWD)
        close(dir_fd);
    return fd;
}

static void usage(const char *program) {
    fprintf(stderr, "Usage: %s dirname/filename\n", program);
    exit(1);
}

int main(int argc, char *argv[]) {
    if (argc != 2)
        usage(argv[0]);
    char *path = argv[1];
    bool absolute = path[0] == '/';
    if (absolute)
        path++;
    size_t len = strlen(path);
    if (len > 0 && path[len - 1] == '/')
        path[len - 1] = '\0'; // a trailing slash names the same file
    char *filename = strrchr(path, '/');
    if (filename == nullptr)
        usage(argv[0]); // no directory before the file name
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
