// The scheduling lab's engine: the clock, the events (arrivals, ends of I/O, ends of slices, the
// policy's own timed events), the slices and the trace. It knows no policy: it asks the one it is
// given, through the hooks of policies/policy.h, which task runs next and for how long at most.
//
// The clock jumps from one instant to the next: the end of a slice, an arrival, the end of an
// I/O, a timed event of the policy. At one instant, in this order: the task whose slice has just
// ended goes back to the ready set, then the policy's timed event that falls due, then the tasks
// that arrive now join (input order), then those whose I/O ends now join (in the order they
// started it), and then the policy chooses the next task. With --arrivals-first: arrivals, I/O
// ends, the task put back, the timed event. A task that arrives or ends its I/O while another
// runs joins at that moment; a preemptive policy may stop the running task there. With no task
// ready the processor idles until one is.
//
// A task line's FREQ and TIME: after every FREQ units of running the task leaves the processor
// for TIME units of I/O (a run that finishes the task starts none). So a slice ends when the
// task finishes, when its I/O falls due, when the policy's limit runs out, when a joining task
// preempts it or at the policy's timed event, whichever comes first. Its line is printed with
// its start and length; the lines of what happened during it (arrivals, reasons) come after it:
//     "T\tNAME: arrives"   "T\tNAME: LENGTH" (a slice)   "T\tNAME: io TIME"   "T\tidle for LENGTH"
// The report: the end (when the last task finished) and the averages over all tasks of
// waiting = turnaround - length - time in I/O and turnaround = end - arrival.
//
// This engine runs one processor. With several (--cpus), run_lab hands the list to the
// multiprocessor model of multicpu.cpp, a model of its own that goes one unit of time at a time.
#include "engine.h"

#include "big_memory.h"
#include "common.h"
#include "multicpu.h"
#include "policy.h"
#include "ready_heap.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void *lab_alloc(size_t n, size_t size) {
    void *p = calloc(n == 0 ? 1 : n, size);
    if (p == nullptr)
        fatal(program_invocation_short_name, ENOMEM, "the run's records (%zu of %zu bytes)", n,
              size);
    return p;
}

// The lines held back during a slice: they come after the slice's own line. Their texts (names
// and notes) are copied into text, as the notes' texts live only as long as the call.
struct held_lines {
    trace_line *line;
    size_t count, room;
    char *text;
    size_t used, text_room;
};

struct lab_run {
    const lab_settings *s;
    const sched_policy *policy;
    void *state; // the policy's
    run_view view;
    run_task *task; // in arrival order
    int count;
    int ready;           // tasks in the ready set
    int next_arrival;    // the next task to arrive
    ready_heap io;       // tasks in I/O: by the end of their I/O, then by start order
    uint64_t io_started; // I/Os started so far: their start order
    int preemptor;       // the task whose joining has just ended a slice; -1 when none
    int joining;         // the task whose joining the policy is asked about
    int noted;           // the task whose joining the note below is about; -1 when none
    char *preempt_note;  // --explain: why its joining stops the running task, or does not
    bool in_slice;       // lines are held back until the slice's line is out
    held_lines held;
    trace_out *out;
    char *names; // the tasks' names, in arrival order
    int64_t total_wait, total_turnaround;
};

// The trace

static void deliver(lab_run *r, const trace_line *l) {
    trace_write(r->out, l);
}

static void grow(void **p, size_t *room, size_t need, size_t size) {
    if (need <= *room)
        return;
    size_t more = *room == 0 ? 64 : *room;
    while (more < need)
        more *= 2;
    void *q = realloc(*p, more * size);
    if (q == nullptr)
        fatal(program_invocation_short_name, ENOMEM, "the trace's held lines");
    *p = q;
    *room = more;
}

static void emit(lab_run *r, const trace_line *l) {
    if (!r->in_slice)
        return deliver(r, l);
    held_lines *h = &r->held;
    grow(reinterpret_cast<void **>(&h->line), &h->room, h->count + 1, sizeof(trace_line));
    // The texts are kept as offsets until the slice's line is out (the buffer may move).
    trace_line kept = *l;
    size_t n = l->name_length + l->text_length;
    grow(reinterpret_cast<void **>(&h->text), &h->text_room, h->used + n, 1);
    if (l->name_length > 0)
        memcpy(h->text + h->used, l->name, l->name_length);
    if (l->text_length > 0)
        memcpy(h->text + h->used + l->name_length, l->text, l->text_length);
    kept.name = reinterpret_cast<const char *>(h->used);
    kept.text = reinterpret_cast<const char *>(h->used + l->name_length);
    h->used += n;
    h->line[h->count++] = kept;
}

