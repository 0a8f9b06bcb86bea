// The eight policies of schedsim's textbook mode, each as the ready set it keeps: how a task
// joins it, goes back to it after a slice, and which task the policy takes next. Every tie goes
// to the task that arrived first, then to the one earlier in the list: the smaller task number.
// A policy's table is at the end of its section; the engine that calls them is textbook.cpp.
#include "textbook_policies.h"

#include <cinttypes>
#include <cstdio>

// The two shapes of ready set that several policies share

// A queue in order of joining, linked through the tasks' next fields.
static void queue_push(tb_run *r, tb_queue *q, int t) {
    r->task[t].next = -1;
    if (q->head < 0)
        q->head = t;
    else
        r->task[q->tail].next = t;
    q->tail = t;
}

static void queue_push_front(tb_run *r, tb_queue *q, int t) {
    r->task[t].next = q->head;
    q->head = t;
    if (q->tail < 0)
        q->tail = t;
}

static int queue_pop(tb_run *r, tb_queue *q) {
    int t = q->head;
    q->head = r->task[t].next;
    if (q->head < 0)
        q->tail = -1;
    return t;
}

static bool before(tb_entry a, tb_entry b) {
    return a.key < b.key || (a.key == b.key && a.tie < b.tie);
}

void tb_heap_push(tb_heap *h, int64_t key, uint64_t tie, int task) {
    tb_entry e = {key, tie, task};
    int i = h->size++;
    while (i > 0 && before(e, h->entry[(i - 1) / 2])) {
        h->entry[i] = h->entry[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    h->entry[i] = e;
}

int tb_heap_pop(tb_heap *h) {
    int top = h->entry[0].task;
    tb_entry last = h->entry[--h->size];
    int i = 0, n = h->size;
    for (;;) {
        int child = 2 * i + 1;
        if (child >= n)
            break;
        if (child + 1 < n && before(h->entry[child + 1], h->entry[child]))
            ++child;
        if (!before(h->entry[child], last))
            break;
        h->entry[i] = h->entry[child];
        i = child;
    }
    if (n > 0)
        h->entry[i] = last;
    return top;
}

// The heap policies' ready set: the smaller task number wins a tie.
static void heap_push(tb_run *r, int64_t key, int t) {
    tb_heap_push(&r->heap, key, static_cast<uint64_t>(t), t);
}

static int heap_pop(tb_run *r) {
    return tb_heap_pop(&r->heap);
}

static void heap_setup(tb_run *r) {
    r->heap.entry = static_cast<tb_entry *>(tb_alloc(r->count, sizeof(tb_entry)));
}

// --explain for the heap policies, after t has been taken off: t's key against the next best.
static void say_smallest(tb_run *r, int t, const char *rule, int64_t key) {
    if (!r->o->explain)
        return;
    const tb_task *k = &r->task[t];
    if (r->heap.size == 0) {
        tb_say(r, r->now, "%s runs: the only ready task", k->name);
        return;
    }
    const tb_task *other = &r->task[r->heap.entry[0].task];
    int64_t other_key = r->heap.entry[0].key;
    if (key < other_key)
        tb_say(r, r->now, "%s runs: %s (%" PRId64 " < %" PRId64 " of %s)", k->name, rule, key,
               other_key, other->name);
    else if (k->arrival < other->arrival)
        tb_say(r, r->now, "%s runs: %s (%" PRId64 " = %" PRId64 " of %s; arrived at %d < %d)",
               k->name, rule, key, other_key, other->name, k->arrival, other->arrival);
    else
        tb_say(r, r->now, "%s runs: %s (%" PRId64 " = %" PRId64 " of %s; earlier in the list)",
               k->name, rule, key, other_key, other->name);
}

// --explain for the queue policies, after t has been taken off q.
static void say_first(tb_run *r, const tb_queue *q, int t, const char *runs) {
    if (!r->o->explain)
        return;
    const tb_task *k = &r->task[t];
    if (q->head < 0)
        tb_say(r, r->now, "%s %s: the only ready task", k->name, runs);
    else
        tb_say(r, r->now, "%s %s: first in the ready queue (queued at %d; next %s, queued at %d)",
               k->name, runs, k->joined, r->task[q->head].name, r->task[q->head].joined);
}

// fifo: the ready queue in order of joining; the first runs until it finishes or starts I/O.

static void fifo_join(tb_run *r, int t) {
    queue_push(r, &r->queue, t);
}

static int fifo_choose(tb_run *r) {
    int t = queue_pop(r, &r->queue);
    say_first(r, &r->queue, t, "runs");
    return t;
}

static const tb_policy fifo_policy = {nullptr, fifo_join, fifo_join, fifo_choose,
                                      nullptr, nullptr,   nullptr,   nullptr};

// rr: the same queue, each turn a slice of at most the quantum (0: no limit); a task whose slice
// ran out goes to the back.

static int rr_choose(tb_run *r) {
    int t = queue_pop(r, &r->queue);
    if (r->o->explain && r->o->quantum > 0) {
        char runs[64];
        snprintf(runs, sizeof runs, "runs for at most %d", r->o->quantum);
        say_first(r, &r->queue, t, runs);
    } else {
        say_first(r, &r->queue, t, "runs");
    }
    return t;
}

static int64_t quantum_limit(tb_run *r, int) {
    return r->o->quantum;
}

static const tb_policy rr_policy = {nullptr,       fifo_join, fifo_join, rr_choose,
                                    quantum_limit, nullptr,   nullptr,   nullptr};

// sjf: the shortest remaining length runs until it finishes or starts I/O.

static void sjf_join(tb_run *r, int t) {
    heap_push(r, r->task[t].remaining, t);
}

static int sjf_choose(tb_run *r) {
    int t = heap_pop(r);
    say_smallest(r, t, "shortest remaining length", r->task[t].remaining);
    return t;
}

static const tb_policy sjf_policy = {heap_setup, sjf_join, sjf_join, sjf_choose,
                                     nullptr,    nullptr,  nullptr,  nullptr};

// pri: the smallest priority number runs until it finishes or starts I/O.

static void pri_join(tb_run *r, int t) {
    heap_push(r, r->task[t].priority, t);
}

static int pri_choose(tb_run *r) {
    int t = heap_pop(r);
    say_smallest(r, t, "smallest priority number", r->task[t].priority);
    return t;
}

static const tb_policy pri_policy = {heap_setup, pri_join, pri_join, pri_choose,
                                     nullptr,    nullptr,  nullptr,  nullptr};

// stcf: the shortest remaining time runs; a task that joins with less time left than the running
// task has stops it at once (on a tie the running task keeps the processor).

static int stcf_choose(tb_run *r) {
    int t = heap_pop(r);
    say_smallest(r, t, "shortest remaining time", r->task[t].remaining);
    return t;
}

static bool stcf_preempts(tb_run *r, int t, int running, int64_t running_left) {
    const tb_task *k = &r->task[t];
    if (k->remaining >= running_left)
        return false;
    if (r->o->explain)
        snprintf(r->preempt_note, sizeof r->preempt_note,
                 "%s preempts %s: shorter remaining time (%d < %" PRId64 " of %s)", k->name,
                 r->task[running].name, k->remaining, running_left, r->task[running].name);
    return true;
}

static const tb_policy stcf_policy = {heap_setup, sjf_join,      sjf_join, stcf_choose,
                                      nullptr,    stcf_preempts, nullptr,  nullptr};

// mlfq: one queue per level, level 0 the top; the head of the highest non-empty level runs for
// at most the rest of its quantum. A used-up quantum costs one allotment; at zero the task moves
// down a level (the bottom keeps it) with a fresh allotment; either way it gets a fresh quantum
// and goes to the tail. A task stopped by a task joining a higher level (or by a boost) goes
// back to the head of its level with the rest of its quantum. A boost moves every task to the
// top: the queues are joined in level order at once, and each task's own level, quantum and
// allotment are renewed when it is next taken off a queue or comes back from I/O (its epoch, the
// boosts it has seen, tells that it is due).

static void mlfq_to_top(tb_run *r, tb_task *k) {
    k->level = 0;
    k->quantum_left = r->o->quanta[0];
    k->allot_left = r->o->allot;
    k->epoch = r->epoch;
}

static void mlfq_setup(tb_run *r) {
    r->levels = static_cast<tb_queue *>(tb_alloc(r->o->levels, sizeof(tb_queue)));
    for (int i = 0; i < r->o->levels; ++i)
        r->levels[i] = {-1, -1};
    for (int t = 0; t < r->count; ++t)
        mlfq_to_top(r, &r->task[t]);
}

static void mlfq_push(tb_run *r, int t, bool at_head) {
    int level = r->task[t].level;
    if (at_head)
        queue_push_front(r, &r->levels[level], t);
    else
        queue_push(r, &r->levels[level], t);
    r->level_bits |= uint64_t{1} << level;
}

static void mlfq_join(tb_run *r, int t) {
    if (r->task[t].epoch != r->epoch) // boosted while it was in I/O
        mlfq_to_top(r, &r->task[t]);
    mlfq_push(r, t, false);
}

static void mlfq_put_back(tb_run *r, int t) {
    mlfq_push(r, t, r->back_at_head);
}

static int mlfq_choose(tb_run *r) {
    int level = __builtin_ctzll(r->level_bits); // the highest level that holds a task
    int t = queue_pop(r, &r->levels[level]);
    if (r->levels[level].head < 0)
        r->level_bits &= ~(uint64_t{1} << level);
    tb_task *k = &r->task[t];
    if (k->epoch != r->epoch)
        mlfq_to_top(r, k);
    if (r->o->explain)
        tb_say(r, r->now,
               "%s runs: first in level %d, the highest with a ready task (%d of its "
               "quantum left)",
               k->name, level, k->quantum_left);
    return t;
}

static int64_t mlfq_limit(tb_run *r, int t) {
    return r->task[t].quantum_left;
}

static bool mlfq_preempts(tb_run *r, int t, int running, int64_t) {
    const tb_task *k = &r->task[t];
    int level = k->epoch != r->epoch ? 0 : k->level;
    if (level >= r->task[running].level)
        return false;
    if (r->o->explain)
        snprintf(r->preempt_note, sizeof r->preempt_note,
                 "%s preempts %s: it joins level %d, above level %d", k->name,
                 r->task[running].name, level, r->task[running].level);
    return true;
}

static void mlfq_slice_ended(tb_run *r, int t, int ran) {
    tb_task *k = &r->task[t];
    if (k->remaining == 0)
        return;
    k->quantum_left -= ran;
    r->back_at_head = k->quantum_left > 0;
    if (k->quantum_left > 0)
        return;
    if (--k->allot_left == 0) {
        k->allot_left = r->o->allot;
        if (k->level + 1 < r->o->levels) { // the bottom level keeps it
            ++k->level;
            if (r->o->explain)
                tb_say(r, r->now, "%s moves down to level %d: allotment used", k->name, k->level);
        }
    }
    k->quantum_left = r->o->quanta[k->level];
}

static void mlfq_boost(tb_run *r, int64_t when) {
    tb_queue *top = &r->levels[0];
    for (int level = 1; level < r->o->levels; ++level) {
        tb_queue *q = &r->levels[level];
        if (q->head < 0)
            continue;
        if (top->head < 0)
            top->head = q->head;
        else
            r->task[top->tail].next = q->head;
        top->tail = q->tail;
        *q = {-1, -1};
    }
    r->level_bits = top->head < 0 ? 0 : 1;
    ++r->epoch;
    if (r->o->explain)
        tb_say(r, when, "boost: all tasks to level 0");
}

static const tb_policy mlfq_policy = {mlfq_setup, mlfq_join,     mlfq_put_back,    mlfq_choose,
                                      mlfq_limit, mlfq_preempts, mlfq_slice_ended, mlfq_boost};

// lottery: before each slice of at most the quantum, one draw picks a winning ticket among the
// ready tasks' tickets (the priority field), counted over the ready tasks in input order. The
// tickets sit in a Fenwick tree by input position, so that a draw costs a logarithm, not a scan
// of the ready tasks (bench/schedsim.sh, lottery's line).

static void fenwick_add(tb_run *r, int pos, int64_t tickets) {
    for (int i = pos + 1; i <= r->count; i += i & -i)
        r->fenwick[i] += tickets;
    r->tickets += tickets;
}

// The input position whose tickets hold ticket number w (0 <= w < r->tickets).
static int fenwick_find(tb_run *r, int64_t w) {
    int64_t pos = 0, step = 1;
    while (step * 2 <= r->count)
        step *= 2;
    for (; step > 0; step /= 2)
        if (pos + step <= r->count && r->fenwick[pos + step] <= w) {
            pos += step;
            w -= r->fenwick[pos];
        }
    return static_cast<int>(pos); // the tree's entry pos + 1 holds it
}

// The tickets of the ready tasks before input position pos.
static int64_t fenwick_before(tb_run *r, int pos) {
    int64_t sum = 0;
    for (int i = pos; i > 0; i -= i & -i)
        sum += r->fenwick[i];
    return sum;
}

// splitmix64: the draws are the same on every machine for a seed.
static uint64_t next_draw(tb_run *r) {
    uint64_t z = (r->draws += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

static void lottery_setup(tb_run *r) {
    r->fenwick = static_cast<int64_t *>(tb_alloc(r->count + 1, sizeof(int64_t)));
    r->by_input = static_cast<int *>(tb_alloc(r->count, sizeof(int)));
    for (int t = 0; t < r->count; ++t)
        r->by_input[r->task[t].input_pos] = t;
    r->draws = r->o->seed;
}

static void lottery_join(tb_run *r, int t) {
    fenwick_add(r, r->task[t].input_pos, r->task[t].priority);
}

static int lottery_choose(tb_run *r) {
    int64_t total = r->tickets;
    int64_t winner = static_cast<int64_t>(next_draw(r) % static_cast<uint64_t>(total));
    int pos = fenwick_find(r, winner);
    int t = r->by_input[pos];
    const tb_task *k = &r->task[t];
    if (r->o->explain) {
        int64_t first = fenwick_before(r, pos);
        tb_say(r, r->now,
               "%s runs: ticket %" PRId64 " of %" PRId64 " drawn (%s holds %" PRId64 " to %" PRId64
               ")",
               k->name, winner, total, k->name, first, first + k->priority - 1);
    }
    fenwick_add(r, pos, -k->priority);
    return t;
}

static const tb_policy lottery_policy = {lottery_setup, lottery_join, lottery_join, lottery_choose,
                                         quantum_limit, nullptr,      nullptr,      nullptr};

// stride: stride = 10000 / tickets, pass from 0; the smallest pass runs a slice of at most the
// quantum, then its pass grows by its stride (the whole stride, even after a shorter slice). A
// task that joins takes the larger of its pass and the smallest pass among the tasks waiting
// then (0 if none), so that time away earns it no credit.

static void stride_setup(tb_run *r) {
    heap_setup(r);
    for (int t = 0; t < r->count; ++t)
        r->task[t].stride = 10000 / (r->task[t].priority > 0 ? r->task[t].priority : 1);
}

static void stride_join(tb_run *r, int t) {
    tb_task *k = &r->task[t];
    int64_t smallest = r->heap.size > 0 ? r->heap.entry[0].key : 0;
    if (k->pass < smallest) {
        if (r->o->explain)
            tb_say(r, r->now,
                   "%s joins with pass %" PRId64 ", the smallest waiting (its own was %" PRId64 ")",
                   k->name, smallest, k->pass);
        k->pass = smallest;
    }
    heap_push(r, k->pass, t);
}

static void stride_put_back(tb_run *r, int t) {
    heap_push(r, r->task[t].pass, t);
}

static int stride_choose(tb_run *r) {
    int t = heap_pop(r);
    say_smallest(r, t, "smallest pass", r->task[t].pass);
    return t;
}

static void stride_slice_ended(tb_run *r, int t, int) {
    r->task[t].pass += r->task[t].stride;
}

static const tb_policy stride_policy = {stride_setup,       stride_join,   stride_put_back,
                                        stride_choose,      quantum_limit, nullptr,
                                        stride_slice_ended, nullptr};

const tb_policy *tb_policy_of(textbook_policy p) {
    switch (p) {
    case TB_FIFO:
        return &fifo_policy;
    case TB_SJF:
        return &sjf_policy;
    case TB_PRI:
        return &pri_policy;
    case TB_RR:
        return &rr_policy;
    case TB_STCF:
        return &stcf_policy;
    case TB_MLFQ:
        return &mlfq_policy;
    case TB_LOTTERY:
        return &lottery_policy;
    case TB_STRIDE:
        break;
    }
    return &stride_policy;
}
