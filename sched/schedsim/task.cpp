// Task accounting: the simulated clock, one slice of a task at a time, and the final report.
#include "schedsim.h"

#include "trace.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The trace goes through the lab's trace writer, in large blocks (bench/schedsim.sh).
static trace_out *trace = nullptr;

void start_trace(trace_out *out) {
    trace = out;
}

// The writer of the trace; until one is given, standard output line by line.
static trace_out *writer() {
    static trace_out standard_output;
    if (trace == nullptr) {
        trace_open(&standard_output, 1);
        standard_output.eager = true;
        trace = &standard_output;
    }
    return trace;
}

// "%d\t%s: %d\n": the slice's start, the task's name and the slice's length.
void print_task(QueuePtr q, int exec_time) {
    trace_slice(writer(), task_clock - exec_time, q->name, exec_time);
}

// No policy calls it: kept because the module's interface names it.
void report_dead_line_miss(QueuePtr q) {
    char digits[24];
    trace_out *trace = writer();
    trace_text(trace, digits, trace_digits(digits, task_clock));
    trace_text(trace, "\t", 1);
    trace_text(trace, q->name, strlen(q->name));
    trace_text(trace, ": missed\n", 9);
}

void report() {
    if (task_count == 0)
        return;
    trace_out *trace = writer();
    trace_line l = {};
    l.kind = TRACE_END;
    l.time = task_clock;
    trace_write(trace, &l);
    l.kind = TRACE_BLANK;
    trace_write(trace, &l);
    l.kind = TRACE_AVERAGE_WAIT;
    l.value = static_cast<int>(total_wait / task_count);
    trace_write(trace, &l);
    l.kind = TRACE_AVERAGE_TURNAROUND;
    l.value = static_cast<int>(total_turn_around / task_count);
    trace_write(trace, &l);
}

void die(const char *err) {
    if (trace != nullptr)
        trace_flush(trace);
    fflush(stdout);
    fprintf(stderr, "%s\n", err);
    exit(1);
}
