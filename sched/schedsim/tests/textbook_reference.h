// A reference for schedsim's textbook mode, written from its rules alone and kept plain: the
// clock moves one unit at a time and every choice scans all the tasks. It prints the trace and
// the report that schedsim must print (slices ended for the same reasons, so line for line).
//
// cfs and eevdf: a task's weight comes from the kernel's table of nice values (the priority
// field). Virtual runtime v is kept in millionths of a unit; a slice of d units adds
// floor(d * 1024 * 1000000 / w), at the end of the slice. The ready set is the tasks that have
// arrived and are neither finished nor in I/O, the running one included; sums over it are
// recomputed from scratch whenever they are needed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace textbook_reference {

struct task {
    std::string name;
    int arrival = 0, length = 0, priority = 0, io_every = 0, io_time = 0;
};

struct options {
    std::string policy = "fifo"; // fifo, sjf, pri, rr, stcf, mlfq, stride, cfs or eevdf
    int quantum = 0;             // rr (0: no limit), stride
    std::vector<int> quanta;     // mlfq: each level's quantum, top level first
    int allot = 1;               // mlfq
    int boost = 0;               // mlfq: 0 never
    int latency = 48;            // cfs: L
    int min_slice = 6;           // cfs: G
    int slice = 3;               // eevdf: S, the request
    bool arrivals_first = false;
};

enum state { WAITING_TO_ARRIVE, READY, RUNNING, IN_IO, DONE };

struct task_state {
    state now = WAITING_TO_ARRIVE;
    int remaining = 0;
    int ran = 0;          // since its last I/O began
    int slice = 0;        // units of the current slice
    int io_until = 0;     // when in I/O: when it ends
    int64_t io_order = 0; // when in I/O: how many I/Os began before it
    int io_total = 0;
    int first_run = -1;
    int finish = -1;
    int64_t joined = 0;                              // fifo, rr: the order of joining
    int level = 0, quantum_left = 0, allot_left = 0; // mlfq
    int64_t place = 0;                               // mlfq: place in its level's queue
    bool boosted_in_io = false;
    int64_t pass = 0; // stride
    int64_t v = 0;    // cfs, eevdf: millionths of a unit
    int64_t deadline = 0, lag = 0;
    int since_deadline = 0; // eevdf: units run since the deadline was set
    bool placed = false;    // eevdf: it has joined before
    int limit = 0;          // cfs, eevdf: the slice, set when it is chosen
};

__extension__ typedef __int128 wide;

inline int64_t nice_weight(int nice) {
    static const int64_t table[40] = {88761, 71755, 56483, 46273, 36291, 29154, 23254, 18705,
                                      14949, 11916, 9548,  7620,  6100,  4904,  3906,  3121,
                                      2501,  1991,  1586,  1277,  1024,  820,   655,   526,
                                      423,   335,   272,   215,   172,   137,   110,   87,
                                      70,    56,    45,    36,    29,    23,    18,    15};
    return table[nice + 20];
}

