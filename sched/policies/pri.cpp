// pri, priority: the ready task with the smallest priority number runs until it finishes or
// starts I/O.
#include "notes.h"
#include "policy.h"

#include <cstdlib>

// Ready tasks wait in a heap keyed on priority number; joining pushes, choosing pops the smallest
// and explains it against the new top. The hooks for a slice limit and for preemption are null, so
// a running task is not cut short. The start hook allocates the state and the stop hook frees it.
struct pri_state {
    const run_view *run;
    ready_heap heap; // by priority number, then task number
};

static void *pri_start(const run_view *run) {
    pri_state *s = static_cast<pri_state *>(lab_alloc(1, sizeof(pri_state)));
    s->run = run;
    ready_heap_init(&s->heap, run->count);
    return s;
}

static void pri_join(void *p, int t) {
    pri_state *s = static_cast<pri_state *>(p);
    // The task number breaks ties: of tasks 2 and 5, both with priority 1, task 2 comes out first.
    ready_heap_push(&s->heap, s->run->task[t].priority, static_cast<uint64_t>(t), t);
}

static int pri_choose(void *p) {
    pri_state *s = static_cast<pri_state *>(p);
    // Popped before the note, or the heap's top would be t itself instead of the runner-up.
    int t = ready_heap_pop(&s->heap);
    say_smallest(s->run, &s->heap, t, "smallest priority number", s->run->task[t].priority);
    return t;
}

static void pri_stop(void *p) {
    pri_state *s = static_cast<pri_state *>(p);
    ready_heap_free(&s->heap);
    free(s);
}

extern const sched_policy pri_policy = {
    .name = "pri",
    .rule = "pri: the smallest priority number runs until it finishes or starts I/O.",
    .classic = true,
    .quantum = QUANTUM_UNUSED,
    .preemptive = false,
    .priority = PRIORITY_NUMBER,
    .options = nullptr,
    .multiprocessor = false,
    .start = pri_start,
    .join = pri_join,
    .put_back = pri_join,
    .choose = pri_choose,
    .limit = nullptr,
    .preempts = nullptr,
    .slice_ended = nullptr,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = pri_stop,
};
