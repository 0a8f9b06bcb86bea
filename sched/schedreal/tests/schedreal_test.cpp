// schedreal: the trace made from measured stretches against a reference on random schedules, the
// real runs (whatever the machine, and the real-time policies where they are allowed), what it
// refuses, and that no process of a run is left behind however the run ends.
#include "cli_checks.h"
#include "schedreal.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using namespace demo_test;

// ---- The trace maker, on schedules made up in whole units ----

std::string printed(const std::vector<real_task> &tasks, const std::vector<measured_task> &m,
                    int64_t unit_ns, bool several = false) {
    trace_figures f;
    std::vector<real_line> lines = make_trace(tasks, m, unit_ns, several, &f);
    temp_dir d;
    int fd = open(d.file("trace").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0) << strerror(errno);
    trace_out out;
    trace_open(&out, fd);
    print_trace(&out, tasks, m, unit_ns, lines, f);
    EXPECT_TRUE(trace_flush(&out)) << strerror(out.error);
    trace_close(&out);
    close(fd);
    return read_file(d.file("trace"));
}

// schedview, which draws these traces, reads the trace without a complaint.
void expect_schedview_reads(const std::string &trace) {
    temp_dir d;
    write_file(d.file("trace"), trace);
    run_result r = run_program({bin_path("schedview"), d.file("trace")});
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err << "\n" << trace;
}

real_task task(const char *name, int arrival, int length, int every = 0, int time = 0) {
    return {name, arrival, length, 0, every, time, 0};
}

// A stretch as a test writes it: on processor 0 unless it says otherwise.
struct span {
    int64_t start_ns, end_ns, io_after;
    int64_t cpu = 0;
};

measured_task measured(const std::vector<span> &spans) {
    measured_task m{};
    m.record.recorded = static_cast<int64_t>(spans.size());
    for (const span &s : spans) {
        m.record.end_ns = s.end_ns;
        m.record.io_count += s.io_after;
        m.stretches.push_back({s.start_ns, s.end_ns, s.io_after, s.cpu});
    }
    return m;
}

bool pick_half(std::mt19937 &rng) {
    return (rng() & 1) != 0;
}

// One slice of a made-up schedule, in units.
struct unit_slice {
    size_t task;
    int64_t start, end;
    bool io_after;
};

// Runs tasks in random slices, a random ready task at a time, sometimes leaving the processor
// idle as if another program ran: any schedule, not one policy's, since the trace maker must
// reproduce whatever happened.
std::vector<unit_slice> random_schedule(const std::vector<real_task> &tasks, std::mt19937 &rng) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    size_t n = tasks.size();
    std::vector<int64_t> left(n), since_io(n, 0), ready_at(n);
    std::vector<bool> done(n, false);
    for (size_t i = 0; i < n; ++i) {
        left[i] = tasks[i].length;
        ready_at[i] = tasks[i].arrival;
    }
    std::vector<unit_slice> slices;
    int64_t t = 0;
    for (;;) {
        std::vector<size_t> ready;
        int64_t next = INT64_MAX;
        for (size_t i = 0; i < n; ++i)
            if (!done[i]) {
                next = std::min(next, ready_at[i]);
                if (ready_at[i] <= t)
                    ready.push_back(i);
            }
        if (next == INT64_MAX)
            return slices;
        if (ready.empty() || pick(0, 9) == 0) { // idle until one is ready, or for a while
            t = ready.empty() ? next : t + pick(1, 3);
            continue;
        }
        size_t i = ready[static_cast<size_t>(pick(0, static_cast<int>(ready.size()) - 1))];
        const real_task &k = tasks[i];
        int64_t run = std::min<int64_t>(pick(1, 6), left[i]);
        if (k.io_every > 0)
            run = std::min<int64_t>(run, k.io_every - since_io[i]);
        slices.push_back({i, t, t + run, false});
        t += run;
        left[i] -= run;
        since_io[i] += run;
        if (left[i] == 0) {
            done[i] = true;
        } else if (k.io_every > 0 && since_io[i] == k.io_every) {
            slices.back().io_after = true;
            since_io[i] = 0;
            ready_at[i] = t + k.io_time;
        } else {
            ready_at[i] = t;
        }
    }
}

// The stretches that the tasks' processes would record for the schedule: every boundary off the
// unit by less than half a unit, and cut in pieces that rounding puts back together.
std::vector<measured_task> measure(const std::vector<real_task> &tasks,
                                   const std::vector<unit_slice> &slices, int64_t unit,
                                   std::mt19937 &rng) {
    auto frac = [&rng, unit](double lo, double hi) {
        return static_cast<int64_t>(std::uniform_real_distribution<double>(lo, hi)(rng) *
                                    static_cast<double>(unit));
    };
    const int64_t gap = gap_ns(unit);
    std::vector<std::vector<span>> per(tasks.size());
    int zeros_here = 0;
    for (size_t k = 0; k < slices.size(); ++k) {
        const unit_slice &s = slices[k];
        if (s.end == s.start) { // a task of length 0: a moment just before the unit
            ++zeros_here;
            int64_t at = s.start * unit - unit / 25 + zeros_here * (unit / 100);
            per[s.task].push_back({at, at + unit / 200, 0});
            continue;
        }
        zeros_here = 0;
        int64_t start = s.start * unit + frac(0.05, 0.15);
        int64_t end = s.end * unit - frac(0.05, 0.15);
        // A switch from another task that straddles the half unit, a little more of it
        // before: right only if both ends are taken to the middle of the pause.
        if (k > 0 && slices[k - 1].end == s.start && slices[k - 1].task != s.task &&
            slices[k - 1].end > slices[k - 1].start && pick_half(rng)) {
            span &before = per[slices[k - 1].task].back();
            before.end_ns = s.start * unit + unit / 2 - gap / 2;
            start = s.start * unit + unit / 2 + gap / 4;
        }
        int64_t length = s.end - s.start;
        if (length >= 2 && pick_half(rng)) { // an interruption around a unit inside it
            int64_t at =
                (s.start + 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(length - 1))) *
                unit;
            int64_t pause = std::min(unit / 3, 2 * gap);
            per[s.task].push_back({start, at - pause / 2, 0});
            start = at + pause / 2;
        }
        per[s.task].push_back({start, end, s.io_after ? 1 : 0});
    }
    std::vector<measured_task> m;
    for (auto &stretches : per)
        m.push_back(measured(stretches));
    return m;
}

// The end line and the averages of a run whose tasks ended at ended[i] after io[i] I/Os each.
std::string report_lines(const std::vector<real_task> &tasks, const std::vector<int64_t> &ended,
                         const std::vector<int64_t> &io) {
    int64_t end = 0, waiting = 0, turnaround = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        int64_t t = ended[i] - tasks[i].arrival;
        turnaround += t;
        waiting += t - tasks[i].length - io[i] * tasks[i].io_time;
        end = std::max(end, ended[i]);
    }
    int64_t n = static_cast<int64_t>(tasks.size());
    char buf[200];
    snprintf(buf, sizeof buf,
             "%lld\tend:\n\naverage waiting time = %lld\naverage turn around time = %lld\n",
             static_cast<long long>(end), static_cast<long long>(waiting / n),
             static_cast<long long>(turnaround / n));
    return buf;
}

