// The lab's model of several processors (schedsim -a -p rr -q Q --cpus N): round robin on N
// processors, with one shared queue or one queue per processor (--per-cpu), a cache in each
// processor, and work stealing between the queues (--peek P).
//
// A task's length is its work. A task runs faster where its working set (ws=) is already in the
// processor's cache: once it has run T units there (--warmup T) it is warm, and a unit of time
// does R units of its work (--warm-rate R) instead of 1. A cache holds the warm tasks whose
// working sets add up to at most SIZE (--cache SIZE); the one that ran there longest ago leaves
// first. A task may run only on the processors of its cpus= list (all when it has none).
//
// Time goes in steps of one unit. At each instant t, in this order:
// 0. Tasks that arrive at t join, in list order, then tasks whose I/O ends at t, in the order
//    they started it: the shared queue, or with --per-cpu the shortest queue (the fewest tasks
//    waiting) among the processors they may run on, the lowest-numbered on ties. At t = 0 with
//    --per-cpu the tasks are dealt out in list order instead: in rounds, processors 0 to N-1
//    each take the first task not yet dealt that may run on it.
// 1. Timer: if t > 0 and t is a multiple of the quantum, every processor that runs a task puts
//    it at the tail of its queue (the shared one or its own), processor 0 first.
// 2. Stealing (--per-cpu, P > 0): if t > 0 and t is a multiple of P, processors 0 to N-1 in
//    turn: one whose queue is empty at its turn looks at the longest other queue (the
//    lowest-numbered on ties) and takes its first task that may run here to the tail of its own
//    queue; if that queue holds no such task, it takes nothing.
// 3. Dispatch: every idle processor, in order, takes the first task of its queue that may run on
//    it. A task that is neither warm nor warming in this processor's cache starts warming there
//    with a count of T; with T = 0 it goes at once to the front of the warm list, which is then
//    trimmed as in step 5. A task with no work at all ends there, with a slice of 0, and the
//    processor takes the next.
// 4. Run: every busy processor runs its task for one unit: R units of work if the task is warm
//    in this cache, else 1, never more than the work left or the work until its next I/O. If
//    the task is warming here, its count drops by 1.
// 5. Warm: if the task that just ran is warming here and its count is now 0 or less, it goes to
//    the front of the cache's warm list; then, while the working sets on the list add up to more
//    than SIZE, the last on the list leaves it and starts warming again with a count of T. A task
//    keeps its count on a processor while it runs elsewhere, and stays on a warm list after it
//    ends.
// 6. A task with no work left ends at t + 1; one that has done FREQ units of work since its last
//    I/O leaves for TIME units of I/O at t + 1. Either way its processor is idle.
//
// A slice is the units of time one task ran on one processor in a row (a task that the timer
// puts back and the same processor takes again goes on in the same slice). Its line,
// "START\tNAME: LENGTH cpu K", comes where it starts, in processor order. The report: the end,
// the averages of waiting = turnaround - time it ran - time in I/O and turnaround = end -
// arrival, and for each processor "cpu K: busy B, warm W" (units it ran a task, and of those,
// units it ran a warm one).
#include "multicpu.h"

