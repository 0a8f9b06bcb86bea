// cfs, the completely fair scheduler as the textbook describes it. Each task has a weight, the
// kernel's for its nice value (the priority field; fair.h), and a virtual runtime v: a slice of d
// units adds d * 1024 / weight to it, so that a heavier task's v grows more slowly. The ready
// task with the smallest v runs, for its share of the latency L: L * its weight / W units, W
// being the weights of the ready set (the running task included), and at least the minimum slice
// G. The run keeps min_v, the smallest v of the ready set, which never goes down; a task that
// joins takes the larger of its own v and min_v, so that time away earns it no credit. A task
// that joins while another runs waits for the end of that slice.
#include "fair.h"
#include "policy.h"
#include "ready_heap.h"

#include <cstdlib>

struct cfs_state {
    const run_view *run;
    ready_heap heap; // the waiting tasks, by v, then task number
    int64_t *v;      // each task's virtual runtime, in millionths of a unit
    bool *ready;     // in the ready set: waiting, or running
    int running;     // the task chosen last while it is in the ready set; -1: none
    int64_t weights; // W, the weights of the ready set
    int64_t min_v;
    int64_t slice; // the running task's
};

static int64_t weight(const cfs_state *s, int t) {
    return nice_weight(s->run->task[t].priority);
}

static void *cfs_start(const run_view *run) {
    cfs_state *s = static_cast<cfs_state *>(lab_alloc(1, sizeof(cfs_state)));
    s->run = run;
    ready_heap_init(&s->heap, run->count);
    s->v = static_cast<int64_t *>(lab_alloc(run->count, sizeof(int64_t)));
    s->ready = static_cast<bool *>(lab_alloc(run->count, sizeof(bool)));
    s->running = -1;
    return s;
}

// After every join, every leave and every slice end: min_v = max(min_v, the smallest v in the
// ready set), the set being the waiting tasks and the running one.
static void update_min_v(cfs_state *s) {
    const heap_entry *top = ready_heap_top(&s->heap);
    if (top == nullptr && s->running < 0)
        return;
    int64_t smallest = top != nullptr ? top->key : s->v[s->running];
    if (s->running >= 0 && s->v[s->running] < smallest)
        smallest = s->v[s->running];
    if (smallest > s->min_v)
        s->min_v = smallest;
}

static void cfs_join(void *p, int t) {
    cfs_state *s = static_cast<cfs_state *>(p);
    int64_t own = s->v[t];
    if (own < s->min_v)
        s->v[t] = s->min_v;
    say(s->run, s->run->now, "%s joins: vruntime %s = max(its own %s, min_vruntime %s)",
        s->run->task[t].name, units(s->v[t]).text, units(own).text, units(s->min_v).text);
    s->ready[t] = true;
    s->weights += weight(s, t);
    ready_heap_push(&s->heap, s->v[t], static_cast<uint64_t>(t), t);
    update_min_v(s);
}

// The task whose slice has ended goes back among the waiting; it never left the ready set.
static void cfs_put_back(void *p, int t) {
    cfs_state *s = static_cast<cfs_state *>(p);
    s->running = -1;
    ready_heap_push(&s->heap, s->v[t], static_cast<uint64_t>(t), t);
}

// --explain: every ready task's vruntime, and the slice's sum.
static void explain_choice(const cfs_state *s, int t, int64_t share) {
    const run_view *run = s->run;
    const lab_settings *o = run->settings;
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (out == nullptr)
        return;
    fprintf(out, "%s runs: the smallest vruntime (", run->task[t].name);
    const char *comma = "";
    for (int i = 0; i < run->count; ++i)
        if (s->ready[i]) {
            fprintf(out, "%s%s %s", comma, run->task[i].name, units(s->v[i]).text);
            comma = ", ";
        }
    const heap_entry *next = ready_heap_top(&s->heap);
    if (next != nullptr && next->key == s->v[t])
        fputs("; on a tie the earlier arrival, then the list", out);
    fprintf(out, "); slice = %d * %lld / %lld = %lld", o->latency,
            static_cast<long long>(weight(s, t)), static_cast<long long>(s->weights),
            static_cast<long long>(share));
    if (share < o->min_slice)
        fprintf(out, ", less than the minimum slice: %d", o->min_slice);
    fclose(out);
    say(run, run->now, "%s", text);
    free(text);
}

static int cfs_choose(void *p) {
    cfs_state *s = static_cast<cfs_state *>(p);
    int t = ready_heap_pop(&s->heap);
    s->running = t;
    const lab_settings *o = s->run->settings;
    int64_t share = o->latency * weight(s, t) / s->weights;
    s->slice = share < o->min_slice ? o->min_slice : share;
    if (o->explain)
        explain_choice(s, t, share);
    return t;
}

static int64_t cfs_limit(void *p, int) {
    return static_cast<cfs_state *>(p)->slice;
}

// v grows by what the slice ran; a task that has finished or leaves for I/O leaves the set.
static void cfs_slice_ended(void *p, int t, int ran) {
    cfs_state *s = static_cast<cfs_state *>(p);
    const run_task *k = &s->run->task[t];
    s->v[t] = fits(s->v[t] + virtual_time(ran, weight(s, t)), k->name);
    if (k->remaining == 0 || (k->io_every > 0 && k->ran == k->io_every)) {
        s->ready[t] = false;
        s->weights -= weight(s, t);
        s->running = -1;
    }
    update_min_v(s);
}

static void cfs_stop(void *p) {
    cfs_state *s = static_cast<cfs_state *>(p);
    ready_heap_free(&s->heap);
    free(s->v);
    free(s->ready);
    free(s);
}

static const char *const cfs_options[] = {"latency", "min-slice", nullptr};

extern const sched_policy cfs_policy = {
    .name = "cfs",
    .rule =
        "cfs: the priority field is a nice value, -20 to 19, and gives the task the kernel's\n"
        "weight w (1024 at nice 0, about 1.25 times less a step). A slice of d units adds\n"
        "d * 1024 / w to its vruntime (kept in millionths of a unit, rounded down). The ready "
        "task\n"
        "with the smallest vruntime runs for L * w / W units (--latency L; W: the weights of the\n"
        "ready tasks, its own included), at least G (--min-slice). min_vruntime, the smallest\n"
        "vruntime of the ready tasks, never goes down; a task that joins takes the larger of its\n"
        "vruntime (0 when new) and min_vruntime, and waits for the running slice to end.",
    .classic = false,
    .quantum = QUANTUM_UNUSED,
    .preemptive = false,
    .priority = PRIORITY_NICE,
    .options = cfs_options,
    .multiprocessor = false,
    .start = cfs_start,
    .join = cfs_join,
    .put_back = cfs_put_back,
    .choose = cfs_choose,
    .limit = cfs_limit,
    .preempts = nullptr,
    .slice_ended = cfs_slice_ended,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = cfs_stop,
};
