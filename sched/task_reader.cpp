// Reading schedsim's task list.
//
// What this file does is exactly what this plain loop over a 1024-byte buffer does:
//
//     char buf[1024], name[1024];
//     while (fgets(buf, sizeof buf, input) != NULL) {
//         if (buf[0] != 'n')                  // comments ("#"), empty lines, anything else
//             continue;
//         if (sscanf(buf, "%c %d %s %d %d", &type, &time, name, &length, &priority) != 5)
//             bad_line(...);
//         ... make a record of name, length and priority ...
//     }
//
// fgets hands out a line of up to 1023 bytes, so a longer line arrives in pieces and each piece is
// judged as a line of its own; "%d" skips white space and takes an optional sign. Two things are
// added: a number that does not fit an int is an error (sscanf's result would be undefined), and
// the line's number is counted for the messages.
//
// The speed work: the bytes come through a 64 KiB buffer read with read(2), and the pieces are
// cut from it with memchr, because a list of a million tasks is read several times faster that way
// than through fgets and sscanf (bench/schedsim.sh, the a column).
#include "task_reader.h"

#include "schedsim.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static const size_t PIECE = 1023; // what a 1024-byte fgets buffer holds besides its NUL

static int input_fd = 0;
static const char *input_name = nullptr; // null for standard input
static char input[1 << 16];
static size_t input_start = 0, input_end = 0;
static bool input_done = false;
static long line_number = 0;
static bool at_line_start = true;

// The task file cannot be opened or read: "schedsim: FILE: <reason>", status 1.
[[noreturn]] static void input_failed() {
    char message[PATH_MAX + 100];
    snprintf(message, sizeof message, "schedsim: %s: %s", input_name, strerror(errno));
    die(message);
}

void open_task_list(const char *file) {
    input_name = file;
    if (file != nullptr && (input_fd = open(file, O_RDONLY)) < 0)
        input_failed();
}

// Refills the buffer after moving what is left of it to the front. A read error ends the input;
// for a named file it is reported, like a file that cannot be opened.
static void fill_input() {
    memmove(input, input + input_start, input_end - input_start);
    input_end -= input_start;
    input_start = 0;
    while (!input_done && input_end < sizeof input) {
        ssize_t got = read(input_fd, input + input_end, sizeof input - input_end);
        if (got > 0) {
            input_end += static_cast<size_t>(got);
            return;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && input_name != nullptr)
            input_failed();
        input_done = true;
    }
}

// The next piece, as fgets would return it, at *piece with its length (newline included) in *n;
// false at the end.
static bool next_piece(const char **piece, size_t *n) {
    for (;;) {
        const char *start = input + input_start;
        size_t left = input_end - input_start;
        size_t limit = left < PIECE ? left : PIECE;
        const char *newline = static_cast<const char *>(memchr(start, '\n', limit));
        if (newline != nullptr || left >= PIECE || input_done) {
            if (left == 0)
                return false;
            *piece = start;
            *n = newline != nullptr ? static_cast<size_t>(newline - start) + 1 : limit;
            input_start += *n;
            return true;
        }
        fill_input();
    }
}

static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal int the way "%d" does (leading white space, optional sign) from [p, end) into
// *value and returns the character after it, or null when there is none or it does not fit.
static const char *read_int(const char *p, const char *end, int *value) {
    while (p < end && is_blank(*p))
        ++p;
    bool minus = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    const char *digits = p;
    long long v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if ((v = v * 10 + (*p - '0')) > 1LL + INT_MAX)
            return nullptr;
    if (p == digits || (!minus && v > INT_MAX))
        return nullptr;
    *value = static_cast<int>(minus ? -v : v);
    return p;
}

void bad_task_line(long number, const char *what) {
    char message[200];
    snprintf(message, sizeof message, "schedsim: line %ld: %s", number, what);
    die(message);
}

// Reads "%c %d %s %d %d" and the optional two numbers from the task line [line, end) into *t.
static void read_task_line(const char *line, const char *end, task_line *t) {
    const char *p = read_int(line + 1, end, &t->arrival);
    const char *name = p;
    while (name != nullptr && name < end && is_blank(*name))
        ++name;
    const char *after = name;
    while (after != nullptr && after < end && !is_blank(*after))
        ++after;
    if (after == name || (p = read_int(after, end, &t->length)) == nullptr ||
        (p = read_int(p, end, &t->priority)) == nullptr)
        bad_task_line(t->number,
                      "want \"n <arrival> <name> <length> <priority>\" with numbers that "
                      "fit an int");
    t->name = name;
    t->name_length = static_cast<size_t>(after - name);
    // Anything after the priority is ignored unless it is the two numbers of an I/O pattern.
    t->io_every = t->io_time = 0;
    t->io_numbers = 0;
    if ((p = read_int(p, end, &t->io_every)) != nullptr) {
        t->io_numbers = 1;
        if (read_int(p, end, &t->io_time) != nullptr)
            t->io_numbers = 2;
    }
}

bool next_task_line(task_line *t) {
    const char *piece;
    size_t n;
    while (next_piece(&piece, &n)) {
        // Lines are counted by the newlines read, whatever bytes they hold.
        if (at_line_start)
            ++line_number;
        at_line_start = piece[n - 1] == '\n';
        if (piece[0] != 'n')
            continue;
        // The line is read as text: a NUL byte in it ends it there.
        const char *end = static_cast<const char *>(memchr(piece, '\0', n));
        t->number = line_number;
        read_task_line(piece, end != nullptr ? end : piece + n, t);
        return true;
    }
    return false;
}

// The copies of the names are cut from blocks of their own, not allocated one by one: a million
// small allocations cost more than the rest of the reading (bench/schedsim.sh, the a column).
char *copy_task_name(const task_line *t) {
    static const size_t BLOCK = 1 << 16; // more than any name: a name is at most 1023 bytes
    static char *block = nullptr;
    static size_t left = 0;
    size_t n = t->name_length;
    if (n + 1 > left) {
        block = static_cast<char *>(malloc(BLOCK));
        if (block == nullptr)
            return nullptr;
        left = BLOCK;
    }
    char *copy = block;
    memcpy(copy, t->name, n);
    copy[n] = '\0';
    block += n + 1;
    left -= n + 1;
    return copy;
}
