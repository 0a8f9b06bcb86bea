// Reading the lab's task list (the rules are in task_list.h).
//
// What this file reads is exactly what this plain loop over a 1024-byte buffer reads:
//
//     char buf[1024], name[1024];
//     while (fgets(buf, sizeof buf, input) != NULL) {
//         if (buf[0] != 'n')                  // comments ("#"), empty lines, anything else
//             continue;
//         if (sscanf(buf, "%c %d %s %d %d", &type, &time, name, &length, &priority) != 5)
//             bad_line(...);
//         ... check the rules, keep a copy of the name ...
//     }
//
// fgets hands out a line of up to 1023 bytes, so a longer line arrives in pieces and each piece is
// judged as a line of its own; "%d" skips white space and takes an optional sign. Two things are
// added: a number that does not fit an int is an error (sscanf's result would be undefined), and
// the line's number is counted for the messages.
//
// The speed work: the bytes come through a 64 KiB buffer read with read(2), the pieces are cut
// from it with memchr, and the names are copied into blocks of their own, because a list of a
// million tasks is read several times faster that way than through fgets, sscanf and a malloc a
// name (bench/schedsim.sh, the a column). The array of tasks is sized from the file's length
// once, not doubled as it fills, and it and the blocks of names are asked to be huge pages when
// they are large: memory costs a page fault on its first touch, and in 4 KiB pages the 50 MiB of
// a million tasks cost twelve thousand of them (bench/schedsim.sh, every column at 1,000,000
// tasks, and the -a lines).
#include "task_list.h"

#include "big_memory.h"
#include "common.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const size_t PIECE = 1023; // what a 1024-byte fgets buffer holds besides its NUL

struct reader {
    int fd;
    const char *file; // null for standard input
    const task_list_rules *rules;
    char buffer[1 << 16];
    size_t start, end;
    bool done;
    long line_number;
    bool at_line_start;
};

void bad_task_line(const task_list_rules *rules, long number, const char *what) {
    fflush(stdout);
    fprintf(stderr, "%s: line %ld: %s\n", rules->program, number, what);
    exit(rules->status);
}

// The task file cannot be opened or read: "PROGRAM: FILE: <reason>".
[[noreturn]] static void input_failed(const reader *r) {
    fflush(stdout);
    fprintf(stderr, "%s: %s: %s\n", r->rules->program, r->file, strerror(errno));
    exit(r->rules->status);
}

// Refills the buffer after moving what is left of it to the front. A read error ends the input;
// for a named file it is reported, like a file that cannot be opened.
static void fill(reader *r) {
    memmove(r->buffer, r->buffer + r->start, r->end - r->start);
    r->end -= r->start;
    r->start = 0;
    while (!r->done && r->end < sizeof r->buffer) {
        ssize_t got = read(r->fd, r->buffer + r->end, sizeof r->buffer - r->end);
        if (got > 0) {
            r->end += static_cast<size_t>(got);
            return;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && r->file != nullptr)
            input_failed(r);
        r->done = true;
    }
}

// The next piece, as fgets would return it, at *piece with its length (newline included) in *n;
// false at the end.
static bool next_piece(reader *r, const char **piece, size_t *n) {
    for (;;) {
        const char *start = r->buffer + r->start;
        size_t left = r->end - r->start;
        size_t limit = left < PIECE ? left : PIECE;
        const char *newline = static_cast<const char *>(memchr(start, '\n', limit));
        if (newline != nullptr || left >= PIECE || r->done) {
            if (left == 0)
                return false;
            *piece = start;
            *n = newline != nullptr ? static_cast<size_t>(newline - start) + 1 : limit;
            r->start += *n;
            return true;
        }
        fill(r);
    }
}

// White space as isspace() has it in the C locale: ' ', and '\t', '\n', '\v', '\f', '\r', which
// are the codes 9 to 13 in a row.
static bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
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

// The next word of [p, end) ends right here (at the end or at white space).
static bool word_ends(const char *p, const char *end) {
    return p == end || is_blank(*p);
}

// The copies of the names are cut from blocks of their own, not allocated one by one (see the
// opening comment). The names of a file fit in as many bytes as the file has, so its first block
// is that large; the blocks for standard input grow from 64 KiB. A name is at most 1023 bytes.
static size_t name_block_size = 1 << 16;
static const size_t LARGEST_NAME_BLOCK = 2 << 20; // once the first is used up

