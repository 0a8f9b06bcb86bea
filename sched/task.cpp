// Task accounting: the simulated clock, one slice of a task at a time, and the final report.
#include "schedsim.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

int task_clock = 0;
int task_count = 0;

// 64-bit so that long task lists cannot overflow the sums; each average is at most the clock.
static int64_t total_wait = 0;
static int64_t total_turn_around = 0;

int exec_task(QueuePtr q, int quantum) {
    int exec_time;
    if (quantum != 0 && q->length > quantum) {
        q->length -= quantum;
        exec_time = quantum;
    } else {
        exec_time = q->length;
        q->length = 0;
    }
    // Lengths and the quantum are never negative, so a slice that leaves time on a task ends at
    // a clock above 0: prev_end is still 0 exactly when this is the task's first slice.
    if (q->prev_end == 0) {
        q->start = task_clock;
        q->waiting = task_clock - q->invoke;
    } else {
        q->waiting += task_clock - q->prev_end;
    }
    // In 64 bits, so that the check itself cannot overflow whatever the clock and the slice hold
    // (a negative length, which only a caller of the module can give, moves the clock back).
    int64_t next_clock = static_cast<int64_t>(task_clock) + exec_time;
    if (next_clock > INT_MAX)
        die("schedsim: the simulated clock overflows (the task lengths add up to more than "
            "2147483647)");
    if (next_clock < INT_MIN)
        die("schedsim: the simulated clock overflows (it goes below -2147483648)");
    task_clock = static_cast<int>(next_clock);
    if (q->length == 0) {
        q->end = task_clock;
        total_wait += q->waiting;
        total_turn_around += q->end - q->invoke;
    } else {
        q->prev_end = task_clock;
    }
    print_task(q, exec_time);
    return exec_time;
}

// v in decimal, as "%d" prints it, at the end of text; returns where it begins. The trace lines are
// most of what a long run prints, and putting them together by hand takes a fraction of the time
// that the formatted print needs (bench/schedsim.sh, every column).
static const char *decimal(int v, char (&text)[12]) {
    char *p = text + sizeof text - 1;
    *p = '\0';
    unsigned magnitude = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0)
        *--p = '-';
    return p;
}

// "%d\t%s: %d\n": the slice's start, the task's name and the slice's length.
void print_task(QueuePtr q, int exec_time) {
    char text[12];
    fputs(decimal(task_clock - exec_time, text), stdout);
    putchar('\t');
    fputs(q->name, stdout);
    fputs(": ", stdout);
    fputs(decimal(exec_time, text), stdout);
    putchar('\n');
}

void report_dead_line_miss(QueuePtr q) {
    printf("%d\t%s: missed\n", task_clock, q->name);
}

void report() {
    if (task_count == 0)
        return;
    printf("%d\tend:\n", task_clock);
    printf("\naverage waiting time = %d\naverage turn around time = %d\n",
           static_cast<int>(total_wait / task_count),
           static_cast<int>(total_turn_around / task_count));
}

void die(const char *err) {
    fflush(stdout);
    fprintf(stderr, "%s\n", err);
    exit(1);
}