inline std::string run(const std::vector<task> &tasks, const options &o) {
    const int n = static_cast<int>(tasks.size());
    if (n == 0)
        return "";
    std::vector<task_state> s(n);
    std::vector<std::string> lines;
    int64_t joins = 0, head_places = 0, io_started = 0;
    const bool mlfq = o.policy == "mlfq", stride = o.policy == "stride";
    const bool cfs = o.policy == "cfs", eevdf = o.policy == "eevdf";
    int64_t min_v = 0;  // cfs
    int64_t last_v = 0; // eevdf: floor(V) while the set was last not empty
    const int levels = static_cast<int>(o.quanta.size());
    auto line = [&](int time, const std::string &text) {
        lines.push_back(std::to_string(time) + "\t" + text);
    };
    auto fresh_top = [&](int i) {
        s[i].level = 0;
        s[i].quantum_left = o.quanta[0];
        s[i].allot_left = o.allot;
    };
    // Tasks are compared by a key, then arrival, then input position.
    auto earlier = [&](int a, int b) {
        return tasks[a].arrival != tasks[b].arrival ? tasks[a].arrival < tasks[b].arrival : a < b;
    };
    auto smallest_pass = [&](int64_t *pass) {
        bool any = false;
        for (int i = 0; i < n; ++i)
            if (s[i].now == READY && (!any || s[i].pass < *pass)) {
                *pass = s[i].pass;
                any = true;
            }
        return any;
    };
    // cfs and eevdf
    auto weight = [&](int i) { return nice_weight(tasks[i].priority); };
    auto in_set = [&](int i) { return s[i].now == READY || s[i].now == RUNNING; };
    auto keep_min_v = [&]() { // min_v = max(min_v, the smallest v in the set)
        bool any = false;
        int64_t smallest = 0;
        for (int i = 0; i < n; ++i)
            if (in_set(i) && (!any || s[i].v < smallest)) {
                smallest = s[i].v;
                any = true;
            }
        if (any && smallest > min_v)
            min_v = smallest;
    };
    auto sums = [&](wide *w, wide *wv) {
        *w = *wv = 0;
        for (int i = 0; i < n; ++i)
            if (in_set(i)) {
                *w += weight(i);
                *wv += static_cast<wide>(weight(i)) * s[i].v;
            }
    };
    auto floor_v = [&]() { // floor(V); its last value when the set is empty
        wide w, wv;
        sums(&w, &wv);
        if (w == 0)
            return last_v;
        wide q = wv / w;
        if (q * w > wv)
            --q;
        last_v = static_cast<int64_t>(q);
        return last_v;
    };
    auto eligible = [&](int i) {
        wide w, wv;
        sums(&w, &wv);
        return static_cast<wide>(s[i].v) * w <= wv;
    };
    auto new_deadline = [&](int i) {
        s[i].deadline = s[i].v + static_cast<int64_t>(o.slice) * 1024 * 1000000 / weight(i);
        s[i].since_deadline = 0;
    };

    auto join = [&](int i) {
        if (cfs) {
            s[i].v = std::max(s[i].v, min_v);
        } else if (eevdf) {
            int64_t v = floor_v(); // of the set before it joins
            s[i].v = s[i].placed ? v - s[i].lag : v;
            s[i].placed = true;
            new_deadline(i);
        }
        if (stride) { // the smallest pass among the others ready now
            int64_t smallest = 0;
            smallest_pass(&smallest);
            if (smallest > s[i].pass)
                s[i].pass = smallest;
        }
        s[i].now = READY;
        s[i].joined = ++joins;
        if (cfs)
            keep_min_v();
        if (eevdf)
            floor_v(); // V's last value
        if (mlfq) {
            if (s[i].boosted_in_io)
                fresh_top(i);
            s[i].boosted_in_io = false;
            s[i].place = joins;
        }
    };
    for (int i = 0; i < n; ++i) {
        s[i].remaining = tasks[i].length;
        if (mlfq)
            fresh_top(i);
    }

    int running = -1, slice_start = 0, slice_mark = 0;
    int back = -1; // the task whose slice has just ended and goes back
    bool back_at_head = false;
    int idle_since = -1, idle_mark = 0;
    int done = 0, end = 0;
    int64_t total_wait = 0, total_turnaround = 0;

    // Would task i, joining at t, stop the running task?
    auto preempts = [&](int i) {
        if (o.policy == "stcf")
            return s[i].remaining < s[running].remaining;
        if (mlfq) {
            int level = s[i].now == WAITING_TO_ARRIVE || s[i].boosted_in_io ? 0 : s[i].level;
            return level < s[running].level;
        }
        return false;
    };
    auto end_slice = [&](int t) {
        int i = running;
        running = -1;
        lines.insert(lines.begin() + slice_mark, std::to_string(slice_start) + "\t" +
                                                     tasks[i].name + ": " +
                                                     std::to_string(s[i].slice));
        if (stride)
            s[i].pass += 10000 / tasks[i].priority;
        bool leaves_for_io =
            s[i].remaining > 0 && tasks[i].io_every > 0 && s[i].ran == tasks[i].io_every;
        if (cfs || eevdf) {
            s[i].v += static_cast<int64_t>(s[i].slice) * 1024 * 1000000 / weight(i);
            s[i].since_deadline += s[i].slice;
            int64_t v = floor_v(); // it is still in the set
            if (eevdf && leaves_for_io)
                s[i].lag = v - s[i].v;
            else if (eevdf && s[i].remaining > 0 && s[i].since_deadline == o.slice)
                new_deadline(i);
        }
        if (s[i].remaining == 0) {
            s[i].now = DONE;
            if (cfs)
                keep_min_v();
            s[i].finish = t;
            ++done;
            end = t;
            int turnaround = t - tasks[i].arrival;
            total_turnaround += turnaround;
            total_wait += turnaround - tasks[i].length - s[i].io_total;
            return;
        }
        if (mlfq) {
            back_at_head = s[i].quantum_left > 0;
            if (s[i].quantum_left == 0) {
                if (--s[i].allot_left == 0) {
                    s[i].allot_left = o.allot;
                    if (s[i].level < levels - 1)
                        ++s[i].level;
                }
                s[i].quantum_left = o.quanta[s[i].level];
            }
        }
        if (tasks[i].io_every > 0 && s[i].ran == tasks[i].io_every) {
            s[i].ran = 0;
            s[i].now = IN_IO;
            s[i].io_until = t + tasks[i].io_time;
            s[i].io_order = ++io_started;
            s[i].io_total += tasks[i].io_time;
            line(t, tasks[i].name + ": io " + std::to_string(tasks[i].io_time));
            if (cfs)
                keep_min_v();
            return;
        }
        if (cfs)
            keep_min_v();
        back = i;
    };
    auto put_back = [&]() {
        if (back < 0)
            return;
        int i = back;
        back = -1;
        s[i].now = READY;
        s[i].joined = ++joins;
        if (mlfq)
            s[i].place = back_at_head ? -(++head_places) : joins;
    };
    auto boost = [&](int t) {
        if (!mlfq || o.boost == 0 || t == 0 || t % o.boost != 0)
            return;
        std::vector<int> order;
        for (int i = 0; i < n; ++i)
            if (s[i].now == READY)
                order.push_back(i);
            else if (s[i].now == IN_IO)
                s[i].boosted_in_io = true;
        // The top level's tasks stay first; behind them the bottom level's, then the next level
        // up's, and so on; in a level, by place: a plain selection.
        auto rank = [&](int level) { return level == 0 ? 0 : levels - level; };
        for (size_t a = 0; a < order.size(); ++a)
            for (size_t b = a + 1; b < order.size(); ++b) {
                int x = order[a], y = order[b];
                if (rank(s[y].level) < rank(s[x].level) ||
                    (s[y].level == s[x].level && s[y].place < s[x].place))
                    std::swap(order[a], order[b]);
            }
        for (int i : order) {
            fresh_top(i);
            s[i].place = ++joins;
        }
    };
    auto arrivals = [&](int t) {
        for (int i = 0; i < n; ++i)
            if (s[i].now == WAITING_TO_ARRIVE && tasks[i].arrival == t) {
                line(t, tasks[i].name + ": arrives");
                join(i);
            }
    };
    auto io_ends = [&](int t) {
        for (;;) {
            int first = -1;
            for (int i = 0; i < n; ++i)
                if (s[i].now == IN_IO && s[i].io_until == t &&
                    (first < 0 || s[i].io_order < s[first].io_order))
                    first = i;
            if (first < 0)
                return;
            join(first);
        }
    };
    auto better = [&](int a, int b) { // a runs before b
        if (o.policy == "fifo" || o.policy == "rr")
            return s[a].joined < s[b].joined;
        int64_t ka = 0, kb = 0;
        if (o.policy == "sjf" || o.policy == "stcf") {
            ka = s[a].remaining;
            kb = s[b].remaining;
        } else if (o.policy == "pri") {
            ka = tasks[a].priority;
            kb = tasks[b].priority;
        } else if (stride) {
            ka = s[a].pass;
            kb = s[b].pass;
        } else if (mlfq) {
            if (s[a].level != s[b].level)
                return s[a].level < s[b].level;
            return s[a].place < s[b].place;
        } else if (cfs) {
            ka = s[a].v;
            kb = s[b].v;
        } else if (eevdf) { // the eligible first, then the earliest deadline, then the smaller v
            if (eligible(a) != eligible(b))
                return eligible(a);
            if (s[a].deadline != s[b].deadline)
                return s[a].deadline < s[b].deadline;
            ka = s[a].v;
            kb = s[b].v;
        }
        return ka != kb ? ka < kb : earlier(a, b);
    };
    auto slice_limit = [&](int i) {
        if (cfs || eevdf)
            return s[i].limit;
        if (mlfq)
            return s[i].quantum_left;
        if (o.policy == "rr" || stride)
            return o.quantum;
        return 0;
    };

    for (int t = 0; done < n; ++t) {
        if (idle_since >= 0)
            idle_mark = static_cast<int>(lines.size());
        // Does the running slice end now?
        if (running >= 0) {
            task_state &r = s[running];
            int limit = slice_limit(running);
            bool ends = r.remaining == 0 ||
                        (tasks[running].io_every > 0 && r.ran == tasks[running].io_every) ||
                        (mlfq ? r.quantum_left == 0 : limit > 0 && r.slice == limit) ||
                        (mlfq && o.boost > 0 && t % o.boost == 0);
            for (int i = 0; i < n && !ends; ++i) {
                bool joins_now = (s[i].now == WAITING_TO_ARRIVE && tasks[i].arrival == t) ||
                                 (s[i].now == IN_IO && s[i].io_until == t);
                ends = joins_now && preempts(i);
            }
            if (ends)
                end_slice(t);
        }
        if (!o.arrivals_first) {
            put_back();
            boost(t);
            arrivals(t);
            io_ends(t);
        } else {
            arrivals(t);
            io_ends(t);
            put_back();
            boost(t);
        }
        // Choose, again and again while the chosen task has nothing to run (a slice of 0).
        while (running < 0) {
            int best = -1;
            for (int i = 0; i < n; ++i)
                if (s[i].now == READY && (best < 0 || better(i, best)))
                    best = i;
            if (best < 0)
                break;
            if (idle_since >= 0) {
                lines.insert(lines.begin() + idle_mark, std::to_string(idle_since) + "\tidle for " +
                                                            std::to_string(t - idle_since));
                idle_since = -1;
            }
            running = best;
            s[best].now = RUNNING;
            s[best].slice = 0;
            if (cfs) { // floor(L * w / W), W the weights of the set, the chosen task included
                int64_t weights = 0;
                for (int i = 0; i < n; ++i)
                    weights += in_set(i) ? weight(i) : 0;
                s[best].limit = static_cast<int>(
                    std::max<int64_t>(o.min_slice, o.latency * weight(best) / weights));
            } else if (eevdf) {
                s[best].limit = o.slice - s[best].since_deadline;
            }
            if (s[best].first_run < 0)
                s[best].first_run = t;
            slice_start = t;
            slice_mark = static_cast<int>(lines.size());
            if (s[best].remaining == 0)
                end_slice(t);
        }
        if (running < 0) {
            if (done == n)
                break;
            if (idle_since < 0)
                idle_since = t;
            continue;
        }
        // One unit of running.
        task_state &r = s[running];
        --r.remaining;
        ++r.ran;
        ++r.slice;
        if (mlfq)
            --r.quantum_left;
    }
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    out += std::to_string(end) +
           "\tend:\n\naverage waiting time = " + std::to_string(total_wait / n) +
           "\naverage turn around time = " + std::to_string(total_turnaround / n) + "\n";
    return out;
}

} // namespace textbook_reference
