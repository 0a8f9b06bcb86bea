// From what schedreal's tasks recorded, in nanoseconds, to a trace in whole units that schedview
// reads like schedsim's: one line per stretch a task ran, its arrivals, I/O and, on one
// processor, the idle time.
#include "schedreal.h"

#include <algorithm>
#include <map>

// A stretch of one task on the way to the trace.
struct piece {
    size_t task;
    int64_t start, end; // nanoseconds, then units
    bool io_after;
    int cpu;
    // Nanoseconds: where its start may move back to, its task's arrival or the end of the I/O
    // before it; and where its end may move on to. On several processors the middle of the pause
    // between the task's stretch before and this one bounds the first, and the middle of the
    // pause before its next stretch the second.
    int64_t earliest;
    int64_t latest;
};

// Nanoseconds from the start of the run to the nearest unit (halves up).
static int64_t to_units(int64_t ns, int64_t unit_ns) {
    return ns <= 0 ? 0 : (ns + unit_ns / 2) / unit_ns;
}

// Every task's stretches in time order, in units.
static std::vector<piece> stretches_in_units(const std::vector<real_task> &tasks,
                                             const std::vector<measured_task> &measured,
                                             int64_t unit_ns, bool several) {
    std::vector<piece> all;
    for (size_t i = 0; i < measured.size(); ++i) {
        int64_t earliest = tasks[i].arrival * unit_ns;
        const std::vector<stretch> &own = measured[i].stretches;
        for (size_t k = 0; k < own.size(); ++k) {
            const stretch &s = own[k];
            // On several processors a task's stretch meets the others on its own processor,
            // but the task itself is on one processor at a time: its stretch may reach no
            // further than the middle of the pause before its next one, and the next may begin
            // no earlier than that.
            int64_t latest = INT64_MAX;
            if (several && k + 1 < own.size())
                latest = s.end_ns + (own[k + 1].start_ns - s.end_ns) / 2;
            all.push_back({i, s.start_ns, s.end_ns, s.io_after != 0, static_cast<int>(s.cpu),
                           earliest, latest});
            if (s.io_after != 0)
                earliest = s.end_ns + tasks[i].io_time * unit_ns;
            if (latest != INT64_MAX)
                earliest = std::max(earliest, latest);
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const piece &a, const piece &b) { return a.start < b.start; });
    // Rounding each end on its own would turn a short pause (a switch from one task to another,
    // an interrupt) that straddles half a unit into an idle unit that never was, and take that
    // unit from a task. So two stretches on one processor less than half a unit apart meet in
    // the middle of the pause, and only a longer one can show as idle. But an I/O begins where
    // its task stopped, and no task starts before it arrives or before its I/O ends: the
    // meeting point moves for them. (On one processor stretches do not overlap; if two did by a
    // few microseconds of measurement, they meet in the middle too.)
    std::map<int, size_t> last_on; // processor -> the piece that ran there last
    for (size_t k = 0; k < all.size(); ++k) {
        piece &p = all[k];
        auto found = last_on.find(p.cpu);
        if (found != last_on.end()) {
            piece &before = all[found->second];
            if (p.start - before.end < unit_ns / 2) {
                int64_t meet =
                    before.io_after ? before.end : before.end + (p.start - before.end) / 2;
                meet = std::max(meet, p.earliest);
                if (!before.io_after)
                    before.end = std::max(std::min(meet, before.latest), before.start);
                p.start = meet;
            }
            p.end = std::max(p.end, p.start);
        }
        last_on[p.cpu] = k;
    }
    // In units now; the same rules once more, so that rounding cannot break them either.
    std::vector<int64_t> earliest(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i)
        earliest[i] = tasks[i].arrival;
    for (piece &p : all) {
        const real_task &t = tasks[p.task];
        p.start = std::max(to_units(p.start, unit_ns), earliest[p.task]);
        // A task of length 0 runs for no time, whatever a neighbour's pause added to it.
        p.end = t.length == 0 ? p.start : std::max(to_units(p.end, unit_ns), p.start);
        if (p.io_after)
            earliest[p.task] = p.end + t.io_time;
        if (several) // the task is on one processor at a time
            earliest[p.task] = std::max(earliest[p.task], p.end);
    }
    return all;
}

// Leaves out the stretches that round to nothing, except a task's last when it has no other
// (a task of length 0 still shows when it ended) and one that ends in I/O (a task leaves for
// I/O from a stretch of running), and joins a task's stretches that touch on one processor with
// nothing of the task's or the processor's between them.
static std::vector<piece> kept_stretches(const std::vector<piece> &all, size_t task_count) {
    std::vector<int64_t> nonzero(task_count, 0), last(task_count, -1);
    for (size_t k = 0; k < all.size(); ++k) {
        nonzero[all[k].task] += all[k].end > all[k].start ? 1 : 0;
        last[all[k].task] = static_cast<int64_t>(k);
    }
    std::vector<piece> kept;
    std::map<int, size_t> last_on;              // processor -> its last kept stretch
    std::vector<size_t> last_of(task_count, 0); // task -> its last kept stretch, plus 1
    for (size_t k = 0; k < all.size(); ++k) {
        const piece &p = all[k];
        bool lone_zero = nonzero[p.task] == 0 && last[p.task] == static_cast<int64_t>(k);
        if (p.end == p.start && !lone_zero && !p.io_after)
            continue;
        auto on = last_on.find(p.cpu);
        if (on != last_on.end() && last_of[p.task] == on->second + 1) {
            piece &before = kept[on->second];
            if (before.end == p.start && !before.io_after) {
                before.end = p.end;
                before.io_after = p.io_after;
                continue;
            }
        }
        last_on[p.cpu] = kept.size();
        last_of[p.task] = kept.size() + 1;
        kept.push_back(p);
    }
    return kept;
}

