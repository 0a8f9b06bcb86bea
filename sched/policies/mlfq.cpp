// mlfq, the multi-level feedback queue: one queue per level, level 0 the top; new tasks join the
// top. The head of the highest non-empty level runs for at most the rest of its quantum. A
// used-up quantum costs one allotment; at zero the task moves down a level (the bottom keeps it)
// with a fresh allotment; either way it gets a fresh quantum and goes to the tail. A task stopped
// by a task joining a higher level (or by a boost) goes back to the head of its level with the
// rest of its quantum. A task leaving for I/O keeps what it has left and rejoins its level's tail.
//
// The boost, every --boost units: every task goes to the top level with a fresh quantum and
// allotment. Behind the tasks already at the top come the bottom level's tasks, then the next
// level up's, and so on (the order of the textbook's own simulator). The queues are joined at once;
// each task's own level, quantum and allotment are renewed when it is next taken off a queue or
// comes back from I/O (its epoch, the boosts it has seen, tells that it is due), so that a boost
// costs a step per level, not per task.
#include "policy.h"
#include "ready_queue.h"

#include <cstdlib>

struct mlfq_task {
    int level; // 0 the top
    int quantum_left;
    int allot_left; // quanta it may still use at its level
    unsigned epoch; // the boosts that had happened when its level was last set
};

struct mlfq_state {
    const run_view *run;
    const lab_settings *o;
    ready_queue *levels; // one queue per level, level 0 the top
    int *next;           // the queues' links
    uint64_t level_bits; // bit L set when level L's queue holds a task
    mlfq_task *task;
    unsigned epoch;     // boosts so far
    bool back_at_head;  // the task put back goes to the head of its level
    int64_t next_boost; // -1: no boosts
};

static void to_top(mlfq_state *s, mlfq_task *k) {
    k->level = 0;
    k->quantum_left = s->o->quanta[0];
    k->allot_left = s->o->allot;
    k->epoch = s->epoch;
}

static void *mlfq_start(const run_view *run) {
    mlfq_state *s = static_cast<mlfq_state *>(lab_alloc(1, sizeof(mlfq_state)));
    s->run = run;
    s->o = run->settings;
    s->levels = static_cast<ready_queue *>(lab_alloc(s->o->levels, sizeof(ready_queue)));
    for (int i = 0; i < s->o->levels; ++i)
        s->levels[i] = EMPTY_QUEUE;
    s->next = static_cast<int *>(lab_alloc(run->count, sizeof(int)));
    s->task = static_cast<mlfq_task *>(lab_alloc(run->count, sizeof(mlfq_task)));
    for (int t = 0; t < run->count; ++t)
        to_top(s, &s->task[t]);
    s->next_boost = s->o->boost > 0 ? s->o->boost : -1;
    return s;
}

static void push(mlfq_state *s, int t, bool at_head) {
    int level = s->task[t].level;
    if (at_head)
        queue_push_front(&s->levels[level], s->next, t);
    else
        queue_push(&s->levels[level], s->next, t);
    s->level_bits |= uint64_t{1} << level;
}

static void mlfq_join(void *p, int t) {
    mlfq_state *s = static_cast<mlfq_state *>(p);
    if (s->task[t].epoch != s->epoch) // boosted while it was in I/O
        to_top(s, &s->task[t]);
    push(s, t, false);
}

static void mlfq_put_back(void *p, int t) {
    mlfq_state *s = static_cast<mlfq_state *>(p);
    push(s, t, s->back_at_head);
}

static int mlfq_choose(void *p) {
    mlfq_state *s = static_cast<mlfq_state *>(p);
    int level = __builtin_ctzll(s->level_bits); // the highest level that holds a task
    int t = queue_pop(&s->levels[level], s->next);
    if (queue_empty(&s->levels[level]))
        s->level_bits &= ~(uint64_t{1} << level);
    mlfq_task *k = &s->task[t];
    if (k->epoch != s->epoch)
        to_top(s, k);
    say(s->run, s->run->now,
        "%s runs: first in level %d, the highest with a ready task (%d of its quantum left)",
        s->run->task[t].name, level, k->quantum_left);
    return t;
}