// The trace that the rules give for a schedule in whole units: a task's slices that touch with
// nothing between them and no I/O at the first's end are one; the time between slices is idle;
// at one instant, I/O first, then arrivals, then who runs.
std::string expected_trace(const std::vector<real_task> &tasks,
                           const std::vector<unit_slice> &slices) {
    std::vector<unit_slice> joined;
    for (const unit_slice &s : slices) {
        if (!joined.empty() && joined.back().task == s.task && joined.back().end == s.start &&
            !joined.back().io_after && s.end > s.start) {
            joined.back().end = s.end;
            joined.back().io_after = s.io_after;
        } else {
            joined.push_back(s);
        }
    }
    std::map<std::pair<int64_t, int>, std::string> at; // (time, rank) -> lines
    char buf[200];
    for (const real_task &t : tasks) {
        snprintf(buf, sizeof buf, "%d\t%s: arrives\n", t.arrival, t.name.c_str());
        at[{t.arrival, 1}] += buf;
    }
    int64_t clock = 0;
    std::vector<int64_t> ended(tasks.size(), 0), io(tasks.size(), 0);
    for (const unit_slice &s : joined) {
        const real_task &t = tasks[s.task];
        if (s.start > clock) {
            snprintf(buf, sizeof buf, "%lld\tidle for %lld\n", static_cast<long long>(clock),
                     static_cast<long long>(s.start - clock));
            at[{clock, 2}] += buf;
        }
        snprintf(buf, sizeof buf, "%lld\t%s: %lld\n", static_cast<long long>(s.start),
                 t.name.c_str(), static_cast<long long>(s.end - s.start));
        at[{s.start, 2}] += buf;
        if (s.io_after) {
            snprintf(buf, sizeof buf, "%lld\t%s: io %d\n", static_cast<long long>(s.end),
                     t.name.c_str(), t.io_time);
            at[{s.end, 0}] += buf;
            ++io[s.task];
        }
        clock = s.end;
        ended[s.task] = s.end;
    }
    std::string out;
    for (const auto &entry : at)
        out += entry.second;
    return out + report_lines(tasks, ended, io);
}

TEST(SchedrealTrace, ReproducesRandomSchedulesInWholeUnits) {
    std::mt19937 rng(20240611);
    const int64_t units[] = {1000000, 250000, 100000000};
    for (int round = 0; round < 600; ++round) {
        std::vector<real_task> tasks;
        int n = 1 + static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) {
            char name[16];
            snprintf(name, sizeof name, "T%d", i + 1);
            int length = rng() % 6 == 0 ? 0 : static_cast<int>(rng() % 30) + 1;
            int every = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % 8) + 1;
            tasks.push_back({name, static_cast<int>(rng() % 20), length, 0, every,
                             static_cast<int>(rng() % 7), 0});
        }
        int64_t unit = units[round % 3];
        std::vector<unit_slice> slices = random_schedule(tasks, rng);
        std::vector<measured_task> m = measure(tasks, slices, unit, rng);
        std::string trace = printed(tasks, m, unit);
        ASSERT_EQ(trace, expected_trace(tasks, slices)) << "round " << round;
        if (round % 20 == 0)
            expect_schedview_reads(trace);
    }
}

// The cases that the random schedules do not make.
TEST(SchedrealTrace, EdgeCases) {
    const int64_t ms = 1000000;
    struct edge_case {
        const char *what;
        std::vector<real_task> tasks;
        std::vector<measured_task> measured;
        std::string trace;
    };
    measured_task full = measured({{0, 2 * ms, 0}, {4 * ms, 6 * ms, 0}});
    full.record.lost = 3;
    full.record.lost_ns = 2 * ms;
    full.record.end_ns = 12 * ms;
    const edge_case cases[] = {
        {"a moment of another task rounds to nothing and is left out",
         {task("A", 0, 10), task("B", 0, 5)},
         {measured({{0, 10 * ms, 0}}),
          measured({{10 * ms + 200000, 10 * ms + 300000, 0}, {11 * ms, 16 * ms, 0}})},
         "0\tA: arrives\n0\tB: arrives\n0\tA: 10\n10\tidle for 1\n11\tB: 5\n16\tend:\n\n"
         "average waiting time = 5\naverage turn around time = 13\n"},
        {"a pause of half a unit or more is rounded on its own: here to an idle unit",
         {task("A", 0, 9), task("B", 0, 11)},
         {measured({{0, 9 * ms + 200000, 0}}), measured({{9 * ms + 700000, 20 * ms, 0}})},
         "0\tA: arrives\n0\tB: arrives\n0\tA: 9\n9\tidle for 1\n10\tB: 10\n20\tend:\n\n"
         "average waiting time = 4\naverage turn around time = 14\n"},
        {"a shorter one across the half unit: both ends go to its middle",
         {task("A", 0, 9), task("B", 0, 11)},
         {measured({{0, 9 * ms + 250000, 0}}), measured({{9 * ms + 700000, 20 * ms, 0}})},
         "0\tA: arrives\n0\tB: arrives\n0\tA: 9\n9\tB: 11\n20\tend:\n\n"
         "average waiting time = 4\naverage turn around time = 14\n"},
        {"the same within one task: its two stretches join",
         {task("A", 0, 9)},
         {measured({{0, 4 * ms + 450000, 0}, {4 * ms + 700000, 9 * ms, 0}})},
         "0\tA: arrives\n0\tA: 9\n9\tend:\n\naverage waiting time = 0\n"
         "average turn around time = 9\n"},
        {"stretches that overlap (they cannot on one processor) meet in the middle too",
         {task("A", 0, 10), task("B", 0, 10)},
         {measured({{0, 10 * ms, 0}}), measured({{8 * ms, 20 * ms, 0}})},
         "0\tA: arrives\n0\tB: arrives\n0\tA: 9\n9\tB: 11\n20\tend:\n\n"
         "average waiting time = 4\naverage turn around time = 14\n"},
        {"a task of length 0 shows as a slice of 0 where it ended (the pause before it moves "
         "its start back, not its end)",
         {task("A", 0, 4), task("Z", 2, 0)},
         {measured({{0, 3 * ms + 700000, 0}}), measured({{4 * ms + 100000, 4 * ms + 600000, 0}})},
         "0\tA: arrives\n0\tA: 4\n2\tZ: arrives\n4\tZ: 0\n4\tend:\n\n"
         "average waiting time = 1\naverage turn around time = 3\n"},
        {"back from I/O no earlier than the I/O ends, though the pause before has its middle "
         "earlier; an I/O begins where its task stopped",
         {task("D", 0, 4, 2, 2), task("C", 0, 2)},
         {measured({{600000, 2 * ms + 600000, 1}, {4 * ms + 650000, 6 * ms + 700000, 0}}),
          measured({{2 * ms + 650000, 4 * ms + 200000, 0}})},
         "0\tD: arrives\n0\tC: arrives\n0\tidle for 1\n1\tD: 2\n3\tD: io 2\n3\tC: 2\n"
         "5\tD: 2\n7\tend:\n\naverage waiting time = 2\naverage turn around time = 6\n"},
        {"a full record: a note, and the task's end as it recorded it",
         {task("A", 0, 6)},
         {full},
         "# A: 3 more stretches (2 units) came after its 2 recorded ones and are not shown\n"
         "0\tA: arrives\n0\tA: 2\n2\tidle for 2\n4\tA: 2\n12\tend:\n\n"
         "average waiting time = 6\naverage turn around time = 12\n"},
        {"an I/O from a stretch that rounds to nothing (it stays, the I/O right after it), and a "
         "negative total truncated toward zero",
         {task("A", 0, 2, 1, 0), task("B", 1, 3)},
         {measured({{600000, 800000, 1}, {900000, 2 * ms + 300000, 0}}),
          measured({{3 * ms, 3 * ms + 200000, 0}})},
         "0\tA: arrives\n0\tidle for 1\n1\tB: arrives\n1\tA: 0\n1\tA: io 0\n1\tA: 1\n"
         "2\tidle for 1\n3\tB: 0\n3\tend:\n\naverage waiting time = 0\n"
         "average turn around time = 2\n"},
    };
    for (const edge_case &c : cases) {
        EXPECT_EQ(printed(c.tasks, c.measured, ms), c.trace) << c.what;
        expect_schedview_reads(c.trace);
    }
}

// ---- The trace maker on several processors ----

// One slice of a made-up schedule on several processors, in units.
struct cpu_slice {
    size_t task;
    int cpu;
    int64_t start, end;
    bool io_after;
};