static void release_held(lab_run *r) {
    held_lines *h = &r->held;
    for (size_t i = 0; i < h->count; ++i) {
        trace_line l = h->line[i];
        l.name = h->text + reinterpret_cast<size_t>(l.name);
        l.text = h->text + reinterpret_cast<size_t>(l.text);
        deliver(r, &l);
    }
    h->count = 0;
    h->used = 0;
}

static void emit_task(lab_run *r, trace_kind kind, int64_t time, int t, int64_t value) {
    trace_line l = {};
    l.kind = kind;
    l.time = time;
    l.name = r->task[t].name;
    l.name_length = r->task[t].name_length;
    l.value = value;
    l.cpu = -1;
    emit(r, &l);
}

static void emit_other(lab_run *r, trace_kind kind, int64_t time, int64_t value) {
    trace_line l = {};
    l.kind = kind;
    l.time = time;
    l.value = value;
    l.cpu = -1;
    emit(r, &l);
}

// The formatted text, of any length, in memory of its own (to be freed).
static char *format_text(const char *format, va_list args) {
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    char *text = static_cast<char *>(lab_alloc(n > 0 ? static_cast<size_t>(n) + 1 : 1, 1));
    if (n > 0)
        vsnprintf(text, static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    return text;
}

void say(const run_view *view, int64_t time, const char *format, ...) {
    if (!view->settings->explain)
        return;
    va_list args;
    va_start(args, format);
    char *text = format_text(format, args);
    va_end(args);
    trace_line l = {};
    l.kind = TRACE_NOTE;
    l.time = time;
    l.text = text;
    l.text_length = strlen(text);
    l.cpu = -1;
    emit(view->run, &l);
    free(text);
}

void say_when_it_joins(const run_view *view, const char *format, ...) {
    if (!view->settings->explain)
        return;
    lab_run *r = view->run;
    free(r->preempt_note);
    r->noted = r->joining;
    va_list args;
    va_start(args, format);
    r->preempt_note = format_text(format, args);
    va_end(args);
}

[[noreturn]] static void clock_overflows(lab_run *r) {
    trace_flush(r->out);
    fatal(program_invocation_short_name, 0,
          "the simulated clock overflows (the run lasts past 2147483647)");
}

// Events: arrivals, in arrival order, and the ends of I/O, in a heap by (end, start order)

// The next event's time and task; at one time arrivals come before ends of I/O. False when no
// task will arrive or come back any more.
static bool next_event(const lab_run *r, int64_t *when, int *t, bool *arrival) {
    bool arrivals_left = r->next_arrival < r->count;
    // Set even when nothing is due, so that no caller can read them unset.
    *when = 0;
    *t = -1;
    *arrival = false;
    if (!arrivals_left && r->io.size == 0)
        return false;
    *arrival = arrivals_left &&
               (r->io.size == 0 || r->task[r->next_arrival].arrival <= ready_heap_top(&r->io)->key);
    *t = *arrival ? r->next_arrival : ready_heap_top(&r->io)->task;
    *when = *arrival ? r->task[r->next_arrival].arrival : ready_heap_top(&r->io)->key;
    return true;
}

// The ready set

static void join(lab_run *r, int t) {
    r->task[t].joined = static_cast<int>(r->view.now);
    r->policy->join(r->state, t);
    ++r->ready;
}

static void put_back(lab_run *r, int *back) {
    if (*back < 0)
        return;
    r->task[*back].joined = static_cast<int>(r->view.now);
    r->policy->put_back(r->state, *back);
    ++r->ready;
    *back = -1;
}

// The next event happens now: an arriving task is printed and joins, or one comes back from I/O.
static void take_event(lab_run *r) {
    int64_t when;
    int t;
    bool arrival;
    next_event(r, &when, &t, &arrival);
    if (arrival) {
        ++r->next_arrival;
        emit_task(r, TRACE_ARRIVES, when, t, 0);
    } else {
        ready_heap_pop(&r->io);
        --r->view.in_io;
    }
    join(r, t);
    if (t == r->noted && r->preempt_note != nullptr) {
        say(&r->view, r->view.now, "%s", r->preempt_note);
        free(r->preempt_note);
        r->preempt_note = nullptr;
        r->noted = -1;
    }
    if (t == r->preemptor)
        r->preemptor = -1;
}

static void joins_now(lab_run *r) {
    int64_t when;
    int t;
    bool arrival;
    while (next_event(r, &when, &t, &arrival) && when == r->view.now)
        take_event(r);
}

static int64_t next_timer(const lab_run *r) {
    return r->policy->next_timer != nullptr ? r->policy->next_timer(r->state) : -1;
}

static void timer_if_due(lab_run *r) {
    int64_t due = next_timer(r);
    if (due >= 0 && due <= r->view.now)
        r->policy->timer(r->state, r->view.now);
}

// One instant: the task put back, the policy's timed event, the arrivals and the ends of I/O, in
// the order of the convention.
static void instant(lab_run *r, int *back) {
    if (!r->s->arrivals_first) {
        put_back(r, back);
        timer_if_due(r);
        joins_now(r);
    } else {
        joins_now(r);
        put_back(r, back);
        timer_if_due(r);
    }
}

// Nothing is ready: the processor idles until the next event. False when there is none (the run
// is over).
static bool idle(lab_run *r) {
    int64_t when;
    int t;
    bool arrival;
    if (!next_event(r, &when, &t, &arrival))
        return false;
    if (arrival)
        say(&r->view, r->view.now, "idle until %s arrives at %lld", r->task[t].name,
            static_cast<long long>(when));
    else
        say(&r->view, r->view.now, "idle until %s's I/O ends at %lld", r->task[t].name,
            static_cast<long long>(when));
    emit_other(r, TRACE_IDLE, r->view.now, when - r->view.now);
    // The policy's timed events while idle: one call for all of them before the next event.
    int64_t due = next_timer(r);
    if (due >= 0 && due < when)
        r->policy->timer(r->state, when - 1);
    r->view.now = when;
    return true;
}

// Runs a slice of t from now. Returns t when it goes back to the ready set at the slice's end,
// -1 when it has finished or left for I/O.
static int run_slice(lab_run *r, int t) {
    run_task *k = &r->task[t];
    int64_t start = r->view.now;
    int64_t end = start + k->remaining;
    if (k->io_every > 0 && start + (k->io_every - k->ran) < end)
        end = start + (k->io_every - k->ran);
    int64_t most = r->policy->limit != nullptr ? r->policy->limit(r->state, t) : 0;
    if (most > 0 && start + most < end)
        end = start + most;
    int64_t due = next_timer(r);
    if (due >= 0 && due < end)
        end = due;

    // The tasks that join while it runs; the first that preempts it ends the slice, and joins at
    // that instant.
    r->in_slice = true;
    int64_t when;
    int j;
    bool arrival;
    while (next_event(r, &when, &j, &arrival) && when < end) {
        r->view.now = when;
        r->joining = j;
        if (r->policy->preempts != nullptr &&
            r->policy->preempts(r->state, j, t, k->remaining - (when - start))) {
            r->preemptor = j;
            end = when;
            break;
        }
        take_event(r);
    }
    r->in_slice = false;
    if (end > INT_MAX)
        clock_overflows(r);

    int ran = static_cast<int>(end - start);
    trace_slice(r->out, start, k->name, ran);
    release_held(r);

    r->view.now = end;
    k->remaining -= ran;
    k->ran += ran;
    if (r->policy->slice_ended != nullptr)
        r->policy->slice_ended(r->state, t, ran);
    if (k->remaining == 0) {
        int64_t turnaround = end - k->arrival;
        r->total_turnaround += turnaround;
        r->total_wait += turnaround - k->length - k->io_total;
        return -1;
    }
    if (k->io_every > 0 && k->ran == k->io_every) {
        k->ran = 0;
        if (end + k->io_time > INT_MAX)
            clock_overflows(r);
        emit_task(r, TRACE_IO, end, t, k->io_time);
        k->io_total += k->io_time;
        ready_heap_push(&r->io, end + k->io_time, r->io_started++, t);
        ++r->view.in_io;
        return -1;
    }
    return t;
}

// Setup

// The task list's positions in arrival order (arrival time, then input position): a stable
// radix sort on the arrival times, skipped when the list is in order already. A stable sort of
// the positions by arrival time gives the same order; this one takes a fraction of its time on a
// million tasks (bench/schedsim.sh, the -a lines).
int *arrival_order(const lab_task *tasks, int n) {
    int *order = static_cast<int *>(lab_alloc(n, sizeof(int)));
    bool sorted = true;
    for (int i = 0; i < n; ++i) {
        order[i] = i;
        if (i > 0 && tasks[i].arrival < tasks[i - 1].arrival)
            sorted = false;
    }
    if (sorted)
        return order;
    // Each entry holds its arrival (its sign bit flipped, so that it orders as an unsigned
    // number) above its position, and is read in a row: the passes never go back to the tasks.
    uint64_t *entry = static_cast<uint64_t *>(filled_array(static_cast<size_t>(n), 8));
    uint64_t *other = static_cast<uint64_t *>(filled_array(static_cast<size_t>(n), 8));
    for (int i = 0; i < n; ++i)
        entry[i] = static_cast<uint64_t>(static_cast<uint32_t>(tasks[i].arrival) ^ 0x80000000u)
                       << 32 |
                   static_cast<uint32_t>(i);
    size_t *count = static_cast<size_t *>(lab_alloc((1 << 16) + 1, sizeof(size_t)));
    for (int shift = 32; shift < 64; shift += 16) {
        memset(count, 0, ((1 << 16) + 1) * sizeof(size_t));
        for (int i = 0; i < n; ++i)
            ++count[((entry[i] >> shift) & 0xffff) + 1];
        for (int d = 0; d < 1 << 16; ++d)
            count[d + 1] += count[d];
        for (int i = 0; i < n; ++i)
            other[count[(entry[i] >> shift) & 0xffff]++] = entry[i];
        uint64_t *swap = entry;
        entry = other;
        other = swap;
    }
    for (int i = 0; i < n; ++i)
        order[i] = static_cast<int>(entry[i] & UINT32_MAX);
    free(count);
    free(entry);
    free(other);
    return order;
}

// An array of n records of size bytes, zeroed, that the run fills from end to end: in huge pages
// when it is large, as a million tasks' records would cost thousands of page faults in 4 KiB
// pages (big_memory.h; bench/schedsim.sh, the -a lines). lab_alloc's calloc suits arrays of which
// a run may touch only a part, such as the heap of tasks in I/O.
void *filled_array(size_t n, size_t size) {
    void *p = n > SIZE_MAX / size ? nullptr : big_alloc(n * size);
    if (p == nullptr)
        fatal(program_invocation_short_name, ENOMEM, "the run's records (%zu of %zu bytes)", n,
              size);
    memset(p, 0, n * size);
    return p;
}

// The names of the tasks, copied in arrival order into one block: the trace names the tasks
// roughly in that order, and would otherwise wait for memory at each name, as the task list
// keeps them in list order (bench/schedsim.sh, the -a lines). Their lengths are measured in list
// order, where the names lie in a row, and the copies are asked for a few tasks ahead.
char *names_in_order(const lab_task *tasks, const int *order, int n, task_name *name) {
    size_t *length = static_cast<size_t *>(filled_array(n, sizeof(size_t)));
    size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += (length[i] = strlen(tasks[i].name)) + 1;
    char *block = static_cast<char *>(filled_array(total, 1));
    char *at = block;
    for (int i = 0; i < n; ++i) {
        if (i + 16 < n)
            __builtin_prefetch(&tasks[order[i + 16]]);
        if (i + 8 < n)
            __builtin_prefetch(tasks[order[i + 8]].name);
        size_t len = length[order[i]];
        memcpy(at, tasks[order[i]].name, len + 1);
        name[i] = {at, len};
        at += len + 1;
    }
    free(length);
    return block;
}

static void setup(lab_run *r, const lab_task *tasks, int n) {
    r->count = n;
    r->task = static_cast<run_task *>(filled_array(n, sizeof(run_task)));
    int *order = arrival_order(tasks, n);
    task_name *name = static_cast<task_name *>(filled_array(n, sizeof(task_name)));
    r->names = names_in_order(tasks, order, n, name);
    for (int i = 0; i < n; ++i) {
        const lab_task *in = &tasks[order[i]];
        run_task *k = &r->task[i];
        k->name = name[i].text;
        k->name_length = name[i].length;
        k->arrival = in->arrival;
        k->length = in->length;
        k->priority = in->priority;
        k->io_every = in->io_every;
        k->io_time = in->io_time;
        k->input_pos = order[i];
        k->remaining = in->length;
    }
    free(order);
    free(name);
    ready_heap_init(&r->io, n);
    r->preemptor = -1;
    r->noted = -1;
    r->view = {r->task, n, 0, 0, r->s, r};
    r->state = r->policy->start(&r->view);
}

static void report(lab_run *r) {
    emit_other(r, TRACE_END, r->view.now, 0);
    emit_other(r, TRACE_BLANK, 0, 0);
    emit_other(r, TRACE_AVERAGE_WAIT, 0, r->total_wait / r->count);
    emit_other(r, TRACE_AVERAGE_TURNAROUND, 0, r->total_turnaround / r->count);
}

void run_lab(const lab_task *tasks, size_t count, const lab_settings *s, trace_out *out) {
    if (count == 0)
        return; // an empty list prints nothing at all
    if (s->cpus > 1)
        return run_multicpu(tasks, count, s, out);
    if (count > INT_MAX)
        fatal(program_invocation_short_name, 0, "too many tasks for one run (%zu)", count);
    lab_run r = {};
    r.s = s;
    r.policy = s->policy;
    r.out = out;
    setup(&r, tasks, static_cast<int>(count));
    int back = -1; // the task whose slice has just ended, when it goes back to the ready set
    for (;;) {
        instant(&r, &back);
        if (r.ready == 0) {
            if (!idle(&r))
                break; // every task has finished
            continue;
        }
        int t = r.policy->choose(r.state);
        --r.ready;
        back = run_slice(&r, t);
    }
    report(&r);
    if (r.policy->stop != nullptr)
        r.policy->stop(r.state);
    free(r.task);
    free(r.names);
    ready_heap_free(&r.io);
    free(r.held.line);
    free(r.held.text);
    free(r.preempt_note);
}
