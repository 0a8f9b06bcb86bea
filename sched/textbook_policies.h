// The ready sets of schedsim's textbook mode, one per policy: how a task joins the set, how it
// goes back after a slice, and which task the policy takes to run next. The engine
// (textbook.cpp) moves the clock, runs the slices and calls these through a policy's table
// (textbook_policies.cpp).
#pragma once

#include "textbook.h"

#include <cstddef>
#include <cstdint>

// One task during a run. The engine numbers the tasks in the order they arrive (arrival time,
// then input position), so that a smaller number is the winner of every tie.
struct tb_task {
    const char *name;
    int arrival, length, priority, io_every, io_time;
    int input_pos; // its place in the task list, from 0
    int remaining; // processor time it still needs
    int ran;       // units run since its last I/O began (or since it arrived)
    int io_total;  // units spent in I/O so far
    int joined;    // when it last joined the ready set or went back to it
    int next;      // the next task in its queue (fifo, rr, mlfq); -1 for the last
    int level;     // mlfq: its level, 0 the top
    int quantum_left;
    int allot_left; // mlfq: quanta it may still use at its level
    unsigned epoch; // mlfq: the boosts that had happened when its level was last set
    int stride;     // stride: 10000 / tickets
    int64_t pass;   // stride
};

struct tb_queue {
    int head, tail; // -1 when empty
};

// A binary heap of tasks, smallest key first, the smaller tie breaker on equal keys.
struct tb_entry {
    int64_t key;
    uint64_t tie;
    int task;
};
struct tb_heap {
    tb_entry *entry; // entry[0] is the smallest
    int size;
};

// Text that the engine writes out: a trace, and the lines of the tasks that join during a slice,
// which come after that slice's line.
struct tb_text {
    char *data;
    size_t used, room;
};

struct tb_policy;

// One run: the tasks, the clock, the events to come, the ready set and the trace.
struct tb_run {
    const textbook_options *o;
    const tb_policy *policy;
    tb_task *task; // in arrival order
    int count;
    int64_t now;
    int ready;               // tasks in the ready set
    int next_arrival;        // the next task to arrive
    tb_heap io;              // tasks in I/O: by the end of their I/O, then by start order
    uint64_t io_started;     // I/Os started so far: their start order
    int64_t next_boost;      // mlfq: the next boost instant (when the boost is on)
    int preemptor;           // the task whose joining has just ended a slice; -1 when none
    char preempt_note[2200]; // --explain: why it did (the names may be 1023 bytes each)
    // The ready set: each policy keeps it in one of these.
    tb_queue queue;      // fifo, rr: the order of joining
    tb_heap heap;        // sjf, pri, stcf, stride: smallest key first, then task number
    tb_queue *levels;    // mlfq: one queue per level, level 0 the top
    uint64_t level_bits; // mlfq: bit L set when level L's queue holds a task
    unsigned epoch;      // mlfq: boosts so far
    bool back_at_head;   // mlfq: the task put back goes to the head of its level
    int64_t *fenwick;    // lottery: tickets of the ready tasks, by input position
    int *by_input;       // lottery: task number of each input position
    int64_t tickets;     // lottery: the tickets of all ready tasks
    uint64_t draws;      // lottery: the generator's state
    // The trace.
    tb_text out, pending;
    tb_text *sink; // out, or pending during a slice
    // The figures.
    int64_t total_wait, total_turnaround;
};

// What a policy does; null members do nothing (or, for limit, set no limit).
struct tb_policy {
    void (*setup)(tb_run *r);           // makes the ready set
    void (*join)(tb_run *r, int t);     // t arrives, or comes back from I/O
    void (*put_back)(tb_run *r, int t); // t's slice has ended and t needs more time
    int (*choose)(tb_run *r);           // takes the task to run next off the ready set
    int64_t (*limit)(tb_run *r, int t); // the longest slice t may run now; 0: no limit
    // Whether t joining now stops the running task, which has running_left units left. When it
    // does and --explain is on, it writes the reason into r->preempt_note.
    bool (*preempts)(tb_run *r, int t, int running, int64_t running_left);
    void (*slice_ended)(tb_run *r, int t, int ran); // after each slice of t
    void (*boost)(tb_run *r, int64_t when);         // mlfq: every task to the top level
};

const tb_policy *tb_policy_of(textbook_policy p);

// Puts a task on a heap (which has room for it) / takes the smallest off and returns its task.
void tb_heap_push(tb_heap *h, int64_t key, uint64_t tie, int task);
int tb_heap_pop(tb_heap *h);

// Memory for n things of size bytes, zeroed; the run ends with a message when there is none.
void *tb_alloc(size_t n, size_t size);
// --explain: "# TIME: " and the formatted text as one line of the trace.
void tb_say(tb_run *r, int64_t time, const char *format, ...) __attribute__((format(printf, 3, 4)));
