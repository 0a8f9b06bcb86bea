// The scheduling lab's engine: tasks that arrive over time and do I/O, run on a simulated clock
// under a policy that it knows only through the policy's hooks (policies/policy.h).
#pragma once

#include "trace.h"

#include <cstddef>
#include <cstdint>

struct sched_policy;

// One task as the task list gives it.
struct lab_task {
    const char *name;
    int arrival;   // when it arrives, 0 or more
    int length;    // processor time it needs, 0 or more
    int priority;  // what it means is the policy's (a priority number, tickets, ...)
    int io_every;  // after every io_every units of running it does I/O; 0: never
    int io_time;   // units of each I/O
    long line;     // its line in the task list
    int ws;        // several processors: its working set (ws=), 0 when not given
    uint64_t cpus; // several processors: bit K set when it may run on processor K; 0: on all
};

const int MAX_LEVELS = 64;

// The settings of a run. The policies' own settings are read by the options reader and kept here.
struct lab_settings {
    const sched_policy *policy;
    int quantum;            // the slice of the policies that use one
    int levels;             // the number of levels (multi-level policies)
    int quanta[MAX_LEVELS]; // each level's quantum, top level first
    int allot;              // quanta a task may use at one level before it moves down
    int boost;              // every task to the top level at multiples of this; 0: never
    uint64_t seed;          // the seed of the draws (policies that draw)
    int latency;            // cfs: the time that the ready tasks share (--latency)
    int min_slice;          // cfs: the shortest slice (--min-slice)
    int request;            // eevdf: the units a task asks for at a time (--slice)
    int cpus;               // processors: 1, or with --cpus the multiprocessor model (multicpu.h)
    bool per_cpu;           // several processors: one queue each (else one shared queue)
    int peek;               // several processors: work stealing every peek units; 0: never
    int cache;              // several processors: each processor's cache
    int warmup;             // several processors: units a task runs before it is warm
    int warm_rate;          // several processors: units of work a unit of time while warm
    bool arrivals_first;    // at one instant: arrivals and I/O ends before the task put back
    bool explain;           // a "# " line for every decision
};

// One task during a run, as a policy may read it. Tasks are numbered in the order they arrive
// (arrival time, then place in the list): a smaller number wins every tie.
struct run_task {
    const char *name;
    size_t name_length;
    int arrival, length, priority, io_every, io_time;
    int input_pos; // its place in the task list, from 0
    int remaining; // processor time it still needs
    int ran;       // units run since its last I/O began (or since it arrived)
    int io_total;  // units spent in I/O so far
    int joined;    // when it last joined the ready set or went back to it
};

struct lab_run;

// What a policy may read of the run: the tasks, the clock, the settings.
struct run_view {
    const run_task *task;
    int count;
    int64_t now;
    int in_io; // tasks in I/O now
    const lab_settings *settings;
    lab_run *run; // the engine's own state, for say()
};

// --explain: "# TIME: " and the formatted text as one line, when the run explains itself.
void say(const run_view *run, int64_t time, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// --explain: the reason why the task that joins while another runs stops it, or does not, said
// as a "# " line when it joins (after the line of the slice).
void say_when_it_joins(const run_view *run, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Runs tasks[0..count) under s, every line of the trace to out. An empty list gives no line at
// all.
void run_lab(const lab_task *tasks, size_t count, const lab_settings *s, trace_out *out);

// Memory for n things of size bytes, zeroed; the program ends with a message when there is none.
void *lab_alloc(size_t n, size_t size);
// The same for an array that the run fills from end to end, in huge pages when it is large.
void *filled_array(size_t n, size_t size);

// Setup for a model that runs the tasks in arrival order (the engine, the multiprocessor model).
// The task list's positions in arrival order (arrival time, then list position), to free.
int *arrival_order(const lab_task *tasks, int n);
// A copy of a task's name and its length.
struct task_name {
    const char *text;
    size_t length;
};
// Copies the names of tasks[order[0]], ..., tasks[order[n - 1]] into one block, which it returns
// (to free after the run), and gives the k-th copy in name[k].
char *names_in_order(const lab_task *tasks, const int *order, int n, task_name *name);
