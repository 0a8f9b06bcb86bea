// A scheduling policy of the lab, as the engine and the programs see it: one registry line that
// says what it is (its name, its rule, what it does with the quantum and the priority field) and
// the hooks through which the engine asks it what to do. Each policy keeps its own state, made by
// its start hook; nothing outside its file reads it.
#pragma once

#include "engine.h"

#include <cstdint>

// What a policy does with the quantum (-q).
enum quantum_use {
    QUANTUM_UNUSED,  // nothing: a task runs until it finishes or starts I/O, or (cfs, eevdf)
                     // for the slice that the policy's own limit gives
    QUANTUM_OR_ZERO, // a slice of at most the quantum; 0: no limit
    QUANTUM_NEEDED,  // a slice of at most the quantum, which must be 1 or more
};

// What the priority field of a task line means to it.
enum priority_use {
    PRIORITY_NUMBER,  // a priority: the smaller number first (or not used)
    PRIORITY_TICKETS, // tickets, 1 or more
    PRIORITY_NICE,    // a nice value, -20 to 19
};

struct sched_policy {
    const char *name; // its -p name
    const char *rule; // what it does, in a few lines of --help
    bool classic;     // it also runs without -a, as the classic run of the whole list at 0
    quantum_use quantum;
    bool preemptive;            // a task that joins may stop the running one
    priority_use priority;      // what a task's priority field is to it
    const char *const *options; // the long options that belong to it alone, null-terminated
    bool multiprocessor;        // it runs on several processors too (--cpus)

    // Makes its state for a run (run stays valid until stop); the hooks get it back as p.
    void *(*start)(const run_view *run);
    // t arrives or comes back from I/O / t's slice has ended and t needs more time.
    void (*join)(void *p, int t);
    void (*put_back)(void *p, int t);
    // Takes the task to run next off the ready set (which is not empty).
    int (*choose)(void *p);
    // The longest slice t may run now; 0: no limit. Null: no limit.
    int64_t (*limit)(void *p, int t);
    // Whether t joining now stops the running task, which has running_left units left. Null:
    // never. It may say why with say_when_it_joins.
    bool (*preempts)(void *p, int t, int running, int64_t running_left);
    // After each slice of t, which ran ran units. Null: nothing.
    void (*slice_ended)(void *p, int t, int ran);
    // A timed event of its own (a boost, say): when the next falls due, -1 for none; and the
    // event itself, for every instant due up to upto at once (while the processor idled, several
    // instants may have passed). Null: none.
    int64_t (*next_timer)(void *p);
    void (*timer)(void *p, int64_t upto);
    // Frees its state.
    void (*stop)(void *p);
};

// The registry: one line a policy, in the order that --help lists them.
extern const sched_policy *const policies[];
extern const int policy_count;

// The policy of that name, or null.
const sched_policy *find_policy(const char *name);
