// eevdf, earliest eligible virtual deadline first, as the kernel has run it since version 6.6.
// Each task has a weight, the kernel's for its nice value (the priority field; fair.h), and a
// virtual runtime v that a slice of d units moves on by d * 1024 / weight. V is the average of the
// ready tasks' v, weighted by their weights: a task with v <= V has had no more than its share so
// far, and is eligible. Each task asks for S units at a time (its request, --slice S); its virtual
// deadline is v + S * 1024 / weight, set when it joins and again each time it has run S units
// since. The eligible task with the earliest deadline runs, until it has run S units since its
// deadline was set, finishes or starts I/O. A task is placed at V: a new one starts there, and one
// that leaves for I/O keeps its lag, V - v, and comes back with it against the V it finds then. A
// task that joins while another runs waits for the end of that slice.
//
// The ready set is an array scanned at every choice, a step per ready task; the kernel keeps it
// in a tree by deadline in which every subtree knows its smallest v, which costs a logarithm.
#include "fair.h"
#include "policy.h"

#include <cstdlib>

struct eevdf_task {
    int64_t v;        // virtual runtime, in millionths of a unit
    int64_t deadline; // virtual deadline, in millionths
    int64_t lag;      // while in I/O: floor(V) - v when it left
    int used;         // units run since its deadline was set
    bool back;        // it has joined before: it comes back from I/O
    int at;           // its place in the ready array, -1 when it is not ready
};

struct eevdf_state {
    const run_view *run;
    eevdf_task *task;
    int *ready; // the ready set, the running task included, in no order
    int size;
    wide sum_w, sum_wv; // of the ready set: the weights, and the weights times v
    int64_t last_v;     // floor(V) when the set was last not empty, 0 at the start
};

static int64_t weight(const eevdf_state *s, int t) {
    return nice_weight(s->run->task[t].priority);
}

static void *eevdf_start(const run_view *run) {
    eevdf_state *s = static_cast<eevdf_state *>(lab_alloc(1, sizeof(eevdf_state)));
    s->run = run;
    s->task = static_cast<eevdf_task *>(lab_alloc(run->count, sizeof(eevdf_task)));
    for (int t = 0; t < run->count; ++t)
        s->task[t].at = -1;
    s->ready = static_cast<int *>(lab_alloc(run->count, sizeof(int)));
    return s;
}

// floor(V), V = sum(w * v) / sum(w) over the ready set; with the set empty, its last value. As
// every v is a whole number of millionths, v <= V exactly when v <= floor(V).
static int64_t floor_v(const eevdf_state *s) {
    if (s->size == 0)
        return s->last_v;
    return static_cast<int64_t>(floor_div(s->sum_wv, s->sum_w));
}

static bool eligible(const eevdf_state *s, int t) {
    return static_cast<wide>(s->task[t].v) * s->sum_w <= s->sum_wv;
}

static void new_deadline(eevdf_state *s, int t) {
    eevdf_task *k = &s->task[t];
    k->deadline =
        fits(k->v + virtual_time(s->run->settings->request, weight(s, t)), s->run->task[t].name);
    k->used = 0;
}

static void eevdf_join(void *p, int t) {
    eevdf_state *s = static_cast<eevdf_state *>(p);
    eevdf_task *k = &s->task[t];
    const char *name = s->run->task[t].name;
    int64_t v = floor_v(s); // of the set it joins, before it joins
    k->v = fits(static_cast<wide>(v) - (k->back ? k->lag : 0), name);
    new_deadline(s, t);
    if (k->back)
        say(s->run, s->run->now,
            "%s comes back: vruntime = V - lag = %s - %s%s%s = %s; deadline %s", name,
            units(v).text, k->lag < 0 ? "(" : "", units(k->lag).text, k->lag < 0 ? ")" : "",
            units(k->v).text, units(k->deadline).text);
    else
        say(s->run, s->run->now, "%s joins: vruntime = V = %s; deadline %s", name, units(k->v).text,
            units(k->deadline).text);
    k->back = true;
    k->at = s->size;
    s->ready[s->size++] = t;
    s->sum_w += weight(s, t);
    s->sum_wv += static_cast<wide>(weight(s, t)) * k->v;
}

static void leave(eevdf_state *s, int t) {
    s->last_v = floor_v(s);
    eevdf_task *k = &s->task[t];
    int last = s->ready[--s->size];
    s->ready[k->at] = last;
    s->task[last].at = k->at;
    k->at = -1;
    s->sum_w -= weight(s, t);
    s->sum_wv -= static_cast<wide>(weight(s, t)) * k->v;
}

// a runs before b: the earlier deadline, then the smaller v, then the task number (arrival, then
// the list).
static bool before(const eevdf_state *s, int a, int b) {
    const eevdf_task *x = &s->task[a], *y = &s->task[b];
    if (x->deadline != y->deadline)
        return x->deadline < y->deadline;
    if (x->v != y->v)
        return x->v < y->v;
    return a < b;
}

