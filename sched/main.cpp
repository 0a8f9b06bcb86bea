// schedsim: a CPU-scheduling simulator.
//
// Reads a task list from standard input, one task per line "n <arrival> <name> <length>
// <priority>" (other lines are skipped), runs every task against a simulated clock under the
// policy built into the program (round robin with a quantum of 80 unless built otherwise) and
// prints one line per execution slice, the end time and the average waiting and turnaround times.
//
// Usage: schedsim < tasks.txt
// Try:   schedsim < examples/tasks.txt   then give job2 priority 0 and watch it run first.
#include "schedsim.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef SCHEDSIM_POLICY
#define SCHEDSIM_POLICY rr
#endif
#ifndef SCHEDSIM_QUANTUM
#define SCHEDSIM_QUANTUM 80
#endif

static char buf[1024];
static int quantum = SCHEDSIM_QUANTUM;
static int prev = 0;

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

void rr(QueuePtr task) {
    int r_flag = 1;
    task = sort_queue(task, by_priority);
    while (r_flag == 1) {
        r_flag = 0;
        QueuePtr task_save = task;
        for (QueuePtr q = task_save; q != nullptr; q = q->next) {
            if (q->length == 0)
                continue;
            prev += exec_task(q, quantum);
            if (q->length != 0)
                q->prev_end = prev;
        }
        for (QueuePtr q = task_save; q != nullptr; q = q->next) {
            if (q->length > 0) {
                r_flag = 1;
                break;
            }
        }
    }
}

static void run(QueuePtr task_list) {
    SCHEDSIM_POLICY(task_list);
}

// Reads a decimal int the way "%d" does (leading white space, optional sign) into *value and
// returns the character after it, or null when there is none or it does not fit an int.
static const char *read_int(const char *p, int *value) {
    char *after = nullptr;
    errno = 0;
    long v = strtol(p, &after, 10);
    if (after == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return nullptr;
    *value = static_cast<int>(v);
    return after;
}

// Reads "%c %d %s %d %d" from a task line. The name is copied into name, which has room for
// the whole line. Returns 0 when a field is missing or a number does not fit an int.
static int read_task_line(const char *line, int *time, char *name, int *length, int *priority) {
    const char *p = read_int(line + 1, time);
    if (p == nullptr)
        return 0;
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    size_t n = 0;
    while (p[n] != '\0' && !isspace(static_cast<unsigned char>(p[n])))
        ++n;
    if (n == 0)
        return 0;
    memcpy(name, p, n);
    name[n] = '\0';
    p = read_int(p + n, length);
    if (p == nullptr)
        return 0;
    return read_int(p, priority) != nullptr;
}

[[noreturn]] static void bad_line(long line_number, const char *what) {
    char message[200];
    snprintf(message, sizeof message, "schedsim: line %ld: %s", line_number, what);
    die(message);
}

int main() {
    QueuePtr task_list = nullptr;
    QueuePtr tail = nullptr;
    int time = 0, length = 0, priority = 0;
    static char name[sizeof buf];
    long line_number = 0;
    bool at_line_start = true;

    init_queue(100);
    task_count = 0;
    while (fgets(buf, sizeof buf, stdin) != nullptr) {
        // A line longer than the buffer arrives in pieces; only the first piece starts a line.
        if (at_line_start)
            ++line_number;
        size_t got = strlen(buf);
        at_line_start = got > 0 && buf[got - 1] == '\n';
        if (buf[0] == '#' || buf[0] != 'n')
            continue;
        if (!read_task_line(buf, &time, name, &length, &priority))
            bad_line(line_number, "want \"n <arrival> <name> <length> <priority>\" with "
                                  "numbers that fit an int");
        if (length < 0)
            bad_line(line_number, "the length must not be negative");
        char *name1 = static_cast<char *>(malloc(strlen(name) + 1));
        if (name1 == nullptr)
            die("Can't allocate name\n");
        strcpy(name1, name);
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
