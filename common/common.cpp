// Helpers that several of the suite's programs share.
#include "common.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

void fatal(const char *program, int error, const char *format, ...) {
    fflush(stdout);
    char what[2 * PATH_MAX];
    va_list ap;
    va_start(ap, format);
    vsnprintf(what, sizeof what, format, ap);
    va_end(ap);
    // One fprintf, so that the message leaves in one write and no other output splits it.
    if (error != 0)
        fprintf(stderr, "%s: %s: %s\n", program, what, strerror(error));
    else
        fprintf(stderr, "%s: %s\n", program, what);
    exit(1);
}

static const char *checked_program = "";
static int stdout_error = 0; // the error of a flush_stdout that failed, 0 while none did

// Flushes standard output; when it failed now or earlier, reports it and ends with status 1.
// _exit, not exit: this runs inside exit's handlers, where calling exit again is not allowed.
static void stdout_check() {
    bool failed_before = ferror(stdout) != 0;
    errno = 0;
    bool failed_now = fflush(stdout) != 0;
    if (failed_before || failed_now) {
        // A failure inside printf leaves no error number behind (nor does the failed data,
        // which the stream drops), and one more write of nothing tells nothing: unless
        // flush_stdout kept the error, say it was an I/O error.
        int error = failed_now && errno != 0 ? errno : stdout_error != 0 ? stdout_error : EIO;
        fprintf(stderr, "%s: stdout: %s\n", checked_program, strerror(error));
        _exit(1);
    }
}

void check_stdout_at_exit(const char *program) {
    checked_program = program;
    atexit(stdout_check);
}

void check_stdout_now(const char *program) {
    checked_program = program;
    stdout_check();
}

bool flush_stdout() {
    errno = 0;
    if (fflush(stdout) == 0 && ferror(stdout) == 0)
        return true;
    if (stdout_error == 0 && errno != 0)
        stdout_error = errno;
    return false;
}

bool write_all(int fd, const void *buf, size_t n) {
    const char *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void answer_help(int argc, char **argv, const char *usage) {
    if (argc < 2 || (strcmp(argv[1], "-h") != 0 && strcmp(argv[1], "--help") != 0))
        return;
    fputs(usage, stdout);
    exit(0);
}

void check_arguments(int argc, char **argv, int count, const char *usage_format) {
    char usage[PATH_MAX + 200];
    snprintf(usage, sizeof usage, usage_format, argv[0]);
    answer_help(argc, argv, usage);
    if (argc - 1 != count) {
        fputs(usage, stderr);
        exit(1);
    }
}

bool parse_decimal(const char *text, long lo, long hi, long *value) {
    const char *p = text;
    bool minus = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '\0')
        return false;
    long v = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        int digit = *p - '0';
        // Built toward the sign's side, so that the lowest long fits too.
        if (minus ? v < (LONG_MIN + digit) / 10 : v > (LONG_MAX - digit) / 10)
            return false;
        v = minus ? v * 10 - digit : v * 10 + digit;
    }
    if (v < lo || v > hi)
        return false;
    *value = v;
    return true;
}