static const char *copy_name(const char *name, size_t n) {
    static char *block = nullptr;
    static size_t left = 0;
    if (n + 1 > left) {
        size_t size = std::max(name_block_size, n + 1);
        block = static_cast<char *>(big_alloc(size));
        if (block == nullptr && size > (1 << 16)) { // a large file and little memory
            size = 1 << 16;
            block = static_cast<char *>(big_alloc(size));
        }
        if (block == nullptr) { // the classic run's own message, and an empty line after it
            fputs("Can't allocate name\n\n", stderr);
            exit(1);
        }
        left = size;
        name_block_size = std::min(2 * size, LARGEST_NAME_BLOCK);
    }
    char *copy = block;
    memcpy(copy, name, n);
    copy[n] = '\0';
    block += n + 1;
    left -= n + 1;
    return copy;
}

// The words after the fields and FREQ TIME: "ws=SIZE" (the working set, 0 or more) and
// "cpus=LIST" (the processors the task may run on, numbers from 0 to 63 with commas between).
static void read_words(const task_list_rules *rules, long number, const char *p, const char *end,
                       int *ws, uint64_t *cpus) {
    static const char want[] = "want ws=SIZE or cpus=LIST (like cpus=0,2) after the priority "
                               "and FREQ TIME";
    for (;;) {
        while (p < end && is_blank(*p))
            ++p;
        if (p == end)
            return;
        const char *q;
        if (end - p > 3 && memcmp(p, "ws=", 3) == 0) {
            if ((q = read_int(p + 3, end, ws)) == nullptr || !word_ends(q, end) || *ws < 0 ||
                !isdigit(static_cast<unsigned char>(p[3])))
                bad_task_line(rules, number, "ws= wants a working set of 0 or more");
        } else if (end - p > 5 && memcmp(p, "cpus=", 5) == 0) {
            q = p + 5;
            for (;;) {
                int cpu = 0;
                const char *digits = q;
                if (q == end || !isdigit(static_cast<unsigned char>(*q)) ||
                    (q = read_int(q, end, &cpu)) == nullptr || cpu > 63 || q - digits > 2)
                    bad_task_line(rules, number,
                                  "cpus= wants processor numbers from 0 to 63 with commas "
                                  "between, like cpus=0,2");
                *cpus |= uint64_t{1} << cpu;
                if (q == end || *q != ',')
                    break;
                ++q;
            }
            if (!word_ends(q, end))
                bad_task_line(rules, number,
                              "cpus= wants processor numbers from 0 to 63 with commas between, "
                              "like cpus=0,2");
        } else {
            const char *word_end = p;
            while (word_end < end && !is_blank(*word_end))
                ++word_end;
            bool keyed = memchr(p, '=', static_cast<size_t>(word_end - p)) != nullptr;
            bad_task_line(rules, number,
                          keyed ? want : "want two numbers after the priority (FREQ TIME) or none");
        }
        p = q;
    }
}