// Runs tasks on cpus processors: at each instant every free processor takes a random ready task
// that runs nowhere else for a random slice, or stays idle for a while. A task may so go on
// from one processor to another at once.
std::vector<cpu_slice> random_schedule_on(const std::vector<real_task> &tasks, int cpus,
                                          std::mt19937 &rng) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    size_t n = tasks.size();
    std::vector<int64_t> left(n), since_io(n, 0), ready_at(n);
    std::vector<bool> done(n, false);
    for (size_t i = 0; i < n; ++i) {
        left[i] = tasks[i].length;
        ready_at[i] = tasks[i].arrival;
    }
    std::vector<int64_t> free_at(static_cast<size_t>(cpus), 0);
    std::vector<cpu_slice> slices;
    for (int64_t t = 0;; ++t) {
        if (std::all_of(done.begin(), done.end(), [](bool d) { return d; }))
            return slices;
        for (int c = 0; c < cpus; ++c) {
            while (free_at[static_cast<size_t>(c)] <= t) {
                std::vector<size_t> ready;
                for (size_t i = 0; i < n; ++i)
                    if (!done[i] && ready_at[i] <= t)
                        ready.push_back(i);
                if (ready.empty() || pick(0, 9) == 0) {
                    free_at[static_cast<size_t>(c)] = t + (ready.empty() ? 1 : pick(1, 3));
                    break;
                }
                size_t i = ready[static_cast<size_t>(pick(0, static_cast<int>(ready.size()) - 1))];
                const real_task &k = tasks[i];
                int64_t run = std::min<int64_t>(pick(1, 6), left[i]);
                if (k.io_every > 0)
                    run = std::min<int64_t>(run, k.io_every - since_io[i]);
                slices.push_back({i, c, t, t + run, false});
                free_at[static_cast<size_t>(c)] = t + run;
                left[i] -= run;
                since_io[i] += run;
                if (left[i] == 0) {
                    done[i] = true;
                } else if (k.io_every > 0 && since_io[i] == k.io_every) {
                    slices.back().io_after = true;
                    since_io[i] = 0;
                    ready_at[i] = t + run + k.io_time;
                } else {
                    ready_at[i] = t + run;
                }
            }
        }
    }
}

// What the tasks' processes would record for it: every boundary off the unit by less than half
// a unit, a task's slice cut by an interruption now and then, and a switch on a processor that
// straddles the half unit where the task that leaves does not run again within the unit.
std::vector<measured_task> measure_on(const std::vector<real_task> &tasks,
                                      const std::vector<cpu_slice> &slices, int64_t unit,
                                      std::mt19937 &rng) {
    auto frac = [&rng, unit](double lo, double hi) {
        return static_cast<int64_t>(std::uniform_real_distribution<double>(lo, hi)(rng) *
                                    static_cast<double>(unit));
    };
    const int64_t gap = gap_ns(unit);
    std::vector<std::vector<span>> per(tasks.size());
    std::map<int, size_t> last_on; // processor -> its slice before
    std::map<int, int> zeros_here; // processor -> tasks of length 0 at this instant
    for (size_t k = 0; k < slices.size(); ++k) {
        const cpu_slice &s = slices[k];
        auto before = last_on.find(s.cpu);
        bool after_zero = before != last_on.end() && slices[before->second].end == s.start &&
                          slices[before->second].start == s.start;
        zeros_here[s.cpu] = after_zero ? zeros_here[s.cpu] : 0;
        if (s.end == s.start) {
            ++zeros_here[s.cpu];
            int64_t at = s.start * unit - unit / 25 + zeros_here[s.cpu] * (unit / 100);
            per[s.task].push_back({at, at + unit / 200, 0, s.cpu});
            last_on[s.cpu] = k;
            continue;
        }
        int64_t start = s.start * unit + frac(0.05, 0.15);
        int64_t end = s.end * unit - frac(0.05, 0.15);
        if (before != last_on.end()) {
            const cpu_slice &b = slices[before->second];
            bool again_soon = false; // the task before runs again within the unit
            for (const cpu_slice &o : slices)
                again_soon |= o.task == b.task && o.start > b.start && o.start <= s.start + 1;
            if (b.end == s.start && b.task != s.task && b.end > b.start && !again_soon &&
                pick_half(rng)) {
                span &x = per[b.task].back();
                x.end_ns = s.start * unit + unit / 2 - gap / 2;
                start = s.start * unit + unit / 2 + gap / 4;
            }
        }
        int64_t length = s.end - s.start;
        if (length >= 2 && pick_half(rng)) {
            int64_t at =
                (s.start + 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(length - 1))) *
                unit;
            int64_t pause = std::min(unit / 3, 2 * gap);
            per[s.task].push_back({start, at - pause / 2, 0, s.cpu});
            start = at + pause / 2;
        }
        per[s.task].push_back({start, end, s.io_after ? 1 : 0, s.cpu});
        last_on[s.cpu] = k;
    }
    std::vector<measured_task> m;
    for (const auto &spans : per)
        m.push_back(measured(spans));
    return m;
}

// The trace that the rules give on several processors: a task's slices that follow one another
// on one processor, touching, with no I/O at the first's end, are one; no idle lines; at one
// instant I/O first, then arrivals, then who runs, processor by processor; a "# migrations" line
// counts a task's slices on another processor than its slice before.
std::string expected_trace_on(const std::vector<real_task> &tasks,
                              const std::vector<cpu_slice> &slices) {
    std::vector<cpu_slice> joined;
    std::map<int, size_t> last_on;
    for (const cpu_slice &s : slices) {
        auto before = last_on.find(s.cpu);
        if (before != last_on.end()) {
            cpu_slice &b = joined[before->second];
            if (b.task == s.task && b.end == s.start && !b.io_after && s.end > s.start) {
                b.end = s.end;
                b.io_after = s.io_after;
                continue;
            }
        }
        last_on[s.cpu] = joined.size();
        joined.push_back(s);
    }
    // (time, rank, processor, order) -> line
    std::map<std::tuple<int64_t, int, int, size_t>, std::string> at;
    char buf[200];
    for (size_t i = 0; i < tasks.size(); ++i) {
        snprintf(buf, sizeof buf, "%d\t%s: arrives\n", tasks[i].arrival, tasks[i].name.c_str());
        at[{tasks[i].arrival, 1, -1, i}] = buf;
    }
    std::vector<int64_t> ended(tasks.size(), 0), io(tasks.size(), 0);
    std::vector<int> was_on(tasks.size(), -1);
    long long migrations = 0;
    for (size_t k = 0; k < joined.size(); ++k) {
        const cpu_slice &s = joined[k];
        const real_task &t = tasks[s.task];
        snprintf(buf, sizeof buf, "%lld\t%s: %lld cpu %d\n", static_cast<long long>(s.start),
                 t.name.c_str(), static_cast<long long>(s.end - s.start), s.cpu);
        at[{s.start, 2, s.cpu, k}] = buf;
        if (s.io_after) {
            snprintf(buf, sizeof buf, "%lld\t%s: io %d\n", static_cast<long long>(s.end),
                     t.name.c_str(), t.io_time);
            at[{s.end, 0, s.cpu, k}] = buf;
            ++io[s.task];
        }
        ended[s.task] = s.end;
        migrations += was_on[s.task] >= 0 && was_on[s.task] != s.cpu ? 1 : 0;
        was_on[s.task] = s.cpu;
    }
    snprintf(buf, sizeof buf,
             "# migrations: %lld (a task's slice on another processor than its slice before)\n",
             migrations);
    std::string out = buf;
    for (const auto &entry : at)
        out += entry.second;
    return out + report_lines(tasks, ended, io);
}

TEST(SchedrealTrace, ReproducesRandomSchedulesOnSeveralProcessors) {
    std::mt19937 rng(20261217);
    const int64_t units[] = {1000000, 250000, 100000000};
    for (int round = 0; round < 600; ++round) {
        std::vector<real_task> tasks;
        int n = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            char name[16];
            snprintf(name, sizeof name, "T%d", i + 1);
            int length = rng() % 6 == 0 ? 0 : static_cast<int>(rng() % 30) + 1;
            int every = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % 8) + 1;
            tasks.push_back({name, static_cast<int>(rng() % 20), length, 0, every,
                             static_cast<int>(rng() % 7), 0});
        }
        int64_t unit = units[round % 3];
        int cpus = 2 + round % 3;
        std::vector<cpu_slice> slices = random_schedule_on(tasks, cpus, rng);
        std::vector<measured_task> m = measure_on(tasks, slices, unit, rng);
        std::string trace = printed(tasks, m, unit, true);
        ASSERT_EQ(trace, expected_trace_on(tasks, slices)) << "round " << round;
    }
}

