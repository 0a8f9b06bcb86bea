// fifo, first come first served: the ready queue in order of joining; the first runs until it
// finishes or starts I/O. The smallest policy of the lab, and the model of a new one.
#include "notes.h"
#include "policy.h"

#include <cstdlib>

struct fifo_state {
    const run_view *run;
    ready_queue queue;
    int *next; // the queue's links
};

static void *fifo_start(const run_view *run) {
    fifo_state *s = static_cast<fifo_state *>(lab_alloc(1, sizeof(fifo_state)));
    s->run = run;
    s->queue = EMPTY_QUEUE;
    s->next = static_cast<int *>(lab_alloc(run->count, sizeof(int)));
    return s;
}

static void fifo_join(void *p, int t) {
    fifo_state *s = static_cast<fifo_state *>(p);
    queue_push(&s->queue, s->next, t);
}

static int fifo_choose(void *p) {
    fifo_state *s = static_cast<fifo_state *>(p);
    int t = queue_pop(&s->queue, s->next);
    say_first(s->run, &s->queue, t, "runs");
    return t;
}

static void fifo_stop(void *p) {
    fifo_state *s = static_cast<fifo_state *>(p);
    free(s->next);
    free(s);
}

extern const sched_policy fifo_policy = {
    .name = "fifo",
    .rule = "fifo: the task that joined first runs until it finishes or starts I/O.",
    .classic = true,
    .quantum = QUANTUM_UNUSED,
    .preemptive = false,
    .priority = PRIORITY_NUMBER,
    .options = nullptr,
    .multiprocessor = false,
    .start = fifo_start,
    .join = fifo_join,
    .put_back = fifo_join,
    .choose = fifo_choose,
    .limit = nullptr,
    .preempts = nullptr,
    .slice_ended = nullptr,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = fifo_stop,
};
