// sjf, shortest job first: the ready task with the shortest remaining length runs until it
// finishes or starts I/O.
#include "notes.h"
#include "policy.h"

#include <cstdlib>

// Ready tasks wait in a heap keyed on the length they have left, and the smallest is popped and
// explained against the next one. Nothing interrupts the running task, so a shorter one that joins
// waits for the next choice.
struct sjf_state {
    const run_view *run;
    ready_heap heap; // by remaining length, then task number
};

static void *sjf_start(const run_view *run) {
    sjf_state *s = static_cast<sjf_state *>(lab_alloc(1, sizeof(sjf_state)));
    s->run = run;
    ready_heap_init(&s->heap, run->count);
    return s;
}

static void sjf_join(void *p, int t) {
    sjf_state *s = static_cast<sjf_state *>(p);
    // The key is a copy of remaining taken at the push, so a task that ran 3 of 10 units before
    // its I/O rejoins with 7. Equal lengths go by the smaller task number.
    ready_heap_push(&s->heap, s->run->task[t].remaining, static_cast<uint64_t>(t), t);
}

static int sjf_choose(void *p) {
    sjf_state *s = static_cast<sjf_state *>(p);
    int t = ready_heap_pop(&s->heap);
    say_smallest(s->run, &s->heap, t, "shortest remaining length", s->run->task[t].remaining);
    return t;
}

static void sjf_stop(void *p) {
    sjf_state *s = static_cast<sjf_state *>(p);
    // The heap's storage goes first, since the heap itself lives inside s.
    ready_heap_free(&s->heap);
    free(s);
}

// extern is needed: a const at namespace scope is otherwise local to its file, and the registry
// could not link to it.
extern const sched_policy sjf_policy = {
    .name = "sjf",
    .rule = "sjf: the shortest remaining length runs until it finishes or starts I/O.",
    .classic = true,
    .quantum = QUANTUM_UNUSED,
    .preemptive = false,
    .priority = PRIORITY_NUMBER,
    .options = nullptr,
    .multiprocessor = false,
    .start = sjf_start,
    .join = sjf_join,
    .put_back = sjf_join,
    .choose = sjf_choose,
    .limit = nullptr,
    .preempts = nullptr,
    .slice_ended = nullptr,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = sjf_stop,
};