// On several processors: the cases that the random schedules do not make.
TEST(SchedrealTrace, EdgeCasesOnSeveralProcessors) {
    const int64_t ms = 1000000;
    const struct {
        const char *what;
        std::vector<real_task> tasks;
        std::vector<measured_task> measured;
        std::string trace;
    } cases[] = {
        {"two at once, idle time on both: no idle line; at one instant processor by processor",
         {task("A", 0, 5), task("B", 0, 3)},
         {measured({{2 * ms, 7 * ms, 0, 1}}), measured({{2 * ms + 100000, 5 * ms, 0, 0}})},
         "# migrations: 0 (a task's slice on another processor than its slice before)\n"
         "0\tA: arrives\n0\tB: arrives\n2\tB: 3 cpu 0\n2\tA: 5 cpu 1\n7\tend:\n\n"
         "average waiting time = 2\naverage turn around time = 6\n"},
        {"a task moved at once: its stretches touch but are two slices, one migration each way",
         {task("A", 0, 9)},
         {measured({{0, 4 * ms + 20000, 0, 0},
                    {4 * ms + 30000, 7 * ms, 0, 1},
                    {7 * ms + 10000, 9 * ms, 0, 0}})},
         "# migrations: 2 (a task's slice on another processor than its slice before)\n"
         "0\tA: arrives\n0\tA: 4 cpu 0\n4\tA: 3 cpu 1\n7\tA: 2 cpu 0\n9\tend:\n\n"
         "average waiting time = 0\naverage turn around time = 9\n"},
        {"a task is on one processor at a time: its stretch reaches no further than the middle "
         "of the pause before its next one, wherever that runs",
         {task("A", 0, 8), task("B", 0, 2), task("W", 0, 4)},
         {measured({{0, 4 * ms + 300000, 0, 0}, {4 * ms + 350000, 8 * ms, 0, 1}}),
          measured({{4 * ms + 750000, 7 * ms, 0, 0}}), measured({{0, 4 * ms, 0, 1}})},
         "# migrations: 1 (a task's slice on another processor than its slice before)\n"
         "0\tA: arrives\n0\tB: arrives\n0\tW: arrives\n0\tA: 4 cpu 0\n0\tW: 4 cpu 1\n"
         "4\tA: 4 cpu 1\n5\tB: 2 cpu 0\n8\tend:\n\n"
         "average waiting time = 1\naverage turn around time = 6\n"},
        {"back from I/O on another processor; the I/O begins where the task stopped",
         {task("D", 0, 4, 2, 1)},
         {measured({{0, 2 * ms + 100000, 1, 1}, {3 * ms + 200000, 5 * ms, 0, 0}})},
         "# migrations: 1 (a task's slice on another processor than its slice before)\n"
         "0\tD: arrives\n0\tD: 2 cpu 1\n2\tD: io 1\n3\tD: 2 cpu 0\n5\tend:\n\n"
         "average waiting time = 0\naverage turn around time = 5\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(printed(c.tasks, c.measured, ms, true), c.trace) << c.what;
    }
}

// ---- Real runs ----

struct list_task {
    std::string name;
    int arrival, length, priority, every, time;
};

std::string list_text(const std::vector<list_task> &tasks) {
    std::string s = "# made by the test\n";
    for (const list_task &t : tasks)
        s += "n " + std::to_string(t.arrival) + " " + t.name + " " + std::to_string(t.length) +
             " " + std::to_string(t.priority) + " " + std::to_string(t.every) + " " +
             std::to_string(t.time) + "\n";
    return s;
}

// A trace as the test reads it back.
struct read_line {
    long long time;
    enum { ARRIVES, RUN, IO, IDLE } kind;
    std::string task;
    long long value;
    int cpu = -1; // a run's " cpu K"
};
struct read_trace {
    std::vector<std::string> comments;
    std::vector<read_line> lines;
    long long end = -1, waiting = 0, turnaround = 0;
};

// Reads every line in the forms that schedreal prints; a line in no such form fails the test.
read_trace parse_trace(const std::string &out) {
    read_trace t;
    std::vector<std::string> lines = split_lines(out);
    size_t i = 0;
    for (; i < lines.size() && !lines[i].empty() && lines[i][0] == '#'; ++i)
        t.comments.push_back(lines[i]);
    for (; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        long long time = 0, value = 0;
        char name[256];
        int used = 0;
        if (sscanf(l.c_str(), "%lld\tend:%n", &time, &used) == 1 && used == (int)l.size()) {
            t.end = time;
            break;
        }
        if (sscanf(l.c_str(), "%lld\tidle for %lld%n", &time, &value, &used) == 2 &&
            used == (int)l.size()) {
            t.lines.push_back({time, read_line::IDLE, "", value});
            continue;
        }
        if (sscanf(l.c_str(), "%lld\t%255[^: \t]: %n", &time, name, &used) != 2) {
            ADD_FAILURE() << "not a trace line: " << l;
            return t;
        }
        std::string rest = l.substr(static_cast<size_t>(used));
        if (rest == "arrives") {
            t.lines.push_back({time, read_line::ARRIVES, name, 0});
        } else if (sscanf(rest.c_str(), "io %lld%n", &value, &used) == 1 &&
                   used == (int)rest.size()) {
            t.lines.push_back({time, read_line::IO, name, value});
        } else if (sscanf(rest.c_str(), "%lld%n", &value, &used) == 1 && used == (int)rest.size() &&
                   value >= 0) {
            t.lines.push_back({time, read_line::RUN, name, value});
        } else if (int cpu = -1; sscanf(rest.c_str(), "%lld cpu %d%n", &value, &cpu, &used) == 2 &&
                                 used == (int)rest.size() && value >= 0 && cpu >= 0) {
            t.lines.push_back({time, read_line::RUN, name, value, cpu});
        } else {
            ADD_FAILURE() << "not a trace line: " << l;
            return t;
        }
    }
    EXPECT_EQ(lines.size(), i + 4) << "the end line, an empty line and two averages close it";
    if (lines.size() == i + 4) {
        EXPECT_EQ(lines[i + 1], "");
        EXPECT_EQ(sscanf(lines[i + 2].c_str(), "average waiting time = %lld", &t.waiting), 1);
        EXPECT_EQ(sscanf(lines[i + 3].c_str(), "average turn around time = %lld", &t.turnaround),
                  1);
    }
    return t;
}

// What the test learns of each task from a trace.
struct task_view {
    long long ran = 0, end = -1, ios = 0, stretches = 0;
};

// Checks what holds for every run on every machine and returns each task's figures: lines in
// time order, runs and idle stretches that follow one another without overlap or hole from 0 to
// the end, a task's runs after its arrival and after each of its I/O, its processor time within
// a few percent of its length (rounding each of its stretches to units may add a little more),
// the I/O it must do, and the end and averages that the trace itself gives.
std::map<std::string, task_view> check_trace(const read_trace &t,
                                             const std::vector<list_task> &tasks) {
    std::map<std::string, task_view> seen;
    std::map<std::string, long long> arrived, back_from_io;
    long long clock = 0, last_time = 0;
    for (const read_line &l : t.lines) {
        EXPECT_GE(l.time, last_time) << "lines out of time order at " << l.time;
        last_time = l.time;
        if (l.kind == read_line::ARRIVES) {
            arrived[l.task] = l.time;
            continue;
        }
        if (l.kind == read_line::IO) {
            // where its last run ended, or later if the bit it ran then rounded to nothing
            EXPECT_GE(l.time, seen[l.task].end) << l.task << " leaves for I/O before it stops";
            back_from_io[l.task] = l.time + l.value;
            ++seen[l.task].ios;
            continue;
        }
        EXPECT_EQ(l.cpu, -1) << "a run on one processor names none, at " << l.time;
        EXPECT_EQ(l.time, clock) << "a hole or an overlap before the line at " << l.time;
        clock = l.time + l.value;
        if (l.kind == read_line::IDLE) {
            EXPECT_GT(l.value, 0);
            continue;
        }
        EXPECT_TRUE(arrived.count(l.task)) << l.task << " runs before it arrives";
        if (back_from_io.count(l.task)) {
            EXPECT_GE(l.time, back_from_io[l.task]) << l.task << " runs during its I/O";
        }
        task_view &v = seen[l.task];
        v.ran += l.value;
        v.end = clock;
        ++v.stretches;
    }
    EXPECT_EQ(t.end, clock) << "the end line is the end of the last run";
    long long waiting = 0, turnaround = 0;
    for (const list_task &k : tasks) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(arrived.count(k.name), 1u);
        EXPECT_EQ(arrived[k.name], k.arrival);
        const task_view &v = seen[k.name];
        EXPECT_GE(v.stretches, 1);
        if (k.length == 0) {
            EXPECT_EQ(v.ran, 0);
        }
        double allowed = 0.05 * k.length + 2 + 2 * std::sqrt(static_cast<double>(v.stretches));
        EXPECT_LE(std::fabs(static_cast<double>(v.ran - k.length)), allowed)
            << "ran " << v.ran << " of " << k.length << " in " << v.stretches << " stretches";
        long long ios = k.every > 0 && k.length > 0 ? (k.length - 1) / k.every : 0;
        EXPECT_EQ(v.ios, ios);
        turnaround += v.end - k.arrival;
        waiting += v.end - k.arrival - k.length - ios * k.time;
    }
    long long n = static_cast<long long>(tasks.size());
    EXPECT_EQ(t.waiting, waiting / n);
    EXPECT_EQ(t.turnaround, turnaround / n);
    return seen;
}