// A line with its place among the lines of one instant: a task that leaves for I/O at the end
// of a stretch, then tasks that arrive, then whoever runs (or the idle processor) from then on,
// processor by processor, in the order of the stretches; an I/O that ends a stretch of nothing
// comes right after it.
struct placed_line {
    real_line line;
    int rank;
    size_t order;
};

std::vector<real_line> make_trace(const std::vector<real_task> &tasks,
                                  const std::vector<measured_task> &measured, int64_t unit_ns,
                                  bool several, trace_figures *figures) {
    std::vector<piece> all = stretches_in_units(tasks, measured, unit_ns, several);
    std::vector<piece> kept = kept_stretches(all, tasks.size());

    std::vector<placed_line> placed;
    for (size_t i = 0; i < tasks.size(); ++i)
        placed.push_back({{tasks[i].arrival, LINE_ARRIVES, i, 0, -1}, 1, i});
    int64_t clock = 0;
    std::vector<int64_t> ended(tasks.size(), 0);
    std::vector<int> was_on(tasks.size(), -1); // the processor of the task's last run
    int64_t migrations = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
        const piece &p = kept[k];
        // Several processors may be busy at once, or idle at once: an idle line would say
        // nothing of which one, so only one processor has them.
        if (p.start > clock && !several)
            placed.push_back({{clock, LINE_IDLE, 0, p.start - clock, p.cpu}, 2, 3 * k});
        placed.push_back({{p.start, LINE_RUN, p.task, p.end - p.start, p.cpu}, 2, 3 * k + 1});
        if (p.io_after)
            placed.push_back({{p.end, LINE_IO, p.task, tasks[p.task].io_time, p.cpu},
                              p.end > p.start ? 0 : 2,
                              3 * k + 2});
        clock = p.end;
        ended[p.task] = p.end;
        migrations += was_on[p.task] >= 0 && was_on[p.task] != p.cpu ? 1 : 0;
        was_on[p.task] = p.cpu;
    }
    std::sort(placed.begin(), placed.end(), [](const placed_line &a, const placed_line &b) {
        if (a.line.time != b.line.time)
            return a.line.time < b.line.time;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.line.cpu != b.line.cpu ? a.line.cpu < b.line.cpu : a.order < b.order;
    });
    std::vector<real_line> lines;
    for (const placed_line &l : placed)
        lines.push_back(l.line);

    // turnaround = end - arrival; waiting = turnaround - length - time in I/O
    int64_t end = 0, waiting = 0, turnaround = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        const task_record &r = measured[i].record;
        if (r.lost > 0) // its last stretches were not kept: it ended where it says
            ended[i] = std::max(ended[i], to_units(r.end_ns, unit_ns));
        int64_t t = ended[i] - tasks[i].arrival;
        turnaround += t;
        waiting += t - tasks[i].length - r.io_count * tasks[i].io_time;
        end = std::max(end, ended[i]);
    }
    int64_t count = static_cast<int64_t>(tasks.size());
    figures->end = end;
    figures->average_waiting = count > 0 ? waiting / count : 0; // truncated toward zero
    figures->average_turnaround = count > 0 ? turnaround / count : 0;
    figures->several = several;
    figures->migrations = migrations;
    return lines;
}

// The lab's record of a line of each kind.
static trace_kind record_kind(line_kind kind) {
    switch (kind) {
    case LINE_IO:
        return TRACE_IO;
    case LINE_ARRIVES:
        return TRACE_ARRIVES;
    case LINE_RUN:
        return TRACE_SLICE;
    case LINE_IDLE:
        break;
    }
    return TRACE_IDLE;
}

// One line of the trace: its time, its task (null for none), its number (a length, an average)
// and its processor (-1: none, or the run has one).
static void write_line(trace_out *out, trace_kind kind, int64_t time, const std::string *name,
                       int64_t value, int cpu = -1) {
    trace_line l = {};
    l.kind = kind;
    l.time = time;
    if (name != nullptr) {
        l.name = name->data();
        l.name_length = name->size();
    }
    l.value = value;
    l.cpu = cpu;
    trace_write(out, &l);
}

void print_trace(trace_out *out, const std::vector<real_task> &tasks,
                 const std::vector<measured_task> &measured, int64_t unit_ns,
                 const std::vector<real_line> &lines, const trace_figures &figures) {
    if (figures.several)
        trace_printf(out,
                     "# migrations: %lld (a task's slice on another processor than its slice "
                     "before)\n",
                     static_cast<long long>(figures.migrations));
    for (size_t i = 0; i < tasks.size(); ++i) {
        const task_record &r = measured[i].record;
        if (r.lost > 0)
            trace_printf(out,
                         "# %s: %lld more stretches (%lld units) came after its %lld recorded "
                         "ones and are not shown\n",
                         tasks[i].name.c_str(), static_cast<long long>(r.lost),
                         static_cast<long long>(to_units(r.lost_ns, unit_ns)),
                         static_cast<long long>(r.recorded));
    }
    for (const real_line &l : lines) {
        const std::string *name = l.kind == LINE_IDLE ? nullptr : &tasks[l.task].name;
        int cpu = figures.several && l.kind == LINE_RUN ? l.cpu : -1;
        write_line(out, record_kind(l.kind), l.time, name, l.value, cpu);
    }
    write_line(out, TRACE_END, figures.end, nullptr, 0);
    write_line(out, TRACE_BLANK, 0, nullptr, 0);
    write_line(out, TRACE_AVERAGE_WAIT, 0, nullptr, figures.average_waiting);
    write_line(out, TRACE_AVERAGE_TURNAROUND, 0, nullptr, figures.average_turnaround);
}