#include "big_memory.h"
#include "common.h"
#include "ready_heap.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char multicpu_rules[] =
    "Several processors (--cpus N, rr only, -q 1 or more): a task line may end in ws=SIZE (its\n"
    "working set, default 0) and cpus=LIST (the processors it may run on, like cpus=0,2; default\n"
    "all); its length is its work. Time goes one unit at a time; at each instant t: 0. tasks\n"
    "that arrive join (list order), then tasks back from I/O (in the order they left): the\n"
    "shared queue, or with --per-cpu the shortest queue they may run on (fewest waiting, the\n"
    "lowest-numbered on ties); at t = 0 with --per-cpu the tasks are dealt out in list order,\n"
    "processors 0 to N-1 in rounds each taking the first not yet dealt that may run on it.\n"
    "1. Timer: if t > 0 and t is a multiple of the quantum, every running task goes to the tail\n"
    "of its queue (the shared one or its processor's), processor 0 first. 2. Stealing\n"
    "(--per-cpu, P > 0): if t > 0 and t is a multiple of P, processors 0 to N-1 in turn: one "
    "whose\n"
    "queue is empty takes, from the longest other queue (lowest-numbered on ties), its first task\n"
    "that may run here, or nothing. 3. Dispatch: every idle processor, in order, takes the first\n"
    "task of its queue that may run on it; a task neither warm nor warming in its cache starts\n"
    "warming with a count of T (T = 0: warm at once); a task with no work ends at once with a\n"
    "slice of 0. 4. Run: each busy processor does R units of work if its task is warm there, else\n"
    "1, never more than is left or than is due before the next I/O; a warming task's count drops\n"
    "by 1. 5. Warm: a task warming here whose count is 0 or less goes to the front of the warm\n"
    "list; while the working sets on it add up to more than SIZE the last leaves and warms again\n"
    "from T. A task keeps its counts while it runs elsewhere, and stays warm after it ends. 6. A\n"
    "task with no work left ends at t + 1; one due for I/O leaves at t + 1. A slice is the units\n"
    "of time a task runs on one processor in a row; no idle lines. Waiting = turnaround - time it\n"
    "ran - time in I/O; after the averages, \"cpu K: busy B, warm W\" for each processor.\n";

enum task_state { NOT_YET, QUEUED, RUNNING, IN_IO, DONE };
enum cache_state { COLD, WARMING, WARM }; // a task in one processor's cache

// A task of the run. What the steps read of its line is copied here, so that a step touches one
// record a task (bench/schedsim.sh, the multiprocessor line).
struct mp_task {
    const char *name;
    size_t name_length;
    uint64_t cpus; // the processors it may run on
    int arrival, ws, io_every, io_time;
    int work_left, since_io, io_total, time_ran, end;
    task_state state;
    int queue;      // the queue it waits in: a processor's number (the shared queue is 0)
    int prev, next; // its neighbours there
};

// A task in one processor's cache.
struct cache_entry {
    cache_state state;
    int count;      // while warming: units still to run here
    int prev, next; // its neighbours on the warm list
};

struct task_queue {
    int head, tail, length;
};

struct mp_cpu {
    int task;          // the task it runs; -1: idle
    int slice_task;    // the task of its open slice; -1: none
    int slice_start;   // when that slice began
    size_t slice_line; // where its line goes
    int warm_head, warm_tail;
    int64_t warm_sum; // the working sets on the warm list
    int64_t busy, warm;
    // Speed (see run_multicpu): its task's units are counted up to the instant `counted`, and the
    // next unit after which that task gets warm, ends or leaves for I/O is the one at `event_at`
    // (INT64_MAX while it is idle).
    int64_t counted, event_at;
};

// A line of the trace; a slice's line is filled in when the slice ends. A note's text is kept in
// the run's notes, from text_at on (counted from the first note of the run).
struct mp_line {
    trace_kind kind;
    int cpu;  // a slice's processor, else -1
    int task; // the task it names, or -1
    int64_t time;
    int64_t value;
    uint32_t text_length; // a note's
    size_t text_at;
};

struct mp_run {
    const lab_settings *s;
    int n, cpus;
    mp_task *task;      // in list order
    cache_entry *cache; // task t in processor c's cache: cache[t * cpus + c]
    task_queue *queue;  // one per processor, or the shared one alone
    mp_cpu *cpu;
    ready_heap io; // tasks in I/O: by the end of their I/O, then by start order
    uint64_t io_started;
    std::vector<mp_line> lines; // from line number first_line on
    size_t first_line, written;
    bool new_lines;    // lines have come or a slice has ended since the last write_lines
    std::string notes; // the texts of the notes not yet written, from byte first_note on
    size_t first_note;
    trace_out *out;
    int done, end;
    int running; // processors that run a task
};

