// ls_l prints one column at a time: type, permissions, links, owner, size, modification time and
// name, with a link's target after an arrow when the status was taken without following links.
#include "lsline.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *const month[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static const char perm_template[] = "rwxrwxrwx";
static const mode_t perm_mask[] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};

void ls_fail(const char *what) {
    perror(what);
    exit(1);
}

void uid_print(uid_t uid) {
    struct passwd *pw = getpwuid(uid);
    if (pw != nullptr)
        printf("%s ", pw->pw_name);
    else
        printf("%u ", static_cast<unsigned>(uid));
}

// Reads the whole target of the link name in dirfd into a buffer from the heap, growing the
// buffer until the target fits with room for the terminating NUL.
static char *link_target(int dirfd, const char *name) {
    for (size_t size = 256;; size *= 2) {
        char *buf = static_cast<char *>(malloc(size));
        if (buf == nullptr)
            ls_fail("memory");
        ssize_t n = readlinkat(dirfd, name, buf, size);
        if (n < 0)
            ls_fail(name);
        if (static_cast<size_t>(n) < size) {
            buf[n] = '\0';
            return buf;
        }
        free(buf);
    }
}

void ls_l(int dirfd, const char *name, const ls_style &style) {
    struct stat st;
    if (fstatat(dirfd, name, &st, style.follow_links ? 0 : AT_SYMLINK_NOFOLLOW) < 0)
        ls_fail(name);
    bool is_link = S_ISLNK(st.st_mode);
    char *target = is_link ? link_target(dirfd, name) : nullptr;

    if (S_ISDIR(st.st_mode))
        printf("d");
    else if (S_ISREG(st.st_mode))
        printf("-");
    else if (is_link)
        printf("l");
    else
        printf(" ");

    char perms[sizeof perm_template];
    memcpy(perms, perm_template, sizeof perms);
    for (int i = 0; i < 9; i++)
        if ((st.st_mode & perm_mask[i]) != perm_mask[i])
            perms[i] = '-';
    printf("%s ", perms);
    printf("%3ju ", static_cast<uintmax_t>(st.st_nlink));
    uid_print(st.st_uid);
    printf("%7jd ", static_cast<intmax_t>(st.st_size));

    struct tm *tm = localtime(&st.st_mtime);
    if (tm != nullptr) {
        printf("%s ", month[tm->tm_mon]);
        printf("%2d ", tm->tm_mday);
        printf("%2d:", tm->tm_hour);
        printf("%2d ", tm->tm_min);
    } else {
        printf("??? ?? ??:?? "); // a time too far off for the local calendar
    }

    if (is_link) {
        printf("%s -> %s \n", name, target);
        free(target);
    } else if (style.blank_before_newline) {
        printf("%s \n", name);
    } else {
        printf("%s\n", name);
    }
}
