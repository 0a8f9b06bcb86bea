// The textbook mode of schedsim: tasks that arrive over time and do I/O, under the policies of a
// course's scheduling chapters. This file moves the clock; the policies' ready sets are in
// textbook_policies.cpp.
//
// The clock jumps from one instant to the next: the end of a slice, an arrival, the end of an
// I/O. At one instant, in this order: the task whose slice has just ended goes back to the ready
// set, then (mlfq) a boost that falls due, then the tasks that arrive now join (input order),
// then those whose I/O ends now join (in the order they started it), and then the policy chooses
// the next task. With --arrivals-first: arrivals, I/O ends, the task put back, the boost. A task
// that arrives or ends its I/O while another runs joins at that moment; under stcf and mlfq it
// may stop the running task there. With no task ready the processor idles until one is.
//
// A task line's FREQ and TIME: after every FREQ units of running the task leaves the processor
// for TIME units of I/O (a run that finishes the task starts none). So a slice ends when the
// task finishes, when its I/O falls due, when the policy's quantum runs out, when a joining task
// preempts it (stcf, mlfq) or at a boost (mlfq), whichever comes first; its line is printed when
// it starts, with its length, and the tasks that arrive during it are printed after it:
//     "T\tNAME: arrives"   "T\tNAME: LENGTH" (a slice)   "T\tNAME: io TIME"   "T\tidle for LENGTH"
// The report: the end (when the last task finished) and the averages over all tasks of
// waiting = turnaround - length - time in I/O and turnaround = end - arrival.
#include "textbook.h"

#include "schedsim.h"
#include "textbook_policies.h"

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void *tb_alloc(size_t n, size_t size) {
    void *p = calloc(n == 0 ? 1 : n, size);
    if (p == nullptr)
        die("schedsim: not enough memory for the textbook mode's run");
    return p;
}

// The trace

static void put(tb_text *t, const char *s, size_t n) {
    if (n == 0)
        return;
    if (t->used + n > t->room) {
        size_t room = t->room == 0 ? 1 << 16 : t->room;
        while (t->used + n > room)
            room *= 2;
        void *more = realloc(t->data, room);
        if (more == nullptr)
            die("schedsim: not enough memory for the trace");
        t->data = static_cast<char *>(more);
        t->room = room;
    }
    memcpy(t->data + t->used, s, n);
    t->used += n;
}

static void put_text(tb_text *t, const char *s) {
    put(t, s, strlen(s));
}

// v in decimal, as "%d" prints it. The trace lines are most of a long run's work, and putting
// them together by hand into a buffer of our own takes a fraction of the time that the formatted
// print needs (bench/schedsim.sh).
static void put_number(tb_text *t, int64_t v) {
    char digits[24];
    char *p = digits + sizeof digits;
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0)
        *--p = '-';
    put(t, p, static_cast<size_t>(digits + sizeof digits - p));
}

// "TIME\tNAME: ", the start of a task's line.
static void put_task(tb_text *t, int64_t time, const char *name) {
    put_number(t, time);
    put(t, "\t", 1);
    put_text(t, name);
    put(t, ": ", 2);
}

static void flush_trace(tb_run *r) {
    if (r->out.used > 0)
        fwrite(r->out.data, 1, r->out.used, stdout);
    r->out.used = 0;
}

void tb_say(tb_run *r, int64_t time, const char *format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    put(r->sink, "# ", 2);
    put_number(r->sink, time);
    put(r->sink, ": ", 2);
    put_text(r->sink, line);
    put(r->sink, "\n", 1);
}

[[noreturn]] static void clock_overflows(tb_run *r) {
    flush_trace(r);
    die("schedsim: the simulated clock overflows (the run lasts past 2147483647)");
}

// Events: arrivals, in arrival order, and the ends of I/O, in a heap by (end, start order)

static void io_push(tb_run *r, int64_t end, int t) {
    tb_heap_push(&r->io, end, r->io_started++, t);
}

static int io_pop(tb_run *r) {
    return tb_heap_pop(&r->io);
}

// The next event's time and task; at one time arrivals come before ends of I/O. False when no
// task will arrive or come back any more.
static bool next_event(const tb_run *r, int64_t *when, int *t, bool *arrival) {
    bool arrivals_left = r->next_arrival < r->count;
    // Set even when nothing is due, so that no caller can read them unset.
    *when = 0;
    *t = -1;
    *arrival = false;
    if (!arrivals_left && r->io.size == 0)
        return false;
    *arrival = arrivals_left &&
               (r->io.size == 0 || r->task[r->next_arrival].arrival <= r->io.entry[0].key);
    *t = *arrival ? r->next_arrival : r->io.entry[0].task;
    *when = *arrival ? r->task[r->next_arrival].arrival : r->io.entry[0].key;
    return true;
}

