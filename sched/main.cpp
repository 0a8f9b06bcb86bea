// schedsim: a CPU-scheduling simulator.
//
// Reads a task list, one task per line "n <arrival> <name> <length> <priority>" (other lines are
// skipped), runs every task against a simulated clock under a scheduling policy (round robin with
// a quantum of 80 unless chosen otherwise) and prints one line per execution slice, the end time
// and the average waiting and turnaround times. The policies: fifo runs the tasks in list order,
// sjf the shortest first, pri the smallest priority number first, each for one slice of at most
// the quantum; rr gives every unfinished task one slice per round, smallest priority number first,
// until all have finished. A quantum of 0 runs each task to completion in one slice.
//
// Usage: schedsim [-p fifo|sjf|pri|rr] [-q QUANTUM] [FILE]   (no FILE, or -: standard input)
// Try:   schedsim examples/tasks.txt   then   schedsim -p sjf -q 0 examples/tasks.txt   and
//        compare who waits; or give job2 priority 0 and watch it run first.
#include "schedsim.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The defaults of -p and -q, chosen when the program is built.
#ifndef SCHEDSIM_POLICY
#define SCHEDSIM_POLICY rr
#endif
#ifndef SCHEDSIM_QUANTUM
#define SCHEDSIM_QUANTUM 80
#endif
#define AS_TEXT(x) #x
#define MACRO_TEXT(x) AS_TEXT(x)
static constexpr char default_policy[] = MACRO_TEXT(SCHEDSIM_POLICY);
static constexpr char default_quantum[] = MACRO_TEXT(SCHEDSIM_QUANTUM);

static char buf[1024];
static int quantum = 0;
static int prev = 0;
static void (*policy)(QueuePtr) = nullptr;

static int by_length(QueuePtr q, QueuePtr r) {
    return q->length > r->length ? 1 : 0;
}

static int by_priority(QueuePtr q, QueuePtr r) {
    return q->priority > r->priority ? 1 : 0;
}

void fifo(QueuePtr task) {
    while (task != nullptr) {
        QueuePtr q = nullptr;
        task = dequeue(task, &q);
        exec_task(q, quantum);
    }
}

void sjf(QueuePtr task) {
    fifo(sort_queue(task, by_length));
}

void pri(QueuePtr task) {
    fifo(sort_queue(task, by_priority));
}

// Round robin: every task that still needs time gets one slice per round, in priority order.
// The tasks that need time are kept, in that order, in an array of their own; each round visits
// only the tasks in it and drops those that finish. So the work is proportional to the slices
// printed, however long the longest task is.
void rr(QueuePtr task) {
    task = sort_queue(task, by_priority);
    QueuePtr *unfinished = nullptr;
    size_t count = 0, room = 0;
    for (QueuePtr q = task; q != nullptr; q = q->next) {
        if (q->length == 0)
            continue;
        if (count == room) {
            room = room == 0 ? 1024 : 2 * room;
            void *more = realloc(unfinished, room * sizeof(QueuePtr));
            if (more == nullptr)
                die("schedsim: not enough memory for the round robin");
            unfinished = static_cast<QueuePtr *>(more);
        }
        unfinished[count++] = q;
    }
    while (count > 0) {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            // The sorted records lie scattered in memory: ask for the records a few turns ahead,
            // and for their names a little later, so that they have arrived when their turn comes.
            if (i + 16 < count)
                __builtin_prefetch(unfinished[i + 16]);
            if (i + 8 < count)
                __builtin_prefetch(unfinished[i + 8]->name);
            QueuePtr q = unfinished[i];
            prev += exec_task(q, quantum);
            if (q->length != 0) {
                q->prev_end = prev;
                unfinished[kept++] = q;
            }
        }
        count = kept;
    }
    free(unfinished);
}

static void run(QueuePtr task_list) {
    policy(task_list);
}

// Options