long long idle_units(const read_trace &t) {
    long long idle = 0;
    for (const read_line &l : t.lines)
        idle += l.kind == read_line::IDLE ? l.value : 0;
    return idle;
}

// The processes of this test's children's children become its own when their parent ends (it
// is their "subreaper"), so that none can vanish unseen: after schedreal has ended, the test
// must have no child left at all.
void adopt_orphans() {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << strerror(errno);
}

std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> found;
    DIR *d = opendir("/proc");
    if (d == nullptr)
        return found;
    while (dirent *e = readdir(d)) {
        pid_t pid = static_cast<pid_t>(atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::string stat = read_file("/proc/" + std::string(e->d_name) + "/stat");
        size_t close = stat.rfind(')');
        int ppid = 0;
        if (close != std::string::npos && sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 &&
            ppid == parent)
            found.push_back(pid);
    }
    closedir(d);
    return found;
}

// Whether the process has ended (and waits to be reaped), or is gone.
bool has_ended(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

void expect_no_process_left() {
    std::vector<pid_t> left;
    pid_t pid;
    int status;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0)
        left.push_back(pid);                    // ended but not reaped by schedreal
    for (pid_t child : children_of(getpid())) { // still running
        left.push_back(child);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the run were left behind";
}

// The timing tests take turns, so that two runs never share a processor.
struct one_run_at_a_time {
    int fd;
    one_run_at_a_time() : fd(open(bin_path("schedreal").c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~one_run_at_a_time() {
        if (fd >= 0)
            close(fd);
    }
};

run_result schedreal(const std::vector<std::string> &args, const std::string &input = "") {
    std::vector<std::string> argv = {bin_path("schedreal")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, input);
}

// A timed run of the task list and what the test read of it.
struct timed_run {
    run_result r;
    read_trace t;
    std::map<std::string, task_view> seen;
};

// Checks what holds for every run: no process left behind, a clean exit with nothing on standard
// error, and a trace in the forms above. Skips the test where the machine does not give the run
// the right it needs (nice values below 0, the real-time policies).
void check_run(timed_run *run) {
    const run_result &r = run->r;
    expect_no_process_left();
    if (r.exited && r.exit_code == 1 && r.err.find("needs the right") != std::string::npos)
        GTEST_SKIP() << "the run is refused here: " << r.err;
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    run->t = parse_trace(r.out);
}

// Runs the tasks on one processor with these options, one timed run at a time, and checks what
// holds for every such run: check_run, a trace that schedview reads, one heading line that
// begins with heading, and check_trace. The caller returns when the test is skipped or has
// failed fatally.
void run_timed(const std::vector<std::string> &args, const std::vector<list_task> &tasks,
               const std::string &heading, timed_run *run) {
    adopt_orphans();
    one_run_at_a_time turn;
    run->r = schedreal(args, list_text(tasks));
    check_run(run);
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure())
        return;
    const run_result &r = run->r;
    expect_schedview_reads(r.out);
    ASSERT_EQ(run->t.comments.size(), 1u);
    EXPECT_EQ(run->t.comments[0].rfind(heading, 0), 0u) << run->t.comments[0];
    run->seen = check_trace(run->t, tasks);
}

// Skips a test whose figures need the processor to itself when something else took more than a
// quarter of its time.
void skip_when_loaded(const read_trace &t) {
    if (idle_units(t) * 4 > t.end)
        GTEST_SKIP() << "the machine is too loaded: " << idle_units(t) << " of " << t.end
                     << " units idle";
}

// The default policy with nice values, I/O, a late arrival and a task of length 0, in units of
// a tenth of a millisecond so that a task is many units long beside the few that rounding moves.
TEST(SchedrealRun, OtherWithNiceValuesOnAnyMachine) {
    const std::vector<list_task> tasks = {{"A", 0, 400, 0, 0, 0},
                                          {"B", 0, 400, 19, 0, 0},
                                          {"C", 100, 300, 0, 60, 50},
                                          {"Z", 30, 0, 0, 0, 0}};
    timed_run run;
    run_timed({"--unit", "100"}, tasks, "# schedreal: policy other, unit 100 us, cpu ", &run);
    if (IsSkipped() || HasFatalFailure())
        return;
    // Nice 0 weighs about 70 times nice 19: A has nearly all the time they share.
    EXPECT_LT(run.seen["A"].end, run.seen["B"].end) << run.r.out;
}

TEST(SchedrealRun, FifoRunsTasksOneAfterAnotherInPriorityOrder) {
    const std::vector<list_task> tasks = {{"low", 0, 30, 9, 0, 0},
                                          {"top", 0, 40, -3, 0, 0},
                                          {"mid", 0, 20, 4, 0, 0},
                                          {"also-mid", 0, 25, 4, 0, 0}};
    timed_run run;
    run_timed({"--policy", "fifo"}, tasks, "# schedreal: policy fifo, unit 1000 us, cpu ", &run);
    if (IsSkipped() || HasFatalFailure())
        return;
    skip_when_loaded(run.t);
    if (IsSkipped())
        return;
    // Each task in one piece (an interruption by something else may cut it, with idle time
    // between), in priority order; equal priorities in the list's order.
    std::vector<std::string> order;
    for (const read_line &l : run.t.lines)
        if (l.kind == read_line::RUN && (order.empty() || order.back() != l.task))
            order.push_back(l.task);
    EXPECT_EQ(order, (std::vector<std::string>{"top", "mid", "also-mid", "low"})) << run.r.out;
}

TEST(SchedrealRun, RoundRobinTakesTurnsOfTheKernelsSlice) {
    const std::vector<list_task> tasks = {
        {"A", 0, 250, 1, 0, 0}, {"B", 0, 250, 1, 0, 0}, {"C", 0, 30, 2, 0, 0}};
    timed_run run;
    run_timed({"-p", "rr"}, tasks, "# schedreal: policy rr, unit 1000 us, cpu ", &run);
    if (IsSkipped() || HasFatalFailure())
        return;
    const read_trace &t = run.t;
    const std::string &out = run.r.out;
    long long slice_us = 0, slice_units = 0;
    ASSERT_EQ(sscanf(t.comments[0].c_str(),
                     "# schedreal: policy rr, unit 1000 us, cpu %*d, the kernel's round-robin "
                     "slice %lld us = %lld units",
                     &slice_us, &slice_units),
              2)
        << t.comments[0];
    EXPECT_EQ(slice_us, slice_units * 1000);
    skip_when_loaded(t);
    if (IsSkipped())
        return;
    if (slice_units < 20 || slice_units > 200)
        GTEST_SKIP() << "a round-robin slice of " << slice_units << " units: the tasks are "
                     << "made for one of 100 (the kernel's usual)";
    // Turns: a task's runs until another task runs (idle between them is something else that
    // had the processor, not the end of the turn).
    struct turn_of {
        std::string task;
        long long ran;
    };
    std::vector<turn_of> turns;
    for (const read_line &l : t.lines)
        if (l.kind == read_line::RUN) {
            if (turns.empty() || turns.back().task != l.task)
                turns.push_back({l.task, 0});
            turns.back().ran += l.value;
        }
    ASSERT_GE(turns.size(), 4u) << out;
    EXPECT_EQ(turns.back().task, "C") << "the lower priority runs last, in one turn";
    turns.pop_back();
    for (const turn_of &u : turns)
        EXPECT_NE(u.task, "C") << out;
    std::map<std::string, long long> left = {{"A", 250}, {"B", 250}};
    for (size_t k = 0; k < turns.size(); ++k) {
        const turn_of &u = turns[k];
        SCOPED_TRACE("turn " + std::to_string(k) + " of " + u.task + "\n" + out);
        if (k > 0) {
            EXPECT_NE(u.task, turns[k - 1].task);
        }
        long long want = std::min(slice_units, left[u.task]);
        EXPECT_NEAR(u.ran, want, 3 + want / 10);
        left[u.task] -= u.ran;
    }
}

// ---- Real runs on several processors ----

// The processors that this test may run on, in increasing order.
std::vector<int> allowed_cpus() {
    cpu_set_t set;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

std::string cpu_text(const std::vector<int> &cpus) {
    std::string text;
    for (int cpu : cpus) {
        if (!text.empty())
            text += ',';
        text += std::to_string(cpu);
    }
    return text;
}

// Checks what holds for every run on the processors cpus, notes each task's figures in
// run->seen and returns the processors that ran a task: a heading that begins with heading and
// a migrations line; lines in time order, no idle lines, every run on one of the processors; on
// each processor one run at a time (a stretch that went on past a change of processor would
// overlap the next run there), and each task on one processor at a time; a task's runs after its
// arrival and after each of its I/O; its processor time within some percent of its length; its
// I/O; the end and the averages that the trace itself gives; the migrations that its runs show.
std::set<int> check_several(timed_run *run, const std::vector<list_task> &tasks,
                            const std::vector<int> &cpus, const std::string &heading) {
    const read_trace &t = run->t;
    std::map<std::string, task_view> &seen = run->seen;
    std::set<int> used;
    EXPECT_EQ(t.comments.size(), 2u);
    if (t.comments.size() != 2u)
        return used;
    EXPECT_EQ(t.comments[0].rfind(heading, 0), 0u) << t.comments[0];
    long long migrations = -1;
    int consumed = 0;
    EXPECT_EQ(sscanf(t.comments[1].c_str(),
                     "# migrations: %lld (a task's slice on another processor than its slice "
                     "before)%n",
                     &migrations, &consumed),
              1);
    EXPECT_EQ(consumed, static_cast<int>(t.comments[1].size())) << t.comments[1];
    std::map<std::string, long long> arrived, back_from_io;
    std::map<std::string, int> was_on;
    std::map<int, long long> free_at; // processor -> end of its last run
    long long last_time = 0, end = 0, moves = 0;
    for (const read_line &l : t.lines) {
        EXPECT_GE(l.time, last_time) << "lines out of time order at " << l.time;
        last_time = l.time;
        EXPECT_NE(l.kind, read_line::IDLE) << "an idle line at " << l.time;
        if (l.kind == read_line::ARRIVES) {
            arrived[l.task] = l.time;
        } else if (l.kind == read_line::IO) {
            EXPECT_GE(l.time, seen[l.task].end) << l.task << " leaves for I/O before it stops";
            back_from_io[l.task] = l.time + l.value;
            ++seen[l.task].ios;
        } else if (l.kind == read_line::RUN) {
            EXPECT_NE(std::find(cpus.begin(), cpus.end(), l.cpu), cpus.end())
                << l.task << " at " << l.time << " on processor " << l.cpu;
            EXPECT_TRUE(arrived.count(l.task)) << l.task << " runs before it arrives";
            if (back_from_io.count(l.task)) {
                EXPECT_GE(l.time, back_from_io[l.task]) << l.task << " runs during its I/O";
            }
            task_view &v = seen[l.task];
            EXPECT_GE(l.time, v.end) << l.task << " runs on two processors at " << l.time;
            used.insert(l.cpu);
            if (l.value > 0) {
                EXPECT_GE(l.time, free_at[l.cpu])
                    << "two runs at once on processor " << l.cpu << " at " << l.time;
                free_at[l.cpu] = l.time + l.value;
            }
            auto before = was_on.find(l.task);
            moves += before != was_on.end() && before->second != l.cpu ? 1 : 0;
            was_on[l.task] = l.cpu;
            v.ran += l.value;
            v.end = l.time + l.value;
            ++v.stretches;
            end = std::max(end, v.end);
        }
    }
    EXPECT_EQ(t.end, end) << "the end line is the end of the last run";
    EXPECT_EQ(migrations, moves);
    long long waiting = 0, turnaround = 0;
    for (const list_task &k : tasks) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(arrived.count(k.name), 1u);
        EXPECT_EQ(arrived[k.name], k.arrival);
        const task_view &v = seen[k.name];
        EXPECT_GE(v.stretches, 1);
        // Twice the margin of the runs on one processor: a busy machine cuts a task into many
        // short stretches, and the rounding of each may take or add half a unit.
        double allowed = 0.1 * k.length + 4 + 4 * std::sqrt(static_cast<double>(v.stretches));
        EXPECT_LE(std::fabs(static_cast<double>(v.ran - k.length)), allowed)
            << "ran " << v.ran << " of " << k.length << " in " << v.stretches << " stretches";
        long long ios = k.every > 0 && k.length > 0 ? (k.length - 1) / k.every : 0;
        EXPECT_EQ(v.ios, ios);
        turnaround += v.end - k.arrival;
        waiting += v.end - k.arrival - k.length - ios * k.time;
    }
    long long n = static_cast<long long>(tasks.size());
    EXPECT_EQ(t.waiting, waiting / n);
    EXPECT_EQ(t.turnaround, turnaround / n);
    return used;
}

// The first two processors that the test may use; skips the test on a machine that lets it use
// fewer.
void two_cpus(std::vector<int> *cpus) {
    *cpus = allowed_cpus();
    if (cpus->size() < 2)
        GTEST_SKIP() << "this test runs on two processors; this machine lets it use "
                     << cpus->size();
    cpus->resize(2);
}

// The README's workload under real-time round robin on two processors: the real-time scheduler
// gives each processor a task as long as there are tasks ready, so both run; A and B, of the
// higher priority, start at once, one on each, and C waits until one of them has ended.
TEST(SchedrealRun, RoundRobinOnTwoProcessors) {
    std::vector<int> cpus;
    two_cpus(&cpus);
    if (IsSkipped())
        return;
    const std::vector<list_task> tasks = {{"A", 0, 200, 0, 0, 0},
                                          {"B", 0, 200, 0, 0, 0},
                                          {"C", 0, 200, 5, 0, 0},
                                          {"D", 250, 40, 0, 10, 20}};
    adopt_orphans();
    timed_run run;
    {
        one_run_at_a_time turn;
        run.r = schedreal({"-p", "rr", "--cpus", cpu_text(cpus)}, list_text(tasks));
    }
    check_run(&run);
    if (IsSkipped() || HasFatalFailure())
        return;
    SCOPED_TRACE(run.r.out);
    std::set<int> used = check_several(
        &run, tasks, cpus, "# schedreal: policy rr, unit 1000 us, cpus " + cpu_text(cpus));
    EXPECT_EQ(used.size(), 2u) << "a task on each processor";
    std::map<std::string, const read_line *> first;
    for (const read_line &l : run.t.lines)
        if (l.kind == read_line::RUN && !first.count(l.task))
            first[l.task] = &l;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_LE(first["A"]->time, 50); // (later if another real-time program had the processor)
    EXPECT_LE(first["B"]->time, 50);
    EXPECT_NE(first["A"]->cpu, first["B"]->cpu);
    long long one_ended = std::min(run.seen["A"].end, run.seen["B"].end);
    EXPECT_GE(first["C"]->time, one_ended - 10) << "C runs before A or B has ended";
}

// The README's workload on the first two processors that the test may use, in units of a tenth
// of a millisecond so that a task is many units long beside the few that rounding moves: the
// kernel spreads the tasks over both and moves them between the two.
TEST(SchedrealRun, TwoProcessorsShareTheTasks) {
    std::vector<int> cpus;
    two_cpus(&cpus);
    if (IsSkipped())
        return;
    const std::vector<list_task> tasks = {{"A", 0, 2000, 0, 0, 0},
                                          {"B", 0, 2000, 0, 0, 0},
                                          {"C", 0, 2000, 5, 0, 0},
                                          {"D", 2500, 400, 0, 100, 200}};
    adopt_orphans();
    timed_run run;
    {
        one_run_at_a_time turn;
        run.r = schedreal({"--unit", "100", "--cpus", cpu_text(cpus)}, list_text(tasks));
    }
    check_run(&run);
    if (IsSkipped() || HasFatalFailure())
        return;
    SCOPED_TRACE(run.r.out);
    std::set<int> used = check_several(
        &run, tasks, cpus, "# schedreal: policy other, unit 100 us, cpus " + cpu_text(cpus));
    // The kernel balances the whole machine's load: when other work keeps one processor busy,
    // it may leave the tasks on the other.
    if (used.size() < 2 && !HasFailure())
        GTEST_SKIP() << "the kernel kept the tasks on one processor: the other was busy\n"
                     << run.r.out;
}

// While in scope, the calling thread runs under the real-time fifo policy at priority 2, above a
// run's tasks of one priority (1), so that it acts on time however busy the machine is; nothing
// changes where the right is missing.
struct above_the_tasks {
    bool raised = false;
    above_the_tasks() {
        sched_param p{};
        p.sched_priority = 2;
        raised = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0;
    }
    ~above_the_tasks() {
        sched_param p{};
        if (raised)
            sched_setscheduler(0, SCHED_OTHER, &p);
    }
    above_the_tasks(const above_the_tasks &) = delete;
    above_the_tasks &operator=(const above_the_tasks &) = delete;
};

// The test moves a running task from one processor to the other and back: each move ends a
// stretch, though the task does not stop long enough for a pause to show (a move takes a few
// microseconds). The task is real-time, so that nothing else takes its processor from it and
// cuts its stretches where the test moves it; the test, of a higher real-time priority still,
// makes its moves while the task runs.
TEST(SchedrealRun, AStretchEndsWhereTheProcessorChanges) {
    std::vector<int> cpus;
    two_cpus(&cpus);
    if (IsSkipped())
        return;
    const std::vector<list_task> tasks = {{"M", 0, 2000, 0, 0, 0}};
    adopt_orphans();
    timed_run run;
    {
        one_run_at_a_time turn;
        child_process c =
            start_program({bin_path("schedreal"), "-p", "fifo", "--cpus", cpu_text(cpus)});
        std::string list = list_text(tasks);
        if (c.pid > 0 && write(c.in_fd, list.data(), list.size()) == (ssize_t)list.size()) {
            close(c.in_fd);
            c.in_fd = -1;
        }
        std::vector<pid_t> children;
        for (int tries = 0; tries < 500 && children.size() != 1 && !has_ended(c.pid); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            children = children_of(c.pid);
        }
        {
            above_the_tasks first;
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // past the start
            // (a run that is refused ends its process: then there is nothing to move)
            for (int move = 0; move < 6 && children.size() == 1; ++move) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpus[static_cast<size_t>(move % 2)], &one);
                if (sched_setaffinity(children[0], sizeof one, &one) != 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(120));
            }
        }
        run.r = finish_program(c, "", 60);
    }
    check_run(&run);
    if (IsSkipped() || HasFatalFailure())
        return;
    SCOPED_TRACE(run.r.out);
    std::set<int> used = check_several(
        &run, tasks, cpus, "# schedreal: policy fifo, unit 1000 us, cpus " + cpu_text(cpus));
    EXPECT_EQ(used.size(), 2u);
    // Six moves from one processor to the other (the first may find it there already): five
    // changes at least, and a slice between each two.
    long long migrations = -1;
    ASSERT_EQ(sscanf(run.t.comments[1].c_str(), "# migrations: %lld", &migrations), 1);
    EXPECT_GE(migrations, 5);
}