// The trace

static size_t add_line(mp_run *r, trace_kind kind, int64_t time, int t, int64_t value, int cpu) {
    r->lines.push_back({kind, cpu, t, time, value, 0, r->first_note + r->notes.size()});
    r->new_lines = true;
    return r->first_line + r->lines.size() - 1;
}

static void note(mp_run *r, int64_t time, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
static void note(mp_run *r, int64_t time, const char *format, ...) {
    if (!r->s->explain)
        return;
    va_list args;
    va_start(args, format);
    char *text = nullptr;
    if (vasprintf(&text, format, args) < 0)
        fatal(program_invocation_short_name, ENOMEM, "an explanation");
    va_end(args);
    size_t at = add_line(r, TRACE_NOTE, time, -1, 0, -1);
    r->lines[at - r->first_line].text_length = static_cast<uint32_t>(strlen(text));
    r->notes += text;
    free(text);
}

// Writes the lines before the first slice still running, and forgets them.
static void write_lines(mp_run *r) {
    if (!r->new_lines) // nothing more can be written (bench/schedsim.sh, the multiprocessor line)
        return;
    r->new_lines = false;
    size_t until = r->first_line + r->lines.size();
    for (int c = 0; c < r->cpus; ++c)
        if (r->cpu[c].slice_task >= 0)
            until = std::min(until, r->cpu[c].slice_line);
    for (; r->written < until; ++r->written) {
        const mp_line &l = r->lines[r->written - r->first_line];
        trace_line line = {};
        line.kind = l.kind;
        line.time = l.time;
        if (l.task >= 0) {
            line.name = r->task[l.task].name;
            line.name_length = r->task[l.task].name_length;
        }
        line.value = l.value;
        line.cpu = l.cpu;
        line.text = r->notes.data() + (l.text_at - r->first_note);
        line.text_length = l.text_length;
        trace_write(r->out, &line);
    }
    // The lines written go once there are a few thousand of them: those still held move to the
    // front, and the buffer stays small enough for the cache (bench/schedsim.sh, the
    // multiprocessor line).
    if (r->written - r->first_line >= 4096) {
        size_t gone = r->written - r->first_line;
        size_t notes_gone =
            (gone < r->lines.size() ? r->lines[gone].text_at : r->first_note + r->notes.size()) -
            r->first_note;
        r->lines.erase(r->lines.begin(), r->lines.begin() + static_cast<ptrdiff_t>(gone));
        r->first_line = r->written;
        r->notes.erase(0, notes_gone);
        r->first_note += notes_gone;
    }
}

static void open_slice(mp_run *r, int c, int t, int now) {
    mp_cpu *p = &r->cpu[c];
    p->slice_task = t;
    p->slice_start = now;
    p->slice_line = add_line(r, TRACE_SLICE, now, t, 0, c);
}

static void close_slice(mp_run *r, int c, int now) {
    mp_cpu *p = &r->cpu[c];
    if (p->slice_task < 0)
        return;
    r->lines[p->slice_line - r->first_line].value = now - p->slice_start;
    p->slice_task = -1;
    r->new_lines = true;
}

// The queues

static bool may_run(const mp_run *r, int t, int c) {
    return (r->task[t].cpus >> c) & 1;
}

static void queue_push(mp_run *r, int q, int t) {
    task_queue *k = &r->queue[q];
    mp_task *m = &r->task[t];
    m->state = QUEUED;
    m->queue = q;
    m->prev = k->tail;
    m->next = -1;
    if (k->tail >= 0)
        r->task[k->tail].next = t;
    else
        k->head = t;
    k->tail = t;
    ++k->length;
}

static void queue_remove(mp_run *r, int t) {
    mp_task *m = &r->task[t];
    task_queue *k = &r->queue[m->queue];
    if (m->prev >= 0)
        r->task[m->prev].next = m->next;
    else
        k->head = m->next;
    if (m->next >= 0)
        r->task[m->next].prev = m->prev;
    else
        k->tail = m->prev;
    --k->length;
}

// The first task of queue q that may run on processor c, or -1.
static int first_for(const mp_run *r, int q, int c) {
    for (int t = r->queue[q].head; t >= 0; t = r->task[t].next)
        if (may_run(r, t, c))
            return t;
    return -1;
}

// A task joins after time 0: the shared queue, or the shortest queue it may run on.
static void join(mp_run *r, int t, int now) {
    if (!r->s->per_cpu) {
        queue_push(r, 0, t);
        return;
    }
    int best = -1;
    for (int c = 0; c < r->cpus; ++c)
        if (may_run(r, t, c) && (best < 0 || r->queue[c].length < r->queue[best].length))
            best = c;
    note(r, now, "%s joins cpu %d's queue, the shortest it may run on (%d waiting)",
         r->task[t].name, best, r->queue[best].length);
    queue_push(r, best, t);
}

// The caches

static cache_entry *entry(const mp_run *r, int t, int c) {
    return &r->cache[static_cast<size_t>(t) * static_cast<size_t>(r->cpus) +
                     static_cast<size_t>(c)];
}

static void warm_unlink(mp_run *r, int t, int c) {
    cache_entry *e = entry(r, t, c);
    mp_cpu *p = &r->cpu[c];
    if (e->prev >= 0)
        entry(r, e->prev, c)->next = e->next;
    else
        p->warm_head = e->next;
    if (e->next >= 0)
        entry(r, e->next, c)->prev = e->prev;
    else
        p->warm_tail = e->prev;
    p->warm_sum -= r->task[t].ws;
}

// t goes to the front of c's warm list; then the list is trimmed to the cache's size.
static void make_warm(mp_run *r, int t, int c, int now) {
    cache_entry *e = entry(r, t, c);
    mp_cpu *p = &r->cpu[c];
    e->state = WARM;
    e->prev = -1;
    e->next = p->warm_head;
    if (p->warm_head >= 0)
        entry(r, p->warm_head, c)->prev = t;
    else
        p->warm_tail = t;
    p->warm_head = t;
    p->warm_sum += r->task[t].ws;
    note(r, now, "%s is warm in cpu %d's cache", r->task[t].name, c);
    while (p->warm_sum > r->s->cache) {
        int last = p->warm_tail;
        warm_unlink(r, last, c);
        entry(r, last, c)->state = WARMING;
        entry(r, last, c)->count = r->s->warmup;
        note(r, now, "%s leaves cpu %d's cache: the working sets there add up to %lld > %d",
             r->task[last].name, c, static_cast<long long>(p->warm_sum + r->task[last].ws),
             r->s->cache);
    }
}

// Speed: the units a processor runs in a row with nothing to show for them are counted together
// (see run_multicpu).

// Units of time in a row that processor c can run its task, from the state it is in, with
// nothing to show for them in steps 5 and 6: the task neither gets warm, nor ends, nor leaves for
// I/O after any of them.
static int64_t quiet_units(const mp_run *r, int c) {
    const mp_task *m = &r->task[r->cpu[c].task];
    const cache_entry *e = entry(r, r->cpu[c].task, c);
    int64_t due = m->work_left; // work until something happens
    if (m->io_every > 0)
        due = std::min(due, static_cast<int64_t>(m->io_every - m->since_io));
    if (e->state == WARM) // R units of work a unit: those that leave some work due
        return (due - 1) / r->s->warm_rate;
    return std::max<int64_t>(0, std::min<int64_t>(due - 1, e->count - 1)); // 1 a unit
}

// Processor c's task starts or goes on running at instant from: when its next unit with
// something to show comes.
static void plan(mp_run *r, int c, int64_t from) {
    r->cpu[c].counted = from;
    r->cpu[c].event_at = from + quiet_units(r, c);
}

// Counts the units that processor c has run since they were last counted, up to instant to: the
// same as that many rounds of step 4 (run_unit), when none of them has anything to do in steps 5
// and 6.
static void count_units(mp_run *r, int c, int64_t to) {
    mp_cpu *p = &r->cpu[c];
    int64_t units = to - p->counted;
    p->counted = to;
    mp_task *m = &r->task[p->task];
    cache_entry *e = entry(r, p->task, c);
    int64_t work = e->state == WARM ? units * r->s->warm_rate : units;
    m->work_left -= static_cast<int>(work);
    m->since_io += static_cast<int>(work);
    m->time_ran += static_cast<int>(units);
    p->busy += units;
    if (e->state == WARM)
        p->warm += units;
    else
        e->count -= static_cast<int>(units);
}

// Steps

// Step 1: the timer puts every running task back at the tail of its queue.
static void timer(mp_run *r, int now) {
    for (int c = 0; c < r->cpus; ++c) {
        int t = r->cpu[c].task;
        if (t < 0)
            continue;
        count_units(r, c, now);
        r->cpu[c].task = -1;
        r->cpu[c].event_at = INT64_MAX;
        --r->running;
        note(r, now, "timer: cpu %d puts %s back at the tail of %s", c, r->task[t].name,
             r->s->per_cpu ? "its queue" : "the shared queue");
        queue_push(r, r->s->per_cpu ? c : 0, t);
    }
}

// The longest queue, the lowest-numbered on ties.
static int longest_queue(const mp_run *r) {
    int longest = 0;
    for (int o = 1; o < r->cpus; ++o)
        if (r->queue[o].length > r->queue[longest].length)
            longest = o;
    return longest;
}

// Step 2: an empty queue takes a task from the longest other.
static void steal(mp_run *r, int now) {
    for (int c = 0; c < r->cpus; ++c) {
        if (r->queue[c].length > 0)
            continue;
        // The longest other queue; c's own is empty, so the longest of all serves unless it is
        // c's (then all are empty).
        int longest = longest_queue(r);
        if (r->queue[longest].length == 0)
            continue;
        int t = first_for(r, longest, c);
        if (t < 0) {
            note(r, now, "cpu %d finds no task it may run in cpu %d's queue, the longest (%d)", c,
                 longest, r->queue[longest].length);
            continue;
        }
        note(r, now,
             "cpu %d steals %s from cpu %d: its own queue is empty, cpu %d's the longest (%d)", c,
             r->task[t].name, longest, longest, r->queue[longest].length);
        queue_remove(r, t);
        queue_push(r, c, t);
    }
}

// A task with no work left ends at end; one due for I/O leaves for it.
static void finish(mp_run *r, int t, int end) {
    mp_task *m = &r->task[t];
    m->state = DONE;
    m->end = end;
    r->end = end;
    ++r->done;
}

// Step 3: every idle processor takes the first task of its queue that may run on it.
static void dispatch(mp_run *r, int now) {
    for (int c = 0; c < r->cpus; ++c) {
        mp_cpu *p = &r->cpu[c];
        while (p->task < 0) {
            int q = r->s->per_cpu ? c : 0;
            int t = first_for(r, q, c);
            if (t < 0)
                break;
            queue_remove(r, t);
            mp_task *m = &r->task[t];
            cache_entry *e = entry(r, t, c);
            const char *where = r->s->per_cpu ? "its queue" : "the shared queue";
            if (e->state == WARM)
                note(r, now, "cpu %d takes %s: first in %s that may run on it (warm here)", c,
                     m->name, where);
            else if (e->state == WARMING)
                note(r, now,
                     "cpu %d takes %s: first in %s that may run on it (warming here, %d to go)", c,
                     m->name, where, e->count);
            else
                note(r, now,
                     "cpu %d takes %s: first in %s that may run on it (cold here: it starts "
                     "warming, %d to go)",
                     c, m->name, where, r->s->warmup);
            if (e->state == COLD) {
                e->state = WARMING;
                e->count = r->s->warmup;
                if (r->s->warmup == 0)
                    make_warm(r, t, c, now);
            }
            // The same task taken again by the same processor goes on in the same slice.
            if (p->slice_task != t) {
                close_slice(r, c, now);
                open_slice(r, c, t, now);
            }
            if (m->work_left == 0) { // nothing to run: a slice of 0
                close_slice(r, c, now);
                finish(r, t, now);
                continue;
            }
            m->state = RUNNING;
            p->task = t;
            ++r->running;
            plan(r, c, now);
        }
        if (p->task < 0) // idle: the slice that the timer stopped ends here
            close_slice(r, c, now);
    }
}

// Steps 4 to 6 for processor c at now: one unit of running, the cache, the end of the task.
static void run_unit(mp_run *r, int c) {
    mp_cpu *p = &r->cpu[c];
    int t = p->task;
    mp_task *m = &r->task[t];
    cache_entry *e = entry(r, t, c);
    int work = e->state == WARM ? r->s->warm_rate : 1;
    work = std::min(work, m->work_left);
    if (m->io_every > 0)
        work = std::min(work, m->io_every - m->since_io);
    m->work_left -= work;
    m->since_io += work;
    ++m->time_ran;
    ++p->busy;
    p->warm += e->state == WARM ? 1 : 0;
    if (e->state == WARMING)
        --e->count;
}

static void after_unit(mp_run *r, int c, int now) {
    mp_cpu *p = &r->cpu[c];
    int t = p->task;
    mp_task *m = &r->task[t];
    cache_entry *e = entry(r, t, c);
    if (e->state == WARMING && e->count <= 0)
        make_warm(r, t, c, now);
    if (m->work_left == 0) {
        p->task = -1;
        --r->running;
        close_slice(r, c, now + 1);
        finish(r, t, now + 1);
    } else if (m->io_every > 0 && m->since_io == m->io_every) {
        p->task = -1;
        --r->running;
        close_slice(r, c, now + 1);
        m->since_io = 0;
        m->state = IN_IO;
        m->io_total += m->io_time;
        add_line(r, TRACE_IO, now + 1, t, m->io_time, -1);
        if (static_cast<int64_t>(now) + 1 + m->io_time > INT_MAX)
            fatal(program_invocation_short_name, 0,
                  "the simulated clock overflows (the run lasts past 2147483647)");
        ready_heap_push(&r->io, now + 1 + m->io_time, r->io_started++, t);
    }
}

// Setup and the run

// With --per-cpu, the tasks there at time 0 dealt out in rounds. The search for a processor's
// next task starts at the first task not yet dealt, so that tasks that may run anywhere are dealt
// in one pass over the list.
static void deal(mp_run *r, const std::vector<int> &at_zero) {
    std::vector<bool> dealt(at_zero.size(), false);
    size_t left = at_zero.size(), first = 0;
    while (left > 0) {
        for (int c = 0; c < r->cpus && left > 0; ++c) {
            while (dealt[first])
                ++first;
            for (size_t i = first; i < at_zero.size(); ++i)
                if (!dealt[i] && may_run(r, at_zero[i], c)) {
                    dealt[i] = true;
                    --left;
                    note(r, 0, "%s is dealt to cpu %d", r->task[at_zero[i]].name, c);
                    queue_push(r, c, at_zero[i]);
                    break;
                }
        }
    }
}

static void report(mp_run *r) {
    int64_t wait = 0, turnaround = 0;
    for (int t = 0; t < r->n; ++t) {
        const mp_task *m = &r->task[t];
        int64_t ta = m->end - m->arrival;
        turnaround += ta;
        wait += ta - m->time_ran - m->io_total;
    }
    add_line(r, TRACE_END, r->end, -1, 0, -1);
    add_line(r, TRACE_BLANK, 0, -1, 0, -1);
    add_line(r, TRACE_AVERAGE_WAIT, 0, -1, wait / r->n, -1);
    add_line(r, TRACE_AVERAGE_TURNAROUND, 0, -1, turnaround / r->n, -1);
    write_lines(r);
    for (int c = 0; c < r->cpus; ++c) {
        trace_line l = {};
        l.kind = TRACE_CPU;
        l.cpu = c;
        l.value = r->cpu[c].busy;
        l.warm = r->cpu[c].warm;
        trace_write(r->out, &l);
    }
}

// The first instant from now on, after 0, at which a step that comes every `every` units acts.
static int64_t first_multiple(int64_t now, int every) {
    return now == 0 ? every : (now + every - 1) / every * every;
}

void run_multicpu(const lab_task *tasks, size_t count, const lab_settings *s, trace_out *out) {
    if (count == 0)
        return;
    if (count > INT_MAX / 64)
        fatal(program_invocation_short_name, 0, "too many tasks for one run (%zu)", count);
    mp_run run = {};
    mp_run *r = &run;
    r->s = s;
    r->n = static_cast<int>(count);
    r->cpus = s->cpus;
    r->out = out;
    uint64_t all = s->cpus >= 64 ? ~uint64_t{0} : (uint64_t{1} << s->cpus) - 1;
    // The two large arrays, every record of which is set below (big_memory.h: huge pages).
    r->task = static_cast<mp_task *>(big_alloc(count * sizeof(mp_task)));
    r->cache = static_cast<cache_entry *>(
        big_alloc(count * static_cast<size_t>(s->cpus) * sizeof(cache_entry)));
    if (r->task == nullptr || r->cache == nullptr)
        fatal(program_invocation_short_name, ENOMEM, "the run's records");
    r->queue = static_cast<task_queue *>(lab_alloc(s->cpus, sizeof(task_queue)));
    r->cpu = static_cast<mp_cpu *>(lab_alloc(s->cpus, sizeof(mp_cpu)));
    for (int c = 0; c < s->cpus; ++c) {
        r->queue[c] = {-1, -1, 0};
        r->cpu[c] = {-1, -1, 0, 0, -1, -1, 0, 0, 0, 0, INT64_MAX};
    }
    for (int t = 0; t < r->n; ++t)
        if ((tasks[t].cpus & ~all) != 0) {
            fflush(stdout);
            fprintf(stderr,
                    "%s: line %ld: cpus= names a processor that the run does not have "
                    "(it has %d: 0 to %d)\n",
                    program_invocation_short_name, tasks[t].line, s->cpus, s->cpus - 1);
            exit(1);
        }
    // The tasks are numbered in order of arrival, then of the list: the order in which they
    // join, and, as each task's lines come roughly in that order too, the run goes through its
    // records and names in a row (bench/schedsim.sh, the multiprocessor line).
    int *order = arrival_order(tasks, r->n);
    task_name *name = static_cast<task_name *>(filled_array(count, sizeof(task_name)));
    char *names = names_in_order(tasks, order, r->n, name);
    for (int t = 0; t < r->n; ++t) {
        if (t + 8 < r->n) // the lines lie at random: asked for a few tasks ahead
            __builtin_prefetch(&tasks[order[t + 8]]);
        const lab_task *in = &tasks[order[t]];
        r->task[t] = {.name = name[t].text,
                      .name_length = name[t].length,
                      .cpus = in->cpus != 0 ? in->cpus : all,
                      .arrival = in->arrival,
                      .ws = in->ws,
                      .io_every = in->io_every,
                      .io_time = in->io_time,
                      .work_left = in->length,
                      .since_io = 0,
                      .io_total = 0,
                      .time_ran = 0,
                      .end = 0,
                      .state = NOT_YET,
                      .queue = 0,
                      .prev = -1,
                      .next = -1};
        for (int c = 0; c < s->cpus; ++c)
            *entry(r, t, c) = {COLD, 0, -1, -1};
    }
    free(order);
    free(name);
    ready_heap_init(&r->io, r->n);
    int next_arrival = 0;
    // The next instants of the timer and of stealing (never, without stealing).
    bool stealing = s->per_cpu && s->peek > 0;
    int64_t next_timer = first_multiple(0, s->quantum);
    int64_t next_steal = stealing ? first_multiple(0, s->peek) : INT64_MAX;

    for (int now = 0; r->done < r->n;) {
        // 0. Arrivals, then ends of I/O.
        std::vector<int> at_zero;
        for (; next_arrival < r->n && r->task[next_arrival].arrival == now; ++next_arrival) {
            int t = next_arrival;
            add_line(r, TRACE_ARRIVES, now, t, 0, -1);
            if (now == 0 && s->per_cpu)
                at_zero.push_back(t);
            else
                join(r, t, now);
        }
        if (!at_zero.empty())
            deal(r, at_zero);
        while (r->io.size > 0 && ready_heap_top(&r->io)->key == now)
            join(r, ready_heap_pop(&r->io), now);
        // 1. The timer, 2. stealing, 3. dispatch.
        if (now == next_timer) {
            timer(r, now);
            next_timer += s->quantum;
        }
        if (now == next_steal) {
            steal(r, now);
            next_steal += s->peek;
        }
        if (r->running < s->cpus) // some processor is idle
            dispatch(r, now);
        if (r->running ==
            0) { // nothing runs, and every queue is empty: on to the next arrival or I/O end
            write_lines(r);
            int64_t next = INT64_MAX;
            if (next_arrival < r->n)
                next = r->task[next_arrival].arrival;
            if (r->io.size > 0)
                next = std::min(next, ready_heap_top(&r->io)->key);
            if (next == INT64_MAX)
                break;
            now = static_cast<int>(next);
            next_timer = first_multiple(now, s->quantum);
            if (stealing)
                next_steal = first_multiple(now, s->peek);
            continue;
        }
        // Speed: the model goes from one instant at which anything can happen to the next, not
        // one unit at a time. Those instants are the ones at which steps 0 to 3 may act (an
        // arrival, an I/O end, the timer, stealing), and the units after which a running task
        // gets warm, ends or leaves for I/O (each processor's event_at, from plan). At the units
        // between, steps 0 to 3 and 5 and 6 have nothing to do, and step 4 does the same on each
        // processor every unit: those units are counted when they matter (count_units), at the
        // processor's next event or when the timer takes its task (bench/schedsim.sh, the
        // multiprocessor line).
        int64_t next = std::min(next_timer, next_steal);
        if (next_arrival < r->n)
            next = std::min<int64_t>(next, r->task[next_arrival].arrival);
        if (r->io.size > 0)
            next = std::min(next, ready_heap_top(&r->io)->key);
        int64_t at = next;
        for (int c = 0; c < s->cpus; ++c)
            at = std::min(at, r->cpu[c].event_at);
        if (at >= INT_MAX) // a unit would run at 2147483647 or later
            fatal(program_invocation_short_name, 0,
                  "the simulated clock overflows (the run lasts past 2147483647)");
        now = static_cast<int>(at);
        if (at == next) // steps 0 to 3 first, then whatever unit comes due at this instant
            continue;
        // 4. Run, 5. warm, 6. end, for the processors whose task has something to show after
        // this unit; the others' units are counted later.
        for (int c = 0; c < s->cpus; ++c)
            if (r->cpu[c].event_at == now) {
                count_units(r, c, now);
                run_unit(r, c);
            }
        for (int c = 0; c < s->cpus; ++c)
            if (r->cpu[c].event_at == now) {
                after_unit(r, c, now);
                if (r->cpu[c].task >= 0) // it goes on running here
                    plan(r, c, now + 1);
                else
                    r->cpu[c].event_at = INT64_MAX;
            }
        ++now;
        write_lines(r);
    }
    report(r);
    free(r->task);
    free(names);
    free(r->cache);
    free(r->queue);
    free(r->cpu);
    ready_heap_free(&r->io);
}