// The quantum as a decimal number from 0 to 2147483647 (leading zeros allowed, no sign), or -1.
// The build-time default goes through it too, so that it is never read as an octal literal.
static constexpr long decimal_quantum(const char *text) {
    long value = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; ++p)
        if ((value = value * 10 + (*p - '0')) > INT_MAX)
            return -1;
    return p == text || *p != '\0' ? -1 : value;
}
static_assert(decimal_quantum(default_quantum) >= 0,
              "SCHEDSIM_QUANTUM must be a decimal number from 0 to 2147483647");

struct policy_name {
    const char *name;
    void (*run)(QueuePtr);
};
static const policy_name policies[] = {{"fifo", fifo}, {"sjf", sjf}, {"pri", pri}, {"rr", rr}};

static void (*find_policy(const char *name))(QueuePtr) {
    for (const policy_name &p : policies)
        if (strcmp(p.name, name) == 0)
            return p.run;
    return nullptr;
}

// Prints the usage: on standard output when asked for, else on standard error after a fault.
[[noreturn]] static void usage(bool asked) {
    fprintf(asked ? stdout : stderr,
            "usage: schedsim [-p fifo|sjf|pri|rr] [-q QUANTUM] [FILE]\n"
            "  -p POLICY   the scheduling policy (default %s)\n"
            "  -q QUANTUM  the time slice, 0 to 2147483647; 0 runs each task to completion "
            "(default %ld)\n"
            "  FILE        the task list (default, or -: standard input)\n",
            default_policy, decimal_quantum(default_quantum));
    exit(asked ? 0 : 1);
}

[[noreturn]] static void bad_usage(const char *what, const char *arg) {
    fprintf(stderr, "schedsim: %s%s\n", what, arg);
    usage(false);
}

// Reads the options into policy and quantum; returns the task file's name, null for stdin.
static const char *read_options(int argc, char **argv) {
    policy = SCHEDSIM_POLICY; // named as a function: a misspelt policy does not compile
    quantum = static_cast<int>(decimal_quantum(default_quantum));
    const char *file = nullptr;
    bool only_files = false; // after "--"
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (only_files || arg[0] != '-' || strcmp(arg, "-") == 0) {
            if (file != nullptr)
                bad_usage("more than one task file: ", arg);
            file = arg;
        } else if (strcmp(arg, "--") == 0) {
            only_files = true;
        } else if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            usage(true);
        } else if (strncmp(arg, "-p", 2) == 0 || strncmp(arg, "-q", 2) == 0) {
            // The value may follow in the same word (-q40) or in the next one (-q 40).
            const char *value = arg[2] != '\0' ? arg + 2 : i + 1 < argc ? argv[++i] : nullptr;
            if (value == nullptr)
                bad_usage("this option needs a value: ", arg);
            if (arg[1] == 'p') {
                policy = find_policy(value);
                if (policy == nullptr)
                    bad_usage("unknown policy (want fifo, sjf, pri or rr): ", value);
            } else {
                long q = decimal_quantum(value);
                if (q < 0)
                    bad_usage("the quantum must be a decimal number from 0 to 2147483647: ", value);
                quantum = static_cast<int>(q);
            }
        } else {
            bad_usage("unknown option: ", arg);
        }
    }
    if (file != nullptr && strcmp(file, "-") == 0)
        file = nullptr;
    return file;
}

// Input

// The task list is read in pieces the way a 1024-byte fgets buffer reads it: a piece ends after a
// newline or after 1023 bytes, so a longer line arrives in pieces, each judged as a line of its
// own. The bytes come through a large buffer of their own, since a long list is read much faster
// that way than through stdio.
static int input_fd = 0;
static const char *input_name = nullptr; // null for standard input
static char input[1 << 16];
static size_t input_start = 0, input_end = 0;
static bool input_done = false;