// The ready set

static void join(tb_run *r, int t) {
    r->task[t].joined = static_cast<int>(r->now);
    r->policy->join(r, t);
    ++r->ready;
}

static void put_back(tb_run *r, int *back) {
    if (*back < 0)
        return;
    r->task[*back].joined = static_cast<int>(r->now);
    r->policy->put_back(r, *back);
    ++r->ready;
    *back = -1;
}

// The next event happens now: an arriving task is printed and joins, or one comes back from I/O.
static void take_event(tb_run *r) {
    int64_t when;
    int t;
    bool arrival;
    next_event(r, &when, &t, &arrival);
    if (arrival) {
        ++r->next_arrival;
        put_task(r->sink, when, r->task[t].name);
        put_text(r->sink, "arrives\n");
    } else {
        io_pop(r);
    }
    join(r, t);
    if (t == r->preemptor) {
        if (r->o->explain)
            tb_say(r, r->now, "%s", r->preempt_note);
        r->preemptor = -1;
    }
}

static void joins_now(tb_run *r) {
    int64_t when;
    int t;
    bool arrival;
    while (next_event(r, &when, &t, &arrival) && when == r->now)
        take_event(r);
}

static void boost_if_due(tb_run *r) {
    if (r->next_boost >= 0 && r->next_boost <= r->now) {
        r->policy->boost(r, r->now);
        r->next_boost += r->o->boost;
    }
}

// One instant: the task put back, the boost, the arrivals and the ends of I/O, in the order of
// the convention.
static void instant(tb_run *r, int *back) {
    if (!r->o->arrivals_first) {
        put_back(r, back);
        boost_if_due(r);
        joins_now(r);
    } else {
        joins_now(r);
        put_back(r, back);
        boost_if_due(r);
    }
}

// Nothing is ready: the processor idles until the next event. False when there is none (the run
// is over).
static bool idle(tb_run *r) {
    int64_t when;
    int t;
    bool arrival;
    if (!next_event(r, &when, &t, &arrival))
        return false;
    if (r->o->explain) {
        if (arrival)
            tb_say(r, r->now, "idle until %s arrives at %" PRId64, r->task[t].name, when);
        else
            tb_say(r, r->now, "idle until %s's I/O ends at %" PRId64, r->task[t].name, when);
    }
    put_number(r->sink, r->now);
    put_text(r->sink, "\tidle for ");
    put_number(r->sink, when - r->now);
    put(r->sink, "\n", 1);
    // Boosts while idle find every queue empty; only tasks in I/O feel them, when they come back
    // (one boost does for all).
    if (r->next_boost >= 0 && r->next_boost < when) {
        int64_t last = (when - 1) / r->o->boost * r->o->boost;
        if (r->io.size > 0)
            r->policy->boost(r, last);
        r->next_boost = last + r->o->boost;
    }
    r->now = when;
    return true;
}

// Runs a slice of t from now. Returns t when it goes back to the ready set at the slice's end,
// -1 when it has finished or left for I/O.
static int run_slice(tb_run *r, int t) {
    tb_task *k = &r->task[t];
    int64_t start = r->now;
    int64_t end = start + k->remaining;
    if (k->io_every > 0 && start + (k->io_every - k->ran) < end)
        end = start + (k->io_every - k->ran);
    int64_t most = r->policy->limit != nullptr ? r->policy->limit(r, t) : 0;
    if (most > 0 && start + most < end)
        end = start + most;
    if (r->next_boost >= 0 && r->next_boost < end)
        end = r->next_boost;

    // The tasks that join while it runs; the first that preempts it ends the slice, and joins at
    // that instant.
    r->sink = &r->pending;
    int64_t when;
    int j;
    bool arrival;
    while (next_event(r, &when, &j, &arrival) && when < end) {
        r->now = when;
        if (r->policy->preempts != nullptr &&
            r->policy->preempts(r, j, t, k->remaining - (when - start))) {
            r->preemptor = j;
            end = when;
            break;
        }
        take_event(r);
    }
    r->sink = &r->out;
    if (end > INT_MAX)
        clock_overflows(r);

    int ran = static_cast<int>(end - start);
    put_task(&r->out, start, k->name);
    put_number(&r->out, ran);
    put(&r->out, "\n", 1);
    put(&r->out, r->pending.data, r->pending.used);
    r->pending.used = 0;

    r->now = end;
    k->remaining -= ran;
    k->ran += ran;
    if (r->policy->slice_ended != nullptr)
        r->policy->slice_ended(r, t, ran);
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
        put_task(&r->out, end, k->name);
        put_text(&r->out, "io ");
        put_number(&r->out, k->io_time);
        put(&r->out, "\n", 1);
        k->io_total += k->io_time;
        io_push(r, end + k->io_time, t);
        return -1;
    }
    return t;
}