static int64_t mlfq_limit(void *p, int t) {
    return static_cast<mlfq_state *>(p)->task[t].quantum_left;
}

static bool mlfq_preempts(void *p, int t, int running, int64_t) {
    mlfq_state *s = static_cast<mlfq_state *>(p);
    const mlfq_task *k = &s->task[t];
    int level = k->epoch != s->epoch ? 0 : k->level;
    int running_level = s->task[running].level;
    if (level >= running_level) {
        say_when_it_joins(s->run, "%s keeps running: %s joins level %d, not above level %d",
                          s->run->task[running].name, s->run->task[t].name, level, running_level);
        return false;
    }
    say_when_it_joins(s->run, "%s preempts %s: it joins level %d, above level %d",
                      s->run->task[t].name, s->run->task[running].name, level, running_level);
    return true;
}

static void mlfq_slice_ended(void *p, int t, int ran) {
    mlfq_state *s = static_cast<mlfq_state *>(p);
    mlfq_task *k = &s->task[t];
    if (s->run->task[t].remaining == 0)
        return;
    k->quantum_left -= ran;
    s->back_at_head = k->quantum_left > 0;
    if (k->quantum_left > 0)
        return;
    if (--k->allot_left == 0) {
        k->allot_left = s->o->allot;
        if (k->level + 1 < s->o->levels) { // the bottom level keeps it
            ++k->level;
            say(s->run, s->run->now, "%s moves down to level %d: allotment used",
                s->run->task[t].name, k->level);
        }
    }
    k->quantum_left = s->o->quanta[k->level];
}

static int64_t mlfq_next_timer(void *p) {
    return static_cast<mlfq_state *>(p)->next_boost;
}

// The boosts due up to upto. While the processor idled (upto is past now) every queue is empty:
// only tasks in I/O feel the boosts, when they come back, and one boost does for all of them.
static void mlfq_boost(void *p, int64_t upto) {
    mlfq_state *s = static_cast<mlfq_state *>(p);
    int64_t last = upto / s->o->boost * s->o->boost;
    s->next_boost = last + s->o->boost;
    if (upto > s->run->now && s->run->in_io == 0)
        return;
    ready_queue *top = &s->levels[0];
    for (int level = s->o->levels - 1; level >= 1; --level) // the bottom level's tasks first
        queue_append(top, s->next, &s->levels[level]);
    s->level_bits = queue_empty(top) ? 0 : 1;
    ++s->epoch;
    say(s->run, last, "boost: all tasks to level 0");
}

static void mlfq_stop(void *p) {
    mlfq_state *s = static_cast<mlfq_state *>(p);
    free(s->levels);
    free(s->next);
    free(s->task);
    free(s);
}

static const char *const mlfq_options[] = {"levels", "quanta", "allot", "boost", nullptr};

extern const sched_policy mlfq_policy = {
    .name = "mlfq",
    .rule =
        "mlfq: level 0 is the top; new tasks join it; the head of the highest non-empty level\n"
        "runs; a task joining a higher level stops the running one at once (it keeps its place\n"
        "and the rest of its quantum); a used-up quantum costs one allotment, at zero the task\n"
        "moves down a level with a fresh allotment; either way a fresh quantum at the tail. A\n"
        "task leaving for I/O keeps what it has left and rejoins its level's tail. A boost at\n"
        "every multiple of S (it ends a running slice there) moves every task to the top level\n"
        "with a fresh quantum and allotment: behind the tasks at the top, the bottom level's\n"
        "first, then the next level up's, and so on; tasks in I/O rejoin at the top.",
    .classic = false,
    .quantum = QUANTUM_NEEDED,
    .preemptive = true,
    .priority = PRIORITY_NUMBER,
    .options = mlfq_options,
    .multiprocessor = false,
    .start = mlfq_start,
    .join = mlfq_join,
    .put_back = mlfq_put_back,
    .choose = mlfq_choose,
    .limit = mlfq_limit,
    .preempts = mlfq_preempts,
    .slice_ended = mlfq_slice_ended,
    .next_timer = mlfq_next_timer,
    .timer = mlfq_boost,
    .stop = mlfq_stop,
};