// --explain: V, and every ready task's vruntime, whether it is eligible, and its deadline.
static void explain_choice(const eevdf_state *s, int t) {
    const run_view *run = s->run;
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    if (out == nullptr)
        return;
    fprintf(out, "%s runs for at most %d: the earliest deadline of the eligible tasks; V = %s;",
            run->task[t].name, run->settings->request - s->task[t].used, units(floor_v(s)).text);
    bool tie = false;
    const char *comma = " ";
    for (int i = 0; i < run->count; ++i) {
        const eevdf_task *k = &s->task[i];
        if (k->at < 0)
            continue;
        fprintf(out, "%s%s vruntime %s %s deadline %s", comma, run->task[i].name, units(k->v).text,
                eligible(s, i) ? "eligible" : "not eligible", units(k->deadline).text);
        comma = ", ";
        tie = tie || (i != t && eligible(s, i) && k->deadline == s->task[t].deadline);
    }
    if (tie)
        fputs("; on a tie of deadlines the smaller vruntime, then the earlier arrival, then the "
              "list",
              out);
    fclose(out);
    say(run, run->now, "%s", text);
    free(text);
}

static int eevdf_choose(void *p) {
    eevdf_state *s = static_cast<eevdf_state *>(p);
    int best = -1;
    for (int i = 0; i < s->size; ++i) {
        int t = s->ready[i];
        if (eligible(s, t) && (best < 0 || before(s, t, best)))
            best = t;
    }
    if (s->run->settings->explain)
        explain_choice(s, best);
    return best;
}

static int64_t eevdf_limit(void *p, int t) {
    eevdf_state *s = static_cast<eevdf_state *>(p);
    return s->run->settings->request - s->task[t].used;
}

// v moves on by what the slice ran. A task that finishes leaves the set; one that starts I/O
// keeps its lag against V with itself still in the set, and leaves; one that has run S units
// since its deadline was set gets a new one.
static void eevdf_slice_ended(void *p, int t, int ran) {
    eevdf_state *s = static_cast<eevdf_state *>(p);
    eevdf_task *k = &s->task[t];
    const run_task *r = &s->run->task[t];
    int64_t before_v = k->v;
    k->v = fits(k->v + virtual_time(ran, weight(s, t)), r->name);
    s->sum_wv += static_cast<wide>(weight(s, t)) * (k->v - before_v);
    k->used += ran;
    if (r->remaining == 0) {
        leave(s, t);
    } else if (r->io_every > 0 && r->ran == r->io_every) {
        int64_t v = floor_v(s);
        k->lag = fits(static_cast<wide>(v) - k->v, r->name);
        say(s->run, s->run->now, "%s leaves for I/O with lag = V - vruntime = %s - %s = %s",
            r->name, units(v).text, units(k->v).text, units(k->lag).text);
        leave(s, t);
    } else if (k->used == s->run->settings->request) {
        new_deadline(s, t);
    }
}

// The task put back never left the ready set.
static void eevdf_put_back(void *, int) {}

static void eevdf_stop(void *p) {
    eevdf_state *s = static_cast<eevdf_state *>(p);
    free(s->task);
    free(s->ready);
    free(s);
}

static const char *const eevdf_options[] = {"slice", nullptr};

extern const sched_policy eevdf_policy = {
    .name = "eevdf",
    .rule =
        "eevdf: the priority field is a nice value and gives the weight w, as under cfs, and a\n"
        "slice of d units adds d * 1024 / w to the vruntime. V is the average vruntime of the\n"
        "ready tasks (the running one included), weighted by w; a task whose vruntime is at most "
        "V\n"
        "is eligible. Its deadline = vruntime + S * 1024 / w (--slice S, its request), set when "
        "it\n"
        "joins and each time it has run S units since. The eligible task with the earliest\n"
        "deadline runs until it has run S units since then (ties: the smaller vruntime). A new\n"
        "task starts at V (rounded down to a millionth); a task leaving for I/O keeps its lag,\n"
        "V - vruntime, and comes back at V - lag. A task that joins waits for the running slice "
        "to\n"
        "end. Left out of the kernel's: lag scaling and decay, the shorter first request of a new\n"
        "task, wake-up preemption, the tick.",
    .classic = false,
    .quantum = QUANTUM_UNUSED,
    .preemptive = false,
    .priority = PRIORITY_NICE,
    .options = eevdf_options,
    .multiprocessor = false,
    .start = eevdf_start,
    .join = eevdf_join,
    .put_back = eevdf_put_back,
    .choose = eevdf_choose,
    .limit = eevdf_limit,
    .preempts = nullptr,
    .slice_ended = eevdf_slice_ended,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = eevdf_stop,
};
