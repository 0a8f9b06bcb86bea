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
    if (exec_time > INT_MAX - task_clock)
        die("schedsim: the simulated clock overflows (the task lengths add up to more than "
            "2147483647)");
    task_clock += exec_time;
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

void print_task(QueuePtr q, int exec_time) {
    printf("%d\t%s: %d\n", task_clock - exec_time, q->name, exec_time);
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
