// The textbook mode of schedsim: tasks that arrive over time and do I/O, and the policies of a
// course's scheduling chapters (fifo, sjf, pri, rr, stcf, mlfq, lottery, stride).
#pragma once

#include <cstddef>
#include <cstdint>

enum textbook_policy { TB_FIFO, TB_SJF, TB_PRI, TB_RR, TB_STCF, TB_MLFQ, TB_LOTTERY, TB_STRIDE };

// One task as the task list gives it.
struct textbook_task {
    const char *name;
    int arrival;  // when it arrives, 0 or more
    int length;   // processor time it needs, 0 or more
    int priority; // smaller runs first under pri; the tickets under lottery and stride (1 or more)
    int io_every; // after every io_every units of running it does I/O; 0: never
    int io_time;  // units of each I/O
};

struct textbook_options {
    textbook_policy policy;
    int quantum;       // rr, lottery and stride (rr: 0 = no limit)
    int levels;        // mlfq: number of levels
    const int *quanta; // mlfq: the quantum of each level, top level first
    int allot;         // mlfq: quanta a task may use at one level before it moves down
    int boost;     // mlfq: every unfinished task to the top level at multiples of this; 0: never
    uint64_t seed; // lottery: the generator's seed
    bool arrivals_first; // at one instant: arrivals and I/O ends before the task put back
    bool explain;        // a "# " line for every decision
};

// Runs tasks[0..count) under o and prints the trace and the report on standard output.
void run_textbook(const textbook_task *tasks, size_t count, const textbook_options *o);