// Setup

// The task list's positions in arrival order (arrival time, then input position): a stable
// radix sort on the arrival times, skipped when the list is in order already. A stable sort of
// the positions by arrival time gives the same order; this one takes a fraction of its time on a
// million tasks (bench/schedsim.sh).
static int *arrival_order(const textbook_task *tasks, int n) {
    int *order = static_cast<int *>(tb_alloc(n, sizeof(int)));
    bool sorted = true;
    for (int i = 0; i < n; ++i) {
        order[i] = i;
        if (i > 0 && tasks[i].arrival < tasks[i - 1].arrival)
            sorted = false;
    }
    if (sorted)
        return order;
    int *other = static_cast<int *>(tb_alloc(n, sizeof(int)));
    for (int shift = 0; shift < 32; shift += 16) {
        static size_t count[(1 << 16) + 1];
        memset(count, 0, sizeof count);
        auto digit = [&](int i) {
            uint32_t key = static_cast<uint32_t>(tasks[i].arrival) ^ 0x80000000u;
            return (key >> shift) & 0xffff;
        };
        for (int i = 0; i < n; ++i)
            ++count[digit(order[i]) + 1];
        for (int d = 0; d < 1 << 16; ++d)
            count[d + 1] += count[d];
        for (int i = 0; i < n; ++i)
            other[count[digit(order[i])]++] = order[i];
        int *swap = order;
        order = other;
        other = swap;
    }
    free(other);
    return order;
}

static void setup(tb_run *r, const textbook_task *tasks, int n, const textbook_options *o) {
    r->o = o;
    r->policy = tb_policy_of(o->policy);
    r->count = n;
    r->task = static_cast<tb_task *>(tb_alloc(n, sizeof(tb_task)));
    int *order = arrival_order(tasks, n);
    for (int i = 0; i < n; ++i) {
        const textbook_task *in = &tasks[order[i]];
        tb_task *k = &r->task[i];
        *k = {};
        k->name = in->name;
        k->arrival = in->arrival;
        k->length = in->length;
        k->priority = in->priority;
        k->io_every = in->io_every;
        k->io_time = in->io_time;
        k->input_pos = order[i];
        k->remaining = in->length;
        k->next = -1;
    }
    free(order);
    r->io.entry = static_cast<tb_entry *>(tb_alloc(n, sizeof(tb_entry)));
    r->next_boost = o->policy == TB_MLFQ && o->boost > 0 ? o->boost : -1;
    r->preemptor = -1;
    r->queue = {-1, -1};
    r->sink = &r->out;
    if (r->policy->setup != nullptr)
        r->policy->setup(r);
}

static void report(tb_run *r) {
    put_number(&r->out, r->now);
    put_text(&r->out, "\tend:\n\naverage waiting time = ");
    put_number(&r->out, r->total_wait / r->count);
    put_text(&r->out, "\naverage turn around time = ");
    put_number(&r->out, r->total_turnaround / r->count);
    put(&r->out, "\n", 1);
    flush_trace(r);
}

void run_textbook(const textbook_task *tasks, size_t count, const textbook_options *o) {
    if (count == 0)
        return; // an empty list prints nothing at all
    if (count > INT_MAX)
        die("schedsim: too many tasks for the textbook mode");
    tb_run r = {};
    setup(&r, tasks, static_cast<int>(count), o);
    int back = -1; // the task whose slice has just ended, when it goes back to the ready set
    for (;;) {
        instant(&r, &back);
        if (r.ready == 0) {
            if (!idle(&r))
                break; // every task has finished
            continue;
        }
        int t = r.policy->choose(&r);
        --r.ready;
        back = run_slice(&r, t);
        if (r.out.used >= 1 << 16)
            flush_trace(&r);
    }
    report(&r);
    free(r.out.data);
    free(r.pending.data);
    free(r.task);
    free(r.io.entry);
    free(r.heap.entry);
    free(r.levels);
    free(r.fenwick);
    free(r.by_input);
}