// Reads "%c %d %s %d %d" and what follows from the task line [line, end) into *t, checking the
// rules of one line.
static void read_line(const reader *r, const char *line, const char *end, lab_task *t) {
    const task_list_rules *rules = r->rules;
    long number = r->line_number;
    int arrival = 0, length = 0, priority = 0;
    const char *p = read_int(line + 1, end, &arrival);
    const char *name = p;
    while (name != nullptr && name < end && is_blank(*name))
        ++name;
    const char *after = name;
    while (after != nullptr && after < end && !is_blank(*after))
        ++after;
    if (after == name || (p = read_int(after, end, &length)) == nullptr ||
        (p = read_int(p, end, &priority)) == nullptr)
        bad_task_line(rules, number,
                      "want \"n <arrival> <name> <length> <priority>\" with numbers that "
                      "fit an int");
    if (length < 0)
        bad_task_line(rules, number, "the length must not be negative");
    if (rules->priority_range && (priority < rules->priority_lo || priority > rules->priority_hi)) {
        char what[200];
        if (rules->priority_value_why != nullptr)
            snprintf(what, sizeof what, rules->priority_value_why, priority);
        bad_task_line(rules, number,
                      rules->priority_value_why != nullptr ? what : rules->priority_why);
    }
    int every = 0, time = 0;
    if ((rules->arrivals || rules->textbook) && arrival < 0)
        bad_task_line(rules, number, "the arrival time must not be negative");
    // What follows the priority: FREQ TIME, then the words of the multiprocessor model.
    int ws = 0;
    uint64_t cpus = 0;
    if (rules->textbook) {
        while (p < end && is_blank(*p))
            ++p;
        if (p < end && (isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+')) {
            // FREQ TIME, two numbers that fit an int (looked at only with arrivals)
            const char *q = read_int(p, end, &every);
            if (q == nullptr || !word_ends(q, end) || (q = read_int(q, end, &time)) == nullptr ||
                !word_ends(q, end))
                bad_task_line(rules, number,
                              "want two numbers after the priority (FREQ TIME) or none");
            if (rules->arrivals && (every < 0 || time < 0))
                bad_task_line(rules, number, "the I/O numbers (FREQ TIME) must not be negative");
            if (every <= 0 || !rules->arrivals)
                every = time = 0;
            p = q;
        }
        read_words(rules, number, p, end, &ws, &cpus);
    }
    *t = {copy_name(name, static_cast<size_t>(after - name)),
          rules->arrivals ? arrival : 0,
          length,
          priority,
          every,
          time,
          number,
          ws,
          cpus};
}

// A name given twice: an open-addressing table of the tasks' numbers by the hash of their names,
// twice as large as the list, so that each look costs a step or two. Each slot keeps 32 bits of
// the hash beside the number, so that a look reads another task's name only when those match,
// and the table, 16 MiB for a million tasks, is in huge pages (bench/schedsim.sh, the -a lines).
static uint64_t name_hash(const char *s) {
    uint64_t h = 14695981039346656037u; // FNV-1a
    for (; *s != '\0'; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211u;
    return h;
}

struct name_slot {
    uint32_t task; // task number + 1; 0: empty
    uint32_t hash; // the high half of the name's hash
};

static void check_unique(const task_list_rules *rules, const task_list *list) {
    size_t size = 2;
    while (size < 2 * list->count)
        size *= 2;
    name_slot *slot = static_cast<name_slot *>(big_alloc(size * sizeof(name_slot)));
    if (slot == nullptr || list->count >= UINT32_MAX)
        fatal(rules->program, ENOMEM, "the check of the task names");
    memset(slot, 0, size * sizeof(name_slot));
    for (size_t i = 0; i < list->count; ++i) {
        const lab_task *t = &list->task[i];
        uint64_t h = name_hash(t->name);
        for (size_t at = h & (size - 1);; at = (at + 1) & (size - 1)) {
            if (slot[at].task == 0) {
                slot[at] = {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(h >> 32)};
                break;
            }
            if (slot[at].hash != static_cast<uint32_t>(h >> 32))
                continue;
            const lab_task *other = &list->task[slot[at].task - 1];
            if (strcmp(other->name, t->name) == 0) {
                char what[100];
                snprintf(what, sizeof what,
                         "the name is on line %ld too: each task needs a name of its own",
                         other->line);
                bad_task_line(rules, t->line, what);
            }
        }
    }
    free(slot);
}

void read_task_list(const char *file, const task_list_rules *rules, task_list *list) {
    reader *r = static_cast<reader *>(calloc(1, sizeof(reader)));
    if (r == nullptr)
        fatal(rules->program, ENOMEM, "the task list's reader");
    r->rules = rules;
    r->file = file != nullptr && strcmp(file, "-") != 0 ? file : nullptr;
    r->at_line_start = true;
    if (r->file != nullptr && (r->fd = open(r->file, O_RDONLY)) < 0)
        input_failed(r);
    *list = {};
    // Room for a task a line of 16 bytes, when the file's length is known: the lists written by
    // hand and by taskgen have longer lines, so that the array is seldom moved.
    size_t room = 1024;
    struct stat about;
    if (fstat(r->fd, &about) == 0 && S_ISREG(about.st_mode) && about.st_size > 0) {
        room = std::max(room, static_cast<size_t>(about.st_size) / 16);
        name_block_size = static_cast<size_t>(about.st_size) + 1;
    }
    const char *piece;
    size_t n;
    while (next_piece(r, &piece, &n)) {
        // Lines are counted by the newlines read, whatever bytes they hold.
        if (r->at_line_start)
            ++r->line_number;
        r->at_line_start = piece[n - 1] == '\n';
        if (piece[0] != 'n')
            continue;
        if (list->task == nullptr || list->count == room) {
            room = list->task == nullptr ? room : 2 * room;
            void *more = big_alloc(room * sizeof(lab_task));
            if (more == nullptr && list->task == nullptr && room > 1024) { // as for the names
                room = 1024;
                more = big_alloc(room * sizeof(lab_task));
            }
            if (more == nullptr)
                fatal(rules->program, ENOMEM, "the task list");
            if (list->count > 0)
                memcpy(more, list->task, list->count * sizeof(lab_task));
            free(list->task);
            list->task = static_cast<lab_task *>(more);
        }
        // The line is read as text: a NUL byte in it ends it there.
        const char *end = static_cast<const char *>(memchr(piece, '\0', n));
        read_line(r, piece, end != nullptr ? end : piece + n, &list->task[list->count++]);
    }
    if (r->file != nullptr)
        close(r->fd);
    free(r);
    if (rules->unique_names)
        check_unique(rules, list);
}
