// stcf, shortest time to completion first: the ready task with the shortest remaining time runs;
// a task that joins with less time left than the running task has stops it at once (on a tie the
// running task keeps the processor).
#include "notes.h"
#include "policy.h"

#include <cstdlib>

struct stcf_state {
    const run_view *run;
    ready_heap heap; // by remaining time, then task number
};

static void *stcf_start(const run_view *run) {
    stcf_state *s = static_cast<stcf_state *>(lab_alloc(1, sizeof(stcf_state)));
    s->run = run;
    ready_heap_init(&s->heap, run->count);
    return s;
}

static void stcf_join(void *p, int t) {
    stcf_state *s = static_cast<stcf_state *>(p);
    ready_heap_push(&s->heap, s->run->task[t].remaining, static_cast<uint64_t>(t), t);
}

static int stcf_choose(void *p) {
    stcf_state *s = static_cast<stcf_state *>(p);
    int t = ready_heap_pop(&s->heap);
    say_smallest(s->run, &s->heap, t, "shortest remaining time", s->run->task[t].remaining);
    return t;
}

static bool stcf_preempts(void *p, int t, int running, int64_t running_left) {
    const run_view *run = static_cast<stcf_state *>(p)->run;
    const run_task *k = &run->task[t], *r = &run->task[running];
    if (k->remaining >= running_left) {
        say_when_it_joins(run,
                          "%s keeps running: %s joins with remaining time %d, not shorter "
                          "than %lld of %s",
                          r->name, k->name, k->remaining, static_cast<long long>(running_left),
                          r->name);
        return false;
    }
    say_when_it_joins(run, "%s preempts %s: shorter remaining time (%d < %lld of %s)", k->name,
                      r->name, k->remaining, static_cast<long long>(running_left), r->name);
    return true;
}

static void stcf_stop(void *p) {
    stcf_state *s = static_cast<stcf_state *>(p);
    ready_heap_free(&s->heap);
    free(s);
}

extern const sched_policy stcf_policy = {
    .name = "stcf",
    .rule = "stcf: the shortest remaining time runs, chosen again whenever a task joins; the\n"
            "running task keeps the processor on a tie.",
    .classic = false,
    .quantum = QUANTUM_UNUSED,
    .preemptive = true,
    .priority = PRIORITY_NUMBER,
    .options = nullptr,
    .multiprocessor = false,
    .start = stcf_start,
    .join = stcf_join,
    .put_back = stcf_join,
    .choose = stcf_choose,
    .limit = nullptr,
    .preempts = stcf_preempts,
    .slice_ended = nullptr,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = stcf_stop,
};