// The task file cannot be opened or read: "schedsim: FILE: <reason>", status 1.
[[noreturn]] static void input_failed() {
    int saved = errno;
    fflush(stdout);
    fprintf(stderr, "schedsim: %s: %s\n", input_name, strerror(saved));
    exit(1);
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

// Stores the next piece in *piece and its length in *n (newline included); false at the end.
static bool next_piece(const char **piece, size_t *n) {
    const size_t most = sizeof buf - 1;
    for (;;) {
        const char *start = input + input_start;
        size_t left = input_end - input_start;
        size_t limit = left < most ? left : most;
        const char *newline = static_cast<const char *>(memchr(start, '\n', limit));
        if (newline != nullptr || left >= most || input_done) {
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

// Reads "%c %d %s %d %d" from the task line [line, end). The name is left at [*name, *name +
// *name_length). Returns false when a field is missing or a number does not fit an int.
static bool read_task_line(const char *line, const char *end, int *time, const char **name,
                           size_t *name_length, int *length, int *priority) {
    const char *p = read_int(line + 1, end, time);
    if (p == nullptr)
        return false;
    while (p < end && is_blank(*p))
        ++p;
    const char *after = p;
    while (after < end && !is_blank(*after))
        ++after;
    if (after == p)
        return false;
    *name = p;
    *name_length = static_cast<size_t>(after - p);
    p = read_int(after, end, length);
    return p != nullptr && read_int(p, end, priority) != nullptr;
}

// The copies of the names are cut from blocks of their own, not allocated one by one.
static char *copy_name(const char *name, size_t n) {
    static const size_t BLOCK = 1 << 16; // more than any name: a name is at most 1023 bytes
    static char *block = nullptr;
    static size_t left = 0;
    if (n + 1 > left) {
        block = static_cast<char *>(malloc(BLOCK));
        if (block == nullptr)
            return nullptr;
        left = BLOCK;
    }
    char *copy = block;
    memcpy(copy, name, n);
    copy[n] = '\0';
    block += n + 1;
    left -= n + 1;
    return copy;
}

[[noreturn]] static void bad_line(long line_number, const char *what) {
    char message[200];
    snprintf(message, sizeof message, "schedsim: line %ld: %s", line_number, what);
    die(message);
}

int main(int argc, char **argv) {
    QueuePtr task_list = nullptr;
    QueuePtr tail = nullptr;
    int time = 0, length = 0, priority = 0;
    long line_number = 0;
    bool at_line_start = true;

    input_name = read_options(argc, argv);
    if (input_name != nullptr) {
        input_fd = open(input_name, O_RDONLY);
        if (input_fd < 0)
            input_failed();
    }
    // The trace is written in large blocks unless a person watches it.
    static char out_buffer[1 << 16];
    if (!isatty(STDOUT_FILENO))
        setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

    init_queue(100);
    task_count = 0;
    const char *piece;
    size_t n;
    while (next_piece(&piece, &n)) {
        // Lines are counted by the newlines read, whatever bytes they hold.
        if (at_line_start)
            ++line_number;
        at_line_start = piece[n - 1] == '\n';
        if (piece[0] != 'n')
            continue; // comments ("#"), empty lines and anything else
        // The line is read as text: a NUL byte in it ends it there.
        const char *end = static_cast<const char *>(memchr(piece, '\0', n));
        if (end == nullptr)
            end = piece + n;
        const char *name;
        size_t name_length;
        if (!read_task_line(piece, end, &time, &name, &name_length, &length, &priority))
            bad_line(line_number, "want \"n <arrival> <name> <length> <priority>\" with "
                                  "numbers that fit an int");
        if (length < 0)
            bad_line(line_number, "the length must not be negative");
        char *name1 = copy_name(name, name_length);
        if (name1 == nullptr)
            die("Can't allocate name\n");
        QueuePtr q = new_queue(name1, length, priority);
        if (q == nullptr)
            die("Can't allocate queue\n");
        // append_queue on the last record links in constant time and builds the same list
        // as appending to the whole list.
        append_queue(tail, q);
        if (task_list == nullptr)
            task_list = q;
        tail = q;
        ++task_count;
    }
    run(task_list);
    report();
    return 0;
}
