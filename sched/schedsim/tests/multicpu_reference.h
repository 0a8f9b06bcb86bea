// A reference for schedsim's multiprocessor model (--cpus), written from its rules alone and kept
// plain: queues are deques, a cache's warm list is a vector with the most recent first, and
// every instant walks the rules' steps in order. It prints the trace and the report that schedsim
// must print.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace multicpu_reference {

// A length of 0 finishes at its first dispatch, and io_every of 0 means no I/O. A non-empty cpus
// must name a processor of the run, or the task could never be queued or dealt.
struct task {
    std::string name;
    int arrival = 0, length = 0, io_every = 0, io_time = 0, ws = 0;
    std::vector<int> cpus; // empty: every processor
};

// peek matters only with per_cpu, and 0 turns stealing off. warmup counts units of running time,
// while rate is the work a warm task does in one unit.
struct options {
    int cpus = 2, quantum = 10;
    bool per_cpu = false;
    int peek = 30, cache = 100, warmup = 10, rate = 2;
};

// Steps through time one unit at a time, idle units included, because arrivals, ends of I/O, the
// timer and stealing are all found by comparing with the exact value of t.
inline std::string run(const std::vector<task> &tasks, const options &o) {
    const int n = static_cast<int>(tasks.size()), N = o.cpus;
    if (n == 0)
        return "";
    enum { ARRIVING, QUEUED, RUNNING, IN_IO, DONE };
    std::vector<int> state(n, ARRIVING), left(n), since_io(n, 0), ran(n, 0), io(n, 0), end(n, 0);
    // io_seq numbers the I/Os in starting order, which settles who queues first when several end
    // at one instant.
    std::vector<int> io_until(n, 0), io_seq(n, 0);
    for (int i = 0; i < n; ++i)
        left[i] = tasks[i].length;
    auto may = [&](int i, int c) {
        return tasks[i].cpus.empty() ||
               std::find(tasks[i].cpus.begin(), tasks[i].cpus.end(), c) != tasks[i].cpus.end();
    };
    std::vector<std::deque<int>> queue(o.per_cpu ? N : 1);
    auto queue_of = [&](int c) -> std::deque<int> & { return queue[o.per_cpu ? c : 0]; };
    // Caches: the warm list, most recent first; which tasks are warming, and their counts.
    std::vector<std::vector<int>> warm(N);
    // count[c][i] has meaning only while warming[c][i] is set. It falls only while i runs on c, so
    // a preempted task resumes its warm-up where it stopped.
    std::vector<std::vector<bool>> warming(N, std::vector<bool>(n, false));
    std::vector<std::vector<int>> count(N, std::vector<int>(n, 0));
    // slice_task outlives running: the timer clears running but leaves the slice open, so a task
    // that gets the same processor back continues its line.
    std::vector<int> running(N, -1), slice_task(N, -1), slice_start(N, 0), slice_line(N, 0);
    std::vector<int64_t> busy(N, 0), warm_units(N, 0);
    std::vector<std::string> lines;
    int done = 0, last_end = 0, io_count = 0;

    auto is_warm = [&](int i, int c) {
        return std::find(warm[c].begin(), warm[c].end(), i) != warm[c].end();
    };
    // Evicts from the back until the working sets fit, giving each evicted task a full warm-up to
    // do again. A set larger than the whole cache empties the list, its own task included; a cache
    // of 0 or more ensures that the empty list fits.
    auto trim = [&](int c) {
        for (;;) {
            int64_t sum = 0;
            for (int i : warm[c])
                sum += tasks[i].ws;
            if (sum <= o.cache)
                return;
            int last = warm[c].back();
            warm[c].pop_back();
            warming[c][last] = true;
            count[c][last] = o.warmup;
        }
    };
    // The task must not be in the warm list already, since no older entry is removed.
    auto to_front = [&](int i, int c) {
        warming[c][i] = false;
        warm[c].insert(warm[c].begin(), i);
        trim(c);
    };
    // With per-processor queues the shortest permitted queue wins, and the lowest number on a tie.
    // A running task is not counted in the length.
    auto join = [&](int i) {
        state[i] = QUEUED;
        if (!o.per_cpu) {
            queue[0].push_back(i);
            return;
        }
        int best = -1;
        for (int c = 0; c < N; ++c)
            if (may(i, c) && (best < 0 || queue[c].size() < queue[best].size()))
                best = c;
        queue[best].push_back(i);
    };
    // Fills in the line reserved when the slice began, so the trace is ordered by slice start
    // although the length is known only now.
    auto close = [&](int c, int t) {
        if (slice_task[c] < 0)
            return;
        lines[slice_line[c]] = std::to_string(slice_start[c]) + "\t" + tasks[slice_task[c]].name +
                               ": " + std::to_string(t - slice_start[c]) + " cpu " +
                               std::to_string(c);
        slice_task[c] = -1;
    };
    // Calls come in time order, so last_end ends up as the latest finish.
    auto finish = [&](int i, int t) {
        state[i] = DONE;
        end[i] = t;
        last_end = t;
        ++done;
    };

    for (int t = 0; done < n; ++t) {
        // Arrivals in list order, then ends of I/O in the order they began.
        std::vector<int> arriving;
        for (int i = 0; i < n; ++i)
            if (state[i] == ARRIVING && tasks[i].arrival == t) {
                lines.push_back(std::to_string(t) + "\t" + tasks[i].name + ": arrives");
                arriving.push_back(i);
            }
        if (t == 0 && o.per_cpu) { // dealt out in rounds
            std::vector<bool> dealt(arriving.size(), false);
            size_t left_to_deal = arriving.size();
            // Each processor in turn takes the first undealt task it may run. With A and B bound
            // to cpu 0 and C to cpu 1, the order is A, C, B.
            while (left_to_deal > 0)
                for (int c = 0; c < N && left_to_deal > 0; ++c)
                    for (size_t k = 0; k < arriving.size(); ++k)
                        if (!dealt[k] && may(arriving[k], c)) {
                            dealt[k] = true;
                            --left_to_deal;
                            state[arriving[k]] = QUEUED;
                            queue[c].push_back(arriving[k]);
                            break;
                        }
        } else {
            for (int i : arriving)
                join(i);
        }
        for (;;) {
            int first = -1;
            for (int i = 0; i < n; ++i)
                if (state[i] == IN_IO && io_until[i] == t &&
                    (first < 0 || io_seq[i] < io_seq[first]))
                    first = i;
            if (first < 0)
                break;
            // join changes the state to QUEUED, so the next search passes over this task and the
            // loop ends.
            join(first);
        }
        // 1. The timer.
        if (t > 0 && t % o.quantum == 0)
            for (int c = 0; c < N; ++c)
                if (running[c] >= 0) {
                    // The timer is global: with a quantum of 10, a task dispatched at 7 is put
                    // back at 10. It queues behind whatever joined at this instant.
                    state[running[c]] = QUEUED;
                    queue_of(c).push_back(running[c]);
                    running[c] = -1;
                }
        // 2. Stealing.
        if (o.per_cpu && o.peek > 0 && t > 0 && t % o.peek == 0)
            for (int c = 0; c < N; ++c) {
                // Only the queue is tested, so a processor that is still running a task can steal
                // too.
                if (!queue[c].empty())
                    continue;
                int longest = -1;
                // Affinity plays no part in choosing the victim: if the longest queue holds
                // nothing that c may run, c steals nothing. Lengths include the steals already
                // made at this instant.
                for (int other = 0; other < N; ++other)
                    if (other != c && (longest < 0 || queue[other].size() > queue[longest].size()))
                        longest = other;
                if (longest < 0)
                    continue;
                for (auto it = queue[longest].begin(); it != queue[longest].end(); ++it)
                    if (may(*it, c)) {
                        queue[c].push_back(*it);
                        queue[longest].erase(it);
                        break;
                    }
            }
        // 3. Dispatch.
        for (int c = 0; c < N; ++c) {
            // Repeats because a task of length 0 finishes at once and leaves the processor free at
            // the same instant.
            while (running[c] < 0) {
                std::deque<int> &q = queue_of(c);
                auto it = std::find_if(q.begin(), q.end(), [&](int i) { return may(i, c); });
                if (it == q.end())
                    break;
                int i = *it;
                q.erase(it);
                // An evicted or half-warmed task is already marked as warming and keeps its count.
                if (!is_warm(i, c) && !warming[c][i]) {
                    warming[c][i] = true;
                    count[c][i] = o.warmup;
                    if (o.warmup == 0)
                        to_front(i, c);
                }
                if (slice_task[c] != i) {
                    close(c, t);
                    slice_task[c] = i;
                    slice_start[c] = t;
                    slice_line[c] = static_cast<int>(lines.size());
                    // An empty line holds the slice's place in the trace until close writes it.
                    lines.push_back("");
                }
                if (left[i] == 0) {
                    close(c, t);
                    finish(i, t);
                    continue;
                }
                state[i] = RUNNING;
                running[c] = i;
            }
            // Reached with an open slice when the timer put the task back and it went elsewhere,
            // leaving nothing here to run.
            if (running[c] < 0)
                close(c, t);
        }
        // 4. Run.
        for (int c = 0; c < N; ++c) {
            int i = running[c];
            if (i < 0)
                continue;
            bool w = is_warm(i, c);
            // The caps make left and since_io land exactly on their limits, which the equality
            // tests below rely on. A unit with less work still costs a full unit: 15 units of work
            // at rate 2 take 8.
            int work = std::min(w ? o.rate : 1, left[i]);
            if (tasks[i].io_every > 0)
                work = std::min(work, tasks[i].io_every - since_io[i]);
            left[i] -= work;
            since_io[i] += work;
            ++ran[i];
            ++busy[c];
            warm_units[c] += w ? 1 : 0;
            if (warming[c][i])
                --count[c][i];
        }
        // 5. Warm, 6. ends.
        for (int c = 0; c < N; ++c) {
            int i = running[c];
            if (i < 0)
                continue;
            // Warmth gained here speeds up the next unit, not this one. The count can drop below 0
            // when warmup is 0 and an evicted task runs again.
            if (warming[c][i] && count[c][i] <= 0)
                to_front(i, c);
        }
        for (int c = 0; c < N; ++c) {
            int i = running[c];
            if (i < 0)
                continue;
            // Tested before I/O, so a task whose last work coincides with an I/O point finishes
            // without that I/O.
            if (left[i] == 0) {
                running[c] = -1;
                close(c, t + 1);
                finish(i, t + 1);
            } else if (tasks[i].io_every > 0 && since_io[i] == tasks[i].io_every) {
                running[c] = -1;
                close(c, t + 1);
                since_io[i] = 0;
                state[i] = IN_IO;
                // Even an I/O time of 0 takes effect: the task rejoins a queue at the next
                // instant.
                io_until[i] = t + 1 + tasks[i].io_time;
                io_seq[i] = ++io_count;
                io[i] += tasks[i].io_time;
                lines.push_back(std::to_string(t + 1) + "\t" + tasks[i].name + ": io " +
                                std::to_string(tasks[i].io_time));
            }
        }
    }
    int64_t wait = 0, turnaround = 0;
    for (int i = 0; i < n; ++i) {
        turnaround += end[i] - tasks[i].arrival;
        // ran counts units of time, not work, so slow cold units are not taken for waiting. A task
        // arriving at 0, ending at 12 and running for 8 units without I/O waited 4.
        wait += end[i] - tasks[i].arrival - ran[i] - io[i];
    }
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    out += std::to_string(last_end) +
           "\tend:\n\naverage waiting time = " + std::to_string(wait / n) +
           "\naverage turn around time = " + std::to_string(turnaround / n) + "\n";
    for (int c = 0; c < N; ++c)
        out += "cpu " + std::to_string(c) + ": busy " + std::to_string(busy[c]) + ", warm " +
               std::to_string(warm_units[c]) + "\n";
    return out;
}

} // namespace multicpu_reference