// On one processor named with --cpus the trace is the one-processor trace: no processor after a
// run, idle lines, no migrations line.
TEST(SchedrealRun, OneProcessorNamedWithCpusGivesTheOneProcessorTrace) {
    std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    int cpu = cpus.back();
    const std::vector<list_task> tasks = {{"A", 0, 60, 0, 0, 0}, {"B", 20, 40, 0, 10, 5}};
    timed_run run;
    run_timed({"--cpus", std::to_string(cpu)}, tasks,
              "# schedreal: policy other, unit 1000 us, cpu " + std::to_string(cpu), &run);
}

// ---- Runs that end early: nothing is left behind ----

// Starts schedreal with long tasks and waits until all of its processes are there and running.
child_process start_long_run(std::vector<pid_t> *children, int count) {
    std::string list;
    for (int i = 0; i < count; ++i)
        list += "n 0 L" + std::to_string(i) + " 20000 0\n";
    child_process c = start_program({bin_path("schedreal")});
    if (c.pid > 0 && write(c.in_fd, list.data(), list.size()) == (ssize_t)list.size()) {
        close(c.in_fd);
        c.in_fd = -1;
    }
    for (int tries = 0; tries < 500; ++tries) {
        *children = children_of(c.pid);
        if (static_cast<int>(children->size()) == count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // past the start
    return c;
}

void expect_gone(const std::vector<pid_t> &children) {
    for (pid_t pid : children)
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "process " << pid << " is still there";
}

TEST(SchedrealRun, ASignalEndsEveryTask) {
    adopt_orphans();
    const struct {
        int sig;
        const char *message;
    } cases[] = {{SIGINT, "schedreal: Interrupt: every task was stopped\n"},
                 {SIGTERM, "schedreal: Terminated: every task was stopped\n"}};
    for (const auto &c : cases) {
        std::vector<pid_t> children;
        child_process p = start_long_run(&children, 3);
        ASSERT_EQ(children.size(), 3u);
        kill(p.pid, c.sig); // to schedreal alone: it must end its processes itself
        run_result r = finish_program(p, "", 10);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
        expect_gone(children);
        expect_no_process_left();
    }
}

TEST(SchedrealRun, AKilledTaskEndsTheRun) {
    adopt_orphans();
    std::vector<pid_t> children;
    child_process p = start_long_run(&children, 3);
    ASSERT_EQ(children.size(), 3u);
    kill(children[1], SIGKILL);
    run_result r = finish_program(p, "", 10);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.out, "");
    std::string pid = std::to_string(children[1]);
    EXPECT_NE(r.err.find(" (process " + pid + ") was killed by signal 9 (Killed)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.rfind("schedreal: task L", 0), 0u) << r.err;
    expect_gone(children);
    expect_no_process_left();
}

// Runs schedreal without the right to raise priorities (no CAP_SYS_NICE, no real-time or nice
// allowance in the limits), as root too: root without that capability is refused like anyone.
run_result without_nice_rights(const std::vector<std::string> &args, const std::string &list) {
    temp_dir d;
    write_file(d.file("list"), list);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(d.file("list").c_str(), O_RDONLY);
        int out = open(d.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(d.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        rlimit none = {0, 0};
        setrlimit(RLIMIT_RTPRIO, &none);
        setrlimit(RLIMIT_NICE, &none);
        if (prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0) != 0 && geteuid() == 0)
            _exit(125);
        std::vector<std::string> argv = {bin_path("schedreal")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> c_args;
        for (std::string &a : argv)
            c_args.push_back(a.data());
        c_args.push_back(nullptr);
        execv(c_args[0], c_args.data());
        _exit(127);
    }
    run_result r;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 3000) { // 30 s
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.exited = WIFEXITED(status);
    r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = read_file(d.file("out"));
    r.err = read_file(d.file("err"));
    return r;
}

TEST(SchedrealRun, WithoutTheRightARealTimeRunEndsCleanly) {
    adopt_orphans();
    const std::string list = "n 0 A 20 1\nn 0 B 20 -5\nn 5 C 20 2\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--policy", "fifo"},
         "schedreal: --policy fifo needs the right to use real-time scheduling (CAP_SYS_NICE "
         "or root): Operation not permitted\n"},
        {{"-p", "rr"},
         "schedreal: --policy rr needs the right to use real-time scheduling (CAP_SYS_NICE or "
         "root): Operation not permitted\n"},
        {{},
         "schedreal: nice -5 (task B) needs the right to raise a priority (CAP_SYS_NICE or "
         "root): Permission denied\n"},
    };
    for (const auto &c : cases) {
        run_result r = without_nice_rights(c.args, list);
        if (r.exited && r.exit_code == 125)
            GTEST_SKIP() << "this test cannot drop CAP_SYS_NICE";
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        expect_no_process_left();
    }
}

// ---- What it refuses, and the small things ----

TEST(Schedreal, RefusesBadListsAndOptions) {
    temp_dir d;
    std::string many;
    for (int i = 0; i <= 1000; ++i)
        many += "n 0 T" + std::to_string(i) + " 1 0\n";
    // After a message about the options, the usage line that --help begins with.
    std::string help = schedreal({"--help"}).out;
    std::string usage = help.substr(0, help.find('\n') + 1);
    const std::string want = "want \"n <arrival> <name> <length> <priority>\" with numbers that "
                             "fit an int\n";
    const std::string freq = "want two numbers after the priority (FREQ TIME) or none\n";
    const std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    const std::string first = std::to_string(cpus[0]), may = cpu_text(cpus);
    const struct {
        std::vector<std::string> args;
        std::string input, err;
        bool usage; // the usage line follows the message
    } cases[] = {
        {{}, "# tasks\nn 0 A 10\n", "schedreal: line 2: " + want, false},
        {{}, "n 0 A 10 0\nn 0 B 10 99999999999\n", "schedreal: line 2: " + want, false},
        {{}, "n 0 A -1 0\n", "schedreal: line 1: the length must not be negative\n", false},
        {{}, "\nn -1 A 1 0\n", "schedreal: line 2: the arrival time must not be negative\n", false},
        {{}, "n 0 A 10 0 5\n", "schedreal: line 1: " + freq, false},
        {{},
         "n 0 A 10 0 5 -1\n",
         "schedreal: line 1: the I/O numbers (FREQ TIME) must not be negative\n",
         false},
        {{"-p", "batch"},
         "n 0 A 10 20\n",
         "schedreal: line 1: the nice value (the priority) must be from -20 to 19\n",
         false},
        {{},
         "n 0 A 10 -21\n",
         "schedreal: line 1: the nice value (the priority) must be from -20 to 19\n",
         false},
        // A long line is read in pieces of 1023 bytes: this one's first piece ends in a FREQ
        // that does not fit an int.
        {{}, "n 0 A 1 0 " + std::string(1100, '7') + "\n", "schedreal: line 1: " + freq, false},
        {{}, many, "schedreal: line 1001: more than 1000 tasks\n", false},
        {{"--policy", "deadline"},
         "",
         "schedreal: --policy deadline: want other, batch, idle, fifo or rr\n",
         true},
        {{"--unit", "99"},
         "",
         "schedreal: --unit 99: want microseconds from 100 to 1000000\n",
         true},
        {{"-u", "1000001"},
         "",
         "schedreal: --unit 1000001: want microseconds from 100 to 1000000\n",
         true},
        // A processor that no machine of this size has, beside one that it has; the message
        // names those that schedreal may run on.
        {{"--cpus", first + ",1023"},
         "",
         "schedreal: --cpus " + first +
             ",1023: 1023 is not a processor that schedreal may run "
             "on (those are " +
             may + ")\n",
         false},
        {{"-c", "1023"},
         "",
         "schedreal: --cpus 1023: 1023 is not a processor that schedreal may run on (those are " +
             may + ")\n",
         false},
        {{"--cpus"}, "", "schedreal: --cpus needs a value\n", true},
        {{"--unit"}, "", "schedreal: --unit needs a value\n", true},
        {{"-x"}, "", "schedreal: unknown option: -x\n", true},
        {{"a", "b"}, "", "schedreal: one task list at most, not also b\n", true},
        {{d.file("none")},
         "",
         "schedreal: " + d.file("none") + ": No such file or directory\n",
         false},
    };
    for (const auto &c : cases) {
        run_result r = schedreal(c.args, c.input);
        SCOPED_TRACE(c.err);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + (c.usage ? usage : ""));
    }
    // A list not in the form (--cpu, short for --cpus, too), with the usage line after it.
    for (const char *list : {"x", "", "0,", ",0", "0,,1", "-1", "+1", "0-1", " 0", "0 1", "0;1",
                             "1024", "99999999999999999999"}) {
        for (const char *option : {"--cpus", "--cpu", "-c"}) {
            run_result r = schedreal({option, list}, "n 0 A 1 0\n");
            SCOPED_TRACE(std::string(option) + " '" + list + "'");
            EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(
                r.err,
                "schedreal: --cpus " + std::string(list) +
                    ": want processor numbers from 0 to 1023 with commas between, like 0,1\n" +
                    usage);
        }
    }
}

