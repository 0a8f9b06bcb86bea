// stride: stride = 10000 / tickets (the priority field), pass from 0; the smallest pass runs a
// slice of at most the quantum, then its pass grows by its stride (the whole stride, even after a
// shorter slice). A task that joins takes the larger of its pass and the smallest pass among the
// tasks waiting then (0 if none), so that time away earns it no credit.
#include "notes.h"
#include "policy.h"

#include <cstdlib>

struct stride_state {
    const run_view *run;
    ready_heap heap; // by pass, then task number
    int64_t *pass;   // each task's
};

static void *stride_start(const run_view *run) {
    stride_state *s = static_cast<stride_state *>(lab_alloc(1, sizeof(stride_state)));
    s->run = run;
    ready_heap_init(&s->heap, run->count);
    s->pass = static_cast<int64_t *>(lab_alloc(run->count, sizeof(int64_t)));
    return s;
}

static int64_t stride_of(const run_task *k) {
    return 10000 / (k->priority > 0 ? k->priority : 1);
}

static void stride_join(void *p, int t) {
    stride_state *s = static_cast<stride_state *>(p);
    const heap_entry *top = ready_heap_top(&s->heap);
    int64_t smallest = top != nullptr ? top->key : 0;
    if (s->pass[t] < smallest) {
        say(s->run, s->run->now, "%s joins with pass %lld, the smallest waiting (its own was %lld)",
            s->run->task[t].name, static_cast<long long>(smallest),
            static_cast<long long>(s->pass[t]));
        s->pass[t] = smallest;
    }
    ready_heap_push(&s->heap, s->pass[t], static_cast<uint64_t>(t), t);
}

static void stride_put_back(void *p, int t) {
    stride_state *s = static_cast<stride_state *>(p);
    ready_heap_push(&s->heap, s->pass[t], static_cast<uint64_t>(t), t);
}

static int stride_choose(void *p) {
    stride_state *s = static_cast<stride_state *>(p);
    int t = ready_heap_pop(&s->heap);
    say_smallest(s->run, &s->heap, t, "smallest pass", s->pass[t]);
    return t;
}

static int64_t stride_limit(void *p, int) {
    return static_cast<stride_state *>(p)->run->settings->quantum;
}

static void stride_slice_ended(void *p, int t, int) {
    stride_state *s = static_cast<stride_state *>(p);
    s->pass[t] += stride_of(&s->run->task[t]);
}

static void stride_stop(void *p) {
    stride_state *s = static_cast<stride_state *>(p);
    ready_heap_free(&s->heap);
    free(s->pass);
    free(s);
}

extern const sched_policy stride_policy = {
    .name = "stride",
    .rule = "stride: stride = 10000 / tickets (the priority field, 1 or more), pass from 0; the\n"
            "smallest pass runs a slice of at most the quantum, then its pass grows by its\n"
            "stride; a task that joins takes the larger of its pass and the smallest pass of the\n"
            "waiting tasks.",
    .classic = false,
    .quantum = QUANTUM_NEEDED,
    .preemptive = false,
    .priority = PRIORITY_TICKETS,
    .options = nullptr,
    .multiprocessor = false,
    .start = stride_start,
    .join = stride_join,
    .put_back = stride_put_back,
    .choose = stride_choose,
    .limit = stride_limit,
    .preempts = nullptr,
    .slice_ended = stride_slice_ended,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = stride_stop,
};
