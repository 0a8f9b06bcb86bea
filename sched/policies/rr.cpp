// rr, round robin: the ready queue in order of joining, each turn a slice of at most the quantum
// (0: no limit); a task whose slice ran out goes to the back.
#include "notes.h"
#include "policy.h"

#include <cstdio>
#include <cstdlib>

struct rr_state {
    const run_view *run;
    ready_queue queue;
    int *next; // the queue's links
};

static void *rr_start(const run_view *run) {
    rr_state *s = static_cast<rr_state *>(lab_alloc(1, sizeof(rr_state)));
    s->run = run;
    s->queue = EMPTY_QUEUE;
    s->next = static_cast<int *>(lab_alloc(run->count, sizeof(int)));
    return s;
}

static void rr_join(void *p, int t) {
    rr_state *s = static_cast<rr_state *>(p);
    queue_push(&s->queue, s->next, t);
}

static int rr_choose(void *p) {
    rr_state *s = static_cast<rr_state *>(p);
    int t = queue_pop(&s->queue, s->next);
    int quantum = s->run->settings->quantum;
    char runs[64] = "runs";
    if (quantum > 0)
        snprintf(runs, sizeof runs, "runs for at most %d", quantum);
    say_first(s->run, &s->queue, t, runs);
    return t;
}

static int64_t rr_limit(void *p, int) {
    return static_cast<rr_state *>(p)->run->settings->quantum;
}

static void rr_stop(void *p) {
    rr_state *s = static_cast<rr_state *>(p);
    free(s->next);
    free(s);
}

extern const sched_policy rr_policy = {
    .name = "rr",
    .rule = "rr: slices of at most the quantum, in order of joining; a task back from I/O starts\n"
            "a fresh slice.",
    .classic = true,
    .quantum = QUANTUM_OR_ZERO,
    .preemptive = false,
    .priority = PRIORITY_NUMBER,
    .options = nullptr,
    .multiprocessor = true,
    .start = rr_start,
    .join = rr_join,
    .put_back = rr_join,
    .choose = rr_choose,
    .limit = rr_limit,
    .preempts = nullptr,
    .slice_ended = nullptr,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = rr_stop,
};