// A processor that the machine has but that schedreal may not run on (its affinity, as taskset
// or a container's cpuset would set it) is refused like one the machine lacks.
TEST(Schedreal, RefusesAProcessorItMayNotRunOn) {
    std::vector<int> cpus = allowed_cpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "this test needs two processors to choose from; this machine lets it use "
                     << cpus.size();
    std::string help = schedreal({"--help"}).out;
    std::string usage = help.substr(0, help.find('\n') + 1);
    one_cpu pin; // the test and what it starts may run on the first one only
    ASSERT_TRUE(pin.pinned);
    std::string first = std::to_string(cpus[0]), second = std::to_string(cpus[1]);
    const struct {
        std::string list, err;
    } cases[] = {
        {second, "schedreal: --cpus " + second + ": " + second +
                     " is not a processor that schedreal may run on (those are " + first + ")\n"},
        {first + "," + second, "schedreal: --cpus " + first + "," + second + ": " + second +
                                   " is not a processor that schedreal may run on (those are " +
                                   first + ")\n"},
    };
    for (const auto &c : cases) {
        run_result r = schedreal({"--cpus", c.list}, "n 0 A 1 0\n");
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Schedreal, HelpEmptyListsAndAFullDisk) {
    temp_dir d;
    EXPECT_EQ(
        expect_help_only("schedreal").rfind("usage: schedreal [-p other|batch|idle|fifo|rr]", 0),
        0u);
    for (const char *input : {"", "# no task\n\nN 0 A 10 0\n x\n"}) {
        run_result r = schedreal({}, input);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
        EXPECT_EQ(r.out + r.err, "");
    }
    write_file(d.file("list"), "n 0 Z 0 0\n");
    run_result full = run_with_full_stdout({bin_path("schedreal"), d.file("list")});
    EXPECT_TRUE(full.exited && full.exit_code == 1) << describe(full);
    EXPECT_EQ(full.err, "schedreal: stdout: No space left on device\n");
}

// Under other the "#" line names the kernel's fair scheduler, eevdf from version 6.6 on and cfs
// before, and its base slice from the first file of these that the kernel shows; rr names none.
TEST(SchedrealRun, OtherNamesTheFairSchedulerAndItsBaseSlice) {
    utsname u = {};
    ASSERT_EQ(uname(&u), 0);
    int major = 0, minor = 0;
    ASSERT_EQ(sscanf(u.release, "%d.%d", &major, &minor), 2) << u.release;
    std::string want = std::string(", the kernel's fair scheduler ") +
                       (major > 6 || (major == 6 && minor >= 6) ? "eevdf" : "cfs") + " (" +
                       u.release + ")";
    std::string slice = ", its base slice not shown here";
    for (const char *file :
         {"/sys/kernel/debug/sched/base_slice_ns", "/proc/sys/kernel/sched_base_slice_ns",
          "/sys/kernel/debug/sched/min_granularity_ns",
          "/proc/sys/kernel/sched_min_granularity_ns"})
        if (long long ns = atoll(read_file(file).c_str()); ns > 0) {
            slice = ", base slice " + std::to_string(ns / 1000) + " us = ";
            break;
        }
    run_result other = schedreal({}, "n 0 A 2 0\n");
    std::string heading = other.out.substr(0, other.out.find('\n'));
    EXPECT_NE(heading.find(want + slice), std::string::npos) << heading;
    run_result batch = schedreal({"--policy", "batch"}, "n 0 A 2 0\n");
    EXPECT_NE(batch.out.substr(0, batch.out.find('\n')).find(want), std::string::npos) << batch.out;
    run_result rr = schedreal({"--policy", "rr"}, "n 0 A 2 0\n");
    EXPECT_EQ(rr.out.find("fair scheduler"), std::string::npos) << rr.out;
}

} // namespace
