// schedsim's textbook mode (arrival times, I/O, stcf, mlfq, lottery, stride, cfs, eevdf), run as
// a student runs it: the worked figures exactly, and every policy but lottery against a plain
// reference written from the rules (textbook_reference.h) on random workloads.
#include "test_support.h"
#include "textbook_reference.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>

namespace {

using namespace demo_test;
using textbook_reference::task;

// Runs the schedsim binary with the given arguments and the task list on its standard input, and
// hands back the whole result. Tests that expect a failure, such as ClockOverflow, call this
// directly, because trace below fails the test on a non-zero exit code or on text in the error
// stream.
run_result schedsim(const std::vector<std::string> &args, const std::string &input) {
    std::vector<std::string> argv = {bin_path("schedsim")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, input);
}

// The standard output of a run that must succeed.
std::string trace(const std::vector<std::string> &args, const std::string &input) {
    // The checks are EXPECT and not ASSERT because ASSERT needs a function that returns void.
    // After a failed check the output is still returned, so the caller's own comparison runs too
    // and shows what was printed.
    run_result r = schedsim(args, input);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

// Writes tasks in the input format, one line each: "n", arrival, name, length, priority, then the
// I/O pair. A task B arriving at 3 with length 5, priority 2 and I/O every 4 for 6 becomes "n 3 B
// 5 2 4 6".
std::string task_lines(const std::vector<task> &tasks) {
    std::string text;
    for (const task &t : tasks) {
        text += "n " + std::to_string(t.arrival) + " " + t.name + " " + std::to_string(t.length) +
                " " + std::to_string(t.priority);
        // The pair is left out when both numbers are 0. An I/O of 0 units must still be written,
        // since the task then leaves and rejoins behind the waiting ones, which is not the same as
        // doing no I/O.
        if (t.io_every != 0 || t.io_time != 0)
            text += " " + std::to_string(t.io_every) + " " + std::to_string(t.io_time);
        text += "\n";
    }
    return text;
}

// Per task: where its slices start and how long they are; the report's three numbers.
struct figures {
    // Each pair is (start, length), in the order of the trace. Looking up an absent name with []
    // adds an empty list, so check the size before using front() or an index.
    std::map<std::string, std::vector<std::pair<int, int>>> slices;
    // The -1 marks a report line that was not found, so a missing line cannot pass for a figure of
    // 0.
    int end = -1, waiting = -1, turnaround = -1;
};

// Takes a whole trace apart by the shape of its lines and ignores those it does not know. A slice
// is a time, a name ending in a colon and a last word made of digits: "10\tB: 10" counts, while
// "10\tB: arrives", "4\tA: io 6" and "0\tidle for 5" do not. Explanation lines start with "#", so
// reading the time fails and they are passed over as well.
figures read_trace(const std::string &out) {
    figures f;
    for (const std::string &l : split_lines(out)) {
        // The stream is used just by the last branch. The report lines are matched first by their
        // text, and 23 and 27 are the lengths of the two prefixes before the number.
        std::istringstream in(l);
        int time = 0;
        std::string name, rest;
        if (l.rfind("average waiting time = ", 0) == 0)
            f.waiting = std::stoi(l.substr(23));
        else if (l.rfind("average turn around time = ", 0) == 0)
            f.turnaround = std::stoi(l.substr(27));
        else if (l.find("\tend:") != std::string::npos)
            f.end = std::stoi(l);
        else if (in >> time >> name >> rest && name.back() == ':' &&
                 rest.find_first_not_of("0123456789") == std::string::npos && in.eof())
            f.slices[name.substr(0, name.size() - 1)].push_back({time, std::stoi(rest)});
    }
    return f;
}

// The worked figures

TEST(Textbook, StcfBeatsSjfWhenShortTasksArriveLate) {
    const std::string tasks = "n 0 A 100 1\nn 10 B 10 1\nn 10 C 10 1\n";
    // With sjf A is not interrupted: it ends at 100, B at 110 and C at 120. The turnarounds are
    // 100, 100 and 110, and 310 / 3 is 103 in whole numbers.
    figures sjf = read_trace(trace({"-a", "-p", "sjf"}, tasks));
    EXPECT_EQ(sjf.turnaround, 103);
    // The same tasks under stcf: B and C, with 10 units each against A's 90, run at once, and A
    // ends at 120. The turnarounds 120, 10 and 20 average 50, the waits 20, 0 and 10 average 10.
    EXPECT_EQ(trace({"-a", "-p", "stcf"}, tasks), "0\tA: arrives\n0\tA: 10\n10\tB: arrives\n"
                                                  "10\tC: arrives\n10\tB: 10\n20\tC: 10\n"
                                                  "30\tA: 90\n120\tend:\n\n"
                                                  "average waiting time = 10\n"
                                                  "average turn around time = 50\n");
    // Responses: A 0, B 0 (it runs at 10, when it arrives), C 10.
    figures stcf = read_trace(trace({"-a", "-p", "stcf"}, tasks));
    EXPECT_EQ(stcf.slices["A"].front().first - 0, 0);
    EXPECT_EQ(stcf.slices["B"].front().first - 10, 0);
    EXPECT_EQ(stcf.slices["C"].front().first - 10, 10);
}

// By 20 L has used its quantum at levels 0 and 1 and sits at level 2. S enters at level 0 at 100,
// drops to level 1 at 110 and is still above L, so its two slices follow each other.
TEST(Textbook, MlfqLetsAShortTaskThroughALongOne) {
    figures f = read_trace(trace({"-a", "-p", "mlfq", "-q", "10"}, "n 0 L 200 1\nn 100 S 20 1\n"));
    ASSERT_EQ(f.slices["S"].size(), 2u);
    EXPECT_EQ(f.slices["S"][0], std::make_pair(100, 10));
    EXPECT_EQ(f.slices["S"][1], std::make_pair(110, 10)); // finishes at 120: turnaround 20
    for (auto [start, length] : f.slices["L"])            // L waits from 100 to 120
        EXPECT_TRUE(start + length <= 100 || start >= 120) << start;
    // Nothing is idle, so the end is the sum of the lengths, 200 + 20.
    EXPECT_EQ(f.end, 220);
}

TEST(Textbook, StrideFollowsThePasses) {
    // A slice adds 10000 / tickets to the pass: 100 for A, 200 for B, 40 for C. From 0, 0, 0 the
    // ties go by list order to A, B and C. C then runs at 40 and 80 and reaches 120, A runs at
    // 100, and C runs at 120 and 160, which gives ABCCCACC.
    std::string out = trace({"-p", "stride", "-q", "1"}, "n 0 A 8 100\nn 0 B 8 50\nn 0 C 8 250\n");
    std::vector<std::string> lines = split_lines(out);
    std::string order;
    // Without -a the arrival lines are printed first, but they hold no ": 1", so the letters
    // collected are those of the first eight slices.
    for (const std::string &l : lines)
        if (l.find(": 1") != std::string::npos && order.size() < 8)
            order += l.substr(l.find('\t') + 1, 1);
    EXPECT_EQ(order, "ABCCCACC");
}

TEST(Textbook, MlfqStarvesAHogUntilABoost) {
    std::string tasks = "n 0 HOG 400 1\n";
    // This makes 28 tasks of 10 units, arriving every 10 from 30 to 300. Each fills the time until
    // the next arrives, so the top level is busy from 30 to 310.
    for (int t = 30; t <= 300; t += 10)
        tasks += "n " + std::to_string(t) + " S" + std::to_string(t) + " 10 1\n";
    figures plain = read_trace(trace({"-a", "-p", "mlfq", "-q", "10"}, tasks));
    // HOG has gone down to level 2 by 20, so S30 stops it at 30 and it cannot run again until S300
    // ends at 310.
    for (auto [start, length] : plain.slices["HOG"])
        EXPECT_TRUE(start + length <= 30 || start >= 310) << start;
    // At 100 S90 has just finished and HOG is the one task waiting. The boost comes before the
    // arrivals of the same moment, so HOG is queued at the top level ahead of S100 and gets 100 to
    // 110. If the two steps were swapped, S100 would run first.
    figures boosted = read_trace(trace({"-a", "-p", "mlfq", "-q", "10", "--boost", "100"}, tasks));
    auto &hog = boosted.slices["HOG"];
    EXPECT_NE(std::find(hog.begin(), hog.end(), std::make_pair(100, 10)), hog.end());
    EXPECT_EQ(boosted.slices["S100"].front(), std::make_pair(110, 10)); // after the boosted hog
}

// A boost puts the bottom level's tasks first behind the top's, then the next level up's: the
// order of the textbook's own simulator, which gives these three jobs (arrivals 0, 0, 20, 100
// units each, quantum 10, three levels, a boost every 50) an average turnaround of 770 / 3.
TEST(Textbook, MlfqBoostTakesTheBottomLevelFirst) {
    // Before the boost the slices are J0 at 0, J1 at 10, J2 at 20, J0 at 30 and J1 at 40, each of
    // 10. From then on each stretch of 50 gives J0 and J1 20 units and J2 10, so J0 ends at 240,
    // J1 at 250 and J2 at 300.
    figures f = read_trace(trace({"-a", "-p", "mlfq", "-q", "10", "--levels", "3", "--boost", "50"},
                                 "n 0 J0 100 1\nn 0 J1 100 1\nn 20 J2 100 1\n"));
    auto end_of = [&](const std::string &name) {
        return f.slices[name].back().first + f.slices[name].back().second;
    };
    // 240 + 250 + 300 less J2's arrival at 20 is 770. The sum is checked apart from the average
    // because the report drops the remainder: it prints 256, as it would for 768 or 769.
    EXPECT_EQ(end_of("J0") + end_of("J1") + end_of("J2") - 20, 770);
    EXPECT_EQ(f.turnaround, 770 / 3);
    // At 50 J0 and J1 are at the bottom level, J2 a level above: J0, J1, then J2.
    EXPECT_EQ(f.slices["J0"][2], std::make_pair(50, 10));
    EXPECT_EQ(f.slices["J1"][2], std::make_pair(60, 10));
    EXPECT_EQ(f.slices["J2"][1], std::make_pair(70, 10));
}

// The fair policies: figures worked by hand from the weights of the nice values

// Where each task's slices begin, and how long they are, in a run of the list.
std::vector<std::pair<int, int>> slices_of(const figures &f, const std::string &name) {
    // A name without slices gives an empty list, which callers test before they use front() or
    // back(). The lookup uses find because [] would insert an entry and so cannot be used on a
    // const map.
    auto at = f.slices.find(name);
    return at == f.slices.end() ? std::vector<std::pair<int, int>>() : at->second;
}

TEST(Fair, ThreeTasksAtNiceZeroShareTheLatency) {
    // W = 3 * 1024: each gets L * 1024 / 3072 = L / 3 units, at least G (6 by default).
    const struct {
        std::vector<std::string> options;
        // The expected length of the first slice. For a latency of 12 the share is 12 / 3 = 4,
        // which the default minimum of 6 raises to 6; with a minimum of 2 the share of 4 stands.
        int slice;
    } cases[] = {{{}, 16},
                 {{"--latency", "48"}, 16},
                 {{"--latency", "30"}, 10},
                 {{"--latency", "12"}, 6},
                 {{"--latency", "12", "--min-slice", "2"}, 4}};
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-p", "cfs"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args.back());
        figures f = read_trace(trace(args, "n 0 A 100 0\nn 0 B 100 0\nn 0 C 100 0\n"));
        const char *names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_FALSE(slices_of(f, names[i]).empty());
            // All three start with the same virtual runtime, so the tie goes by list order. A's
            // runtime grows when its slice ends, which puts B and then C ahead of it: with slices
            // of 16 they start at 0, 16 and 32.
            EXPECT_EQ(slices_of(f, names[i]).front(), std::make_pair(i * c.slice, c.slice));
        }
    }
}

// Two tasks of the same length from 0, which never wait for I/O: the heavier finishes first, at
// end; until then the other ran end - length. Their shares' ratio.
double share_ratio(const std::vector<std::string> &args, int nice_a, int nice_b, int length) {
    std::string list = "n 0 A " + std::to_string(length) + " " + std::to_string(nice_a) +
                       "\nn 0 B " + std::to_string(length) + " " + std::to_string(nice_b) + "\n";
    figures f = read_trace(trace(args, list));
    auto a = slices_of(f, "A");
    if (a.empty())
        return 0;
    int end = a.back().first + a.back().second;
    // With length 100000 at nice 0 against 5, B runs about 32715 units before A ends at about
    // 132715, and 100000 / 32715 is about 3.06.
    return static_cast<double>(length) / (end - length);
}

// NiceStepsAreAbout1_25Apart picks entries 0 and 2 by index as the default cfs and eevdf runs, so
// keep the order when adding to this list. None has -a, as share_ratio needs both tasks there from
// 0.
const std::vector<std::vector<std::string>> fair_runs = {
    {"-p", "cfs"},
    {"-p", "cfs", "--latency", "20", "--min-slice", "1"},
    {"-p", "eevdf"},
    {"-p", "eevdf", "--slice", "10"}};

TEST(Fair, NiceZeroAgainstNiceFiveShares306To1) {
    for (const auto &args : fair_runs) {
        SCOPED_TRACE(args.back());
        char ratio[32];
        // Rounding to two digits is the tolerance. "3.06" means that B ran between about 32626 and
        // 32733 units, so the great length matters: with short tasks the one slice that A's end
        // cuts off would shift the ratio too far.
        snprintf(ratio, sizeof ratio, "%.2f", share_ratio(args, 0, 5, 100000)); // 1024 / 335
        EXPECT_STREQ(ratio, "3.06");
    }
}

// Each nice value weighs about 1.25 times the next (the kernel's table), and the shares follow the
// weights.
TEST(Fair, NiceStepsAreAbout1_25Apart) {
    // Stops at 18 because the loop also reads the weight of nice + 1, and the table ends at 19.
    for (int nice = -20; nice < 19; ++nice) {
        SCOPED_TRACE(nice);
        double weights = static_cast<double>(textbook_reference::nice_weight(nice)) /
                         static_cast<double>(textbook_reference::nice_weight(nice + 1));
        // The weights are whole numbers, so the steps are uneven where they are small: 23 / 18 is
        // 1.278 and 18 / 15 is 1.2. The 0.08 covers such steps.
        EXPECT_NEAR(weights, 1.25, 0.08);
        // The shares are held to the ratio of the actual weights and not to 1.25, hence the much
        // tighter 0.01. args[1] is the policy's name.
        for (const auto &args : {fair_runs[0], fair_runs[2]})
            EXPECT_NEAR(share_ratio(args, nice, nice + 1, 20000), weights, 0.01) << args[1];
    }
}

// The trace's other lines, each rule once

struct trace_case {
    // Labels a failure through SCOPED_TRACE; the test does not read it otherwise.
    const char *what;
    std::vector<std::string> args;
    const char *tasks;
    // The complete expected output, report included, compared character by character.
    const char *out;
};

TEST(Textbook, TraceLines) {
    // In the I/O case A runs 0 to 4, is away until 10, runs to 14, is away until 20 and ends at
    // 22, while B ends at 7. Time in I/O is not waiting: A waits 22 - 10 - 12 = 0 and B 7 - 3 = 4,
    // average 2. In the case after it A's second slice of 2 finishes it, so no second I/O line
    // follows, although 2 units have run again.
    const trace_case cases[] = {
        {"idle until the first arrival, and between tasks",
         {"-a", "-p", "fifo"},
         "n 5 A 10 1\nn 30 B 5 1\n",
         "0\tidle for 5\n5\tA: arrives\n5\tA: 10\n15\tidle for 15\n30\tB: arrives\n30\tB: 5\n"
         "35\tend:\n\naverage waiting time = 0\naverage turn around time = 7\n"},
        {"I/O every 4 units for 6: the task leaves, another runs, and it waits for nothing",
         {"-a", "-p", "rr", "-q", "0"},
         "n 0 A 10 1 4 6\nn 0 B 3 1\n",
         "0\tA: arrives\n0\tB: arrives\n0\tA: 4\n4\tA: io 6\n4\tB: 3\n7\tidle for 3\n10\tA: 4\n"
         "14\tA: io 6\n14\tidle for 6\n20\tA: 2\n22\tend:\n\n"
         "average waiting time = 2\naverage turn around time = 14\n"},
        {"I/O of 0 units: the task leaves and rejoins at once, behind the waiting task",
         {"-a", "-p", "rr", "-q", "2"},
         "n 0 A 4 1 2 0\nn 0 B 4 1\n",
         "0\tA: arrives\n0\tB: arrives\n0\tA: 2\n2\tA: io 0\n2\tB: 2\n4\tA: 2\n6\tB: 2\n"
         "8\tend:\n\naverage waiting time = 3\naverage turn around time = 7\n"},
        {"a task of length 0 runs a slice of 0",
         {"-a", "-p", "stcf"},
         "n 0 A 5 1\nn 2 Z 0 1\n",
         "0\tA: arrives\n0\tA: 2\n2\tZ: arrives\n2\tZ: 0\n2\tA: 3\n5\tend:\n\n"
         "average waiting time = 0\naverage turn around time = 2\n"},
        {"arrivals inside a slice come after its line",
         {"-a", "-p", "fifo"},
         "n 0 A 10 1\nn 3 B 1 1\nn 7 C 1 1\n",
         "0\tA: arrives\n0\tA: 10\n3\tB: arrives\n7\tC: arrives\n10\tB: 1\n11\tC: 1\n12\tend:\n"
         "\naverage waiting time = 3\naverage turn around time = 7\n"},
        {"without -a every task arrives at 0 and does no I/O",
         {"-p", "stcf"},
         "n 50 A 3 1 1 9\nn 60 B 2 1\n",
         "0\tA: arrives\n0\tB: arrives\n0\tB: 2\n2\tA: 3\n5\tend:\n\n"
         "average waiting time = 1\naverage turn around time = 3\n"},
        {"an empty list prints nothing", {"-a", "-p", "mlfq", "-q", "5"}, "# no tasks\n", ""},
    };
    for (const trace_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trace(c.args, c.tasks), c.out);
    }
}

TEST(Textbook, TheArrivalsFirstConvention) {
    // B arrives at 2, when A's slice ends: by default A goes back first, so B runs after it.
    const std::string tasks = "n 0 A 4 1\nn 2 B 2 1\n";
    EXPECT_EQ(trace({"-a", "-p", "rr", "-q", "2"}, tasks),
              "0\tA: arrives\n0\tA: 2\n2\tB: arrives\n2\tA: 2\n4\tB: 2\n6\tend:\n\n"
              "average waiting time = 1\naverage turn around time = 4\n");
    // The two averages are the same in both orders, since one task's gain is the other's loss:
    // turnarounds of 4 and 4 by default, 6 and 2 here. The order of the slices is what tells the
    // conventions apart.
    EXPECT_EQ(trace({"-a", "-p", "rr", "-q", "2", "--arrivals-first"}, tasks),
              "0\tA: arrives\n0\tA: 2\n2\tB: arrives\n2\tB: 2\n4\tA: 2\n6\tend:\n\n"
              "average waiting time = 1\naverage turn around time = 4\n");
}

TEST(Textbook, ClockOverflow) {
    // B runs from 0 to 10, A from 2147483600 to 2147483640, and C would end at 2147483650, past
    // the largest 32-bit int. The list is not in order of arrival, so B must still come first in
    // the trace.
    run_result r = schedsim({"-a", "-p", "fifo"}, "n 2147483600 A 40 1\nn 0 B 10 1\n"
                                                  "n 2147483640 C 10 1\n");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "schedsim: the simulated clock overflows (the run lasts past 2147483647)\n");
    // What ran before the overflow stays in the trace.
    EXPECT_EQ(r.out.rfind("0\tB: arrives\n0\tB: 10\n", 0), 0u) << r.out;
    // An I/O that would end past the limit overflows too.
    r = schedsim({"-a", "-p", "fifo"}, "n 2147483600 A 40 1 10 2000000000\n");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_NE(r.err.find("overflows"), std::string::npos);
}

// Random workloads against the reference

struct workload {
    std::vector<task> tasks;
    std::vector<std::string> args;
    textbook_reference::options o;
    // Whether args holds -a. reference_run needs it, because the reference has no such option and
    // must be given a changed task list instead.
    bool arrivals = false;
};

// Draws one run with its options. The draws come in a fixed order from the caller's generator, so
// adding or moving a pick changes all the workloads that follow from the same seed. The ranges are
// small on purpose of overlap and ties: at most 7 tasks, arrivals up to 60, lengths up to 30.
workload random_workload(std::mt19937 &rng, const std::string &policy, bool arrivals) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    workload w;
    w.arrivals = arrivals;
    int n = pick(1, 7);
    bool io = arrivals && pick(0, 2) != 0;
    for (int i = 0; i < n; ++i) {
        task t;
        // The names are A to G, one letter each and never repeated, so a name identifies its task
        // when a trace is read back.
        t.name = std::string(1, static_cast<char>('A' + i));
        t.arrival = pick(0, 3) == 0 ? 0 : pick(0, 60);
        // About one task in ten has length 0, which must be chosen once, run a slice of 0 and
        // finish.
        t.length = pick(0, 9) == 0 ? 0 : pick(1, 30);
        // Tickets start at 1 because the stride step is 10000 / tickets and 0 would divide by
        // zero. With 400 the step is 25. The other policies get 1 to 4, so equal priorities are
        // common and the tie rules are used.
        t.priority = policy == "stride" ? pick(1, 400) : pick(1, 4);
        if (policy == "cfs" || policy == "eevdf") // nice values, often equal
            t.priority = pick(0, 2) == 0 ? pick(-20, 19) : pick(-1, 1);
        if (io && pick(0, 2) != 0) {
            // An interval of 0 would mean no I/O, so it starts at 1, while the I/O itself may take
            // 0 units and end at the moment it begins.
            t.io_every = pick(1, 10);
            t.io_time = pick(0, 12);
        }
        w.tasks.push_back(t);
    }
    w.o.policy = policy;
    // The policy must stay at args[1]: the lottery and --explain tests overwrite that element to
    // run the same workload under another name.
    w.args = {"-p", policy};
    if (arrivals)
        w.args.push_back("-a");
    if (pick(0, 1) == 1) {
        w.args.push_back("--arrivals-first");
        w.o.arrivals_first = true;
    }
    if (policy == "rr" || policy == "stride" || policy == "mlfq") {
        // For rr a quantum of 0 means no limit and is worth drawing; stride and mlfq start at 1,
        // as an mlfq task with no quantum could not run a unit.
        w.o.quantum = pick(policy == "rr" ? 0 : 1, 8);
        w.args.push_back("-q");
        w.args.push_back(std::to_string(w.o.quantum));
    }
    // Half of the time the option is left out and *value keeps the default from the options
    // struct. Those runs check that schedsim's own defaults agree with it: 48 and 6 for cfs, 3 for
    // eevdf.
    auto maybe = [&](const char *option, int lo, int hi, int *value) {
        if (pick(0, 1) == 0)
            return;
        *value = pick(lo, hi);
        w.args.insert(w.args.end(), {option, std::to_string(*value)});
    };
    if (policy == "cfs") {
        maybe("--latency", 1, 60, &w.o.latency);
        maybe("--min-slice", 1, 12, &w.o.min_slice);
    }
    if (policy == "eevdf")
        maybe("--slice", 1, 9, &w.o.slice);
    if (policy == "mlfq") {
        // The reference takes the number of levels from the size of quanta, so both branches fill
        // one entry per level. Three levels become either a list such as "4,9,2" after --quanta,
        // or --levels 3 with the -q value repeated three times.
        int levels = pick(1, 4);
        if (pick(0, 1) == 1) {
            std::string list;
            for (int l = 0; l < levels; ++l) {
                w.o.quanta.push_back(pick(1, 9));
                list += (l > 0 ? "," : "") + std::to_string(w.o.quanta.back());
            }
            w.args.insert(w.args.end(), {"--quanta", list});
        } else {
            w.o.quanta.assign(levels, w.o.quantum);
            w.args.insert(w.args.end(), {"--levels", std::to_string(levels)});
        }
        w.o.allot = pick(1, 3);
        w.args.insert(w.args.end(), {"--allot", std::to_string(w.o.allot)});
        if (pick(0, 1) == 1) {
            // When no boost is drawn, o.boost stays 0, which the reference takes as never.
            w.o.boost = pick(3, 40);
            w.args.insert(w.args.end(), {"--boost", std::to_string(w.o.boost)});
        }
    }
    return w;
}

// Gives the command line and then the input, enough to repeat a failed run by hand.
std::string describe_workload(const workload &w) {
    std::string text = "schedsim";
    for (const std::string &a : w.args)
        text += " " + a;
    return text + "\n" + task_lines(w.tasks);
}

// The reference's view of a run: without -a every task arrives at 0 and does no I/O.
std::string reference_run(const workload &w) {
    // Works on a copy, so the failure message still shows the list that schedsim was given. That
    // list keeps its random arrival times even without -a, so such a run also checks that schedsim
    // ignores them.
    std::vector<task> tasks = w.tasks;
    if (!w.arrivals)
        for (task &t : tasks)
            t.arrival = t.io_every = t.io_time = 0;
    return textbook_reference::run(tasks, w.o);
}

// Runs the given number of workloads from one seed and stops at the first that differs. ASSERT_EQ
// returns from this function alone, so a caller goes on with its next policy or seed.
void compare_with_reference(const std::string &policy, bool arrivals, int runs, unsigned seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < runs; ++i) {
        workload w = random_workload(rng, policy, arrivals);
        std::string want = reference_run(w);
        std::string got = trace(w.args, task_lines(w.tasks));
        ASSERT_EQ(got, want) << describe_workload(w);
    }
}

// Whole-number division, here and again where the tests take a quarter or a half. A slowdown above
// 50 would leave 3 or fewer, and the runs without arrivals would then be 3 / 4 = 0.
const int runs_per_policy = 200 / sanitizer_slowdown;

TEST(TextbookReference, TheClassicPoliciesWithArrivalsAndIo) {
    unsigned seed = 1;
    for (const char *policy : {"fifo", "sjf", "pri", "rr"}) {
        SCOPED_TRACE(policy);
        // Each policy gets its own seed, 1 to 4, so a failure in one can be repeated without
        // running the others.
        compare_with_reference(policy, true, runs_per_policy, seed++);
    }
}

TEST(TextbookReference, Stcf) {
    compare_with_reference("stcf", true, runs_per_policy, 11);
    // With all the tasks there from 0 and no I/O, nothing joins during a slice, so no preemption
    // happens and each task runs whole, shortest first.
    compare_with_reference("stcf", false, runs_per_policy / 4, 12);
}

TEST(TextbookReference, Mlfq) {
    compare_with_reference("mlfq", true, runs_per_policy, 21);
    // Here a slice can still be cut short without any arrival, because a boost ends the running
    // one.
    compare_with_reference("mlfq", false, runs_per_policy / 4, 22);
}

TEST(TextbookReference, Stride) {
    // Arrivals and I/O matter for two rules: a joining task is raised to the smallest waiting
    // pass, and a slice that I/O cuts short adds the full step, the same as a whole quantum.
    compare_with_reference("stride", true, runs_per_policy, 31);
    compare_with_reference("stride", false, runs_per_policy / 4, 32);
}

// The traces show whole units, so a rounding difference in virtual runtime appears only once it
// changes a choice or a slice. Both sides must round down alike: 2 units at nice 5 add 2 * 1024 *
// 1000000 / 335 = 6113432 millionths.
TEST(TextbookReference, Cfs) {
    compare_with_reference("cfs", true, runs_per_policy, 61);
    compare_with_reference("cfs", false, runs_per_policy / 4, 62);
}

TEST(TextbookReference, Eevdf) {
    compare_with_reference("eevdf", true, runs_per_policy, 71);
    // With every task placed at V = 0 and no I/O, lag is not used. These runs test eligibility,
    // deadlines and ties alone; the runs above add late joins and returns with a kept lag.
    compare_with_reference("eevdf", false, runs_per_policy / 4, 72);
}

// Lottery: no reference can foresee the draws, so the runs are checked for what must hold
// whatever is drawn, and the draws for what they must give over a long run.

TEST(Lottery, TheSameSeedGivesTheSameRun) {
    // The tasks overlap for most of the run and need at least 75 slices of 2, which leaves many
    // draws in which two seeds can part.
    const std::string tasks = "n 0 A 50 10\nn 5 B 50 20\nn 9 C 50 30 7 3\n";
    std::string one = trace({"-a", "-p", "lottery", "-q", "2", "--seed", "5"}, tasks);
    EXPECT_EQ(one, trace({"-a", "-p", "lottery", "-q", "2", "--seed", "5"}, tasks));
    EXPECT_NE(one, trace({"-a", "-p", "lottery", "-q", "2", "--seed", "6"}, tasks));
    // Leaving --seed out must mean seed 1, not a seed that changes from run to run.
    EXPECT_EQ(trace({"-a", "-p", "lottery", "-q", "2"}, tasks),
              trace({"-a", "-p", "lottery", "-q", "2", "--seed", "1"}, tasks));
}

TEST(Lottery, EachTaskGetsItsShareOfTheTickets) {
    // Three tasks long enough that all are ready for the first 30000 slices of 1.
    const std::string tasks = "n 0 A 40000 100\nn 0 B 40000 200\nn 0 C 40000 700\n";
    for (const char *seed : {"1", "2"}) {
        std::string out = trace({"-p", "lottery", "-q", "1", "--seed", seed}, tasks);
        std::map<char, int> got;
        int slices = 0;
        for (const std::string &l : split_lines(out)) {
            size_t tab = l.find('\t');
            // Names have one letter, so a slice line has ": 1" two places after the tab. Arrival
            // lines and the end line have other text there, and the averages have no tab.
            if (tab == std::string::npos || l.compare(tab + 2, 3, ": 1") != 0)
                continue;
            ++got[l[tab + 1]];
            // The count has to stop while all three still compete. Over the whole trace each task
            // runs its 40000 units, and the shares would be a third each whatever the tickets.
            if (++slices == 30000)
                break;
        }
        // For fair draws the standard deviation of a share over 30000 slices is below 0.003, so
        // 0.02 is wide enough for chance and still far less than the gaps between the shares.
        EXPECT_NEAR(got['A'] / 30000.0, 0.1, 0.02) << seed;
        EXPECT_NEAR(got['B'] / 30000.0, 0.2, 0.02) << seed;
        EXPECT_NEAR(got['C'] / 30000.0, 0.7, 0.02) << seed;
    }
}

// What every run must show, whatever the draws: slices in time order that never overlap, none
// before its task has arrived or while it is in I/O, each task run for exactly its length, and
// a report that agrees with the trace.
TEST(Lottery, RandomRunsKeepTheRules) {
    std::mt19937 rng(41);
    for (int i = 0; i < runs_per_policy / 2; ++i) {
        workload w = random_workload(rng, "stride", true); // tickets from 1 to 400
        // The workload was drawn as stride, which also gave it the -q option; just the name
        // changes here.
        w.args[1] = "lottery";
        std::string out = trace(w.args, task_lines(w.tasks));
        std::map<std::string, const task *> by_name;
        // The pointers lead into w.tasks, which is not changed while the map is in use.
        for (const task &t : w.tasks)
            by_name[t.name] = &t;
        // ready_at is the earliest time at which a task may run: its arrival, later the end of its
        // latest I/O. The other three add up or overwrite as the slices go by.
        std::map<std::string, int> ran, ready_at, io_total, finish;
        int slice_start = 0, slice_end = 0;
        for (const std::string &l : split_lines(out)) {
            std::istringstream in(l);
            int time = 0;
            std::string name, word, more;
            if (!(in >> time >> name) || name.back() != ':' || !(in >> word))
                continue;
            name.pop_back();
            // Compared with the start of the last slice and not its end, because an arrival inside
            // a slice is printed after the slice's line but carries an earlier time than its end.
            ASSERT_GE(time, slice_start) << l << "\n" << describe_workload(w);
            if (word == "arrives") {
                ASSERT_EQ(time, by_name[name]->arrival);
                ready_at[name] = time;
            } else if (word == "io") {
                // An I/O begins at the moment the task's slice ends, so its line must carry
                // exactly that time.
                ASSERT_EQ(time, slice_end) << l << "\n" << describe_workload(w);
                in >> more;
                ready_at[name] = time + std::stoi(more);
                io_total[name] += std::stoi(more);
            } else if (name != "idle") {
                // Checked before the next line, where [] would add a missing task with time 0 and
                // let a slice before its arrival pass.
                ASSERT_TRUE(ready_at.count(name)) << l << "\n" << describe_workload(w);
                ASSERT_GE(time, ready_at[name]) << l << "\n" << describe_workload(w);
                ASSERT_GE(time, slice_end) << l << "\n" << describe_workload(w);
                slice_start = time;
                slice_end = time + std::stoi(word);
                ran[name] += std::stoi(word);
                // Overwritten by each slice, so the last one stands. A task of length 0 gets its
                // finish here too, from its slice of 0.
                finish[name] = slice_end;
            }
        }
        int64_t wait = 0, turnaround = 0;
        for (const task &t : w.tasks) {
            ASSERT_EQ(ran[t.name], t.length) << describe_workload(w);
            turnaround += finish[t.name] - t.arrival;
            // The report's own rule: turnaround less the length and the time in I/O. The I/O total
            // comes from the trace, so an I/O line that was missing or wrong would show up as a
            // different wait.
            wait += finish[t.name] - t.arrival - t.length - io_total[t.name];
        }
        figures f = read_trace(out);
        // The sums are divided once, at the end, and the remainder dropped, as in the report. The
        // cast keeps the division signed, as size() is unsigned.
        EXPECT_EQ(f.waiting, wait / static_cast<int64_t>(w.tasks.size()));
        EXPECT_EQ(f.turnaround, turnaround / static_cast<int64_t>(w.tasks.size()));
    }
}

// --explain: a "#" line for every decision

std::vector<std::string> explain_lines(const std::string &out) {
    std::vector<std::string> lines;
    for (const std::string &l : split_lines(out))
        if (l.rfind("#", 0) == 0)
            lines.push_back(l);
    return lines;
}

// Puts a newline back after each line it keeps, so the result can be compared with the whole
// output of a plain run.
std::string without_explain_lines(const std::string &out) {
    std::string kept;
    for (const std::string &l : split_lines(out))
        if (l.rfind("#", 0) != 0)
            kept += l + "\n";
    return kept;
}

struct explain_case {
    const char *what;
    std::vector<std::string> args;
    const char *tasks;
    // The "#" lines alone, in order. The slices between them are not compared here;
    // TheTraceStaysTheSame covers those.
    std::vector<std::string> lines;
};

TEST(TextbookExplain, EachDecisionNamesItsRule) {
    // Shared by the first four cases. B and C arrive together, which tests the tie rules, C's I/O
    // leaves the processor idle, and D comes late enough that under rr there is also a gap before
    // an arrival, from 8 to 9.
    const char *four = "n 0 A 3 2\nn 1 B 2 1\nn 1 C 2 3 1 2\nn 9 D 1 1\n";
    // B arrives with 2 units against the 4 that A has left, so stcf preempts. Under stride A's
    // step is 3333, B's 10000 and C's 3333, which makes several passes equal.
    const char *three = "n 0 A 6 3\nn 2 B 2 1 1 1\nn 3 C 1 3\n";
    // The cfs case by hand: the weights 1024 and 335 add up to 1359. A's slice is 12 * 1024 / 1359
    // = 9; B's is 2, raised to the minimum of 3. B's 3 units add 3 * 1024 / 335 = 9.170149, so at
    // 12 the smallest runtime is A's 9, and C, which joins then, starts from 9 instead of 0. A
    // wins that tie by its earlier arrival.
    const explain_case cases[] = {
        {"fifo: the order of joining; idle until an I/O ends",
         {"-p", "fifo"},
         four,
         {"# 0: A runs: the only ready task",
          "# 3: B runs: first in the ready queue (queued at 1; next C, queued at 1)",
          "# 5: C runs: the only ready task", "# 6: idle until C's I/O ends at 8",
          "# 8: C runs: the only ready task", "# 9: D runs: the only ready task"}},
        {"sjf: a tie of lengths goes to the task earlier in the list",
         {"-p", "sjf"},
         four,
         {"# 0: A runs: the only ready task",
          "# 3: B runs: shortest remaining length (2 = 2 of C; earlier in the list)",
          "# 5: C runs: the only ready task", "# 6: idle until C's I/O ends at 8",
          "# 8: C runs: the only ready task", "# 9: D runs: the only ready task"}},
        {"pri",
         {"-p", "pri"},
         four,
         {"# 0: A runs: the only ready task", "# 3: B runs: smallest priority number (1 < 3 of C)",
          "# 5: C runs: the only ready task", "# 6: idle until C's I/O ends at 8",
          "# 8: C runs: the only ready task", "# 9: D runs: the only ready task"}},
        {"rr: the quantum, the queue, and idle until an arrival",
         {"-p", "rr", "-q", "2"},
         four,
         {"# 0: A runs for at most 2: the only ready task",
          "# 2: B runs for at most 2: first in the ready queue (queued at 1; next C, queued at 1)",
          "# 4: C runs for at most 2: first in the ready queue (queued at 1; next A, queued at 2)",
          "# 5: A runs for at most 2: the only ready task", "# 6: idle until C's I/O ends at 7",
          "# 7: C runs for at most 2: the only ready task", "# 8: idle until D arrives at 9",
          "# 9: D runs for at most 2: the only ready task"}},
        {"stcf: a preemption, then the shortest each time",
         {"-p", "stcf"},
         three,
         {"# 0: A runs: the only ready task",
          "# 2: B preempts A: shorter remaining time (2 < 4 of A)",
          "# 2: B runs: shortest remaining time (2 < 4 of A)",
          "# 3: C runs: shortest remaining time (1 < 4 of A)",
          "# 4: B runs: shortest remaining time (1 < 4 of A)", "# 5: A runs: the only ready task"}},
        {"stcf: a task that joins with no less time left does not stop the running one",
         {"-p", "stcf"},
         "n 0 A 5 1\nn 2 B 3 1\n",
         {"# 0: A runs: the only ready task",
          "# 2: A keeps running: B joins with remaining time 3, not shorter than 3 of A",
          "# 5: B runs: the only ready task"}},
        {"mlfq: a task that joins the running task's level does not stop it",
         {"-p", "mlfq", "-q", "10"},
         "n 0 A 8 1\nn 5 B 5 1\n",
         {"# 0: A runs: first in level 0, the highest with a ready task (10 of its quantum left)",
          "# 5: A keeps running: B joins level 0, not above level 0",
          "# 8: B runs: first in level 0, the highest with a ready task (10 of its quantum left)"}},
        {"mlfq: moving down, a task back from I/O preempting, the rest of a quantum",
         {"-p", "mlfq", "-q", "10"},
         "n 0 H 30 1\nn 0 I 2 1 1 9\n",
         {"# 0: H runs: first in level 0, the highest with a ready task (10 of its quantum left)",
          "# 10: H moves down to level 1: allotment used",
          "# 10: I runs: first in level 0, the highest with a ready task (10 of its quantum left)",
          "# 11: H runs: first in level 1, the highest with a ready task (10 of its quantum left)",
          "# 20: I preempts H: it joins level 0, above level 1",
          "# 20: I runs: first in level 0, the highest with a ready task (9 of its quantum left)",
          "# 21: H runs: first in level 1, the highest with a ready task (1 of its quantum left)",
          "# 22: H moves down to level 2: allotment used",
          "# 22: H runs: first in level 2, the highest with a ready task (10 of its quantum "
          "left)"}},
        {"mlfq: a boost while the only task is in I/O renews its quantum",
         {"-p", "mlfq", "-q", "2", "--levels", "2", "--boost", "5"},
         "n 0 A 2 1 1 10\n",
         {"# 0: A runs: first in level 0, the highest with a ready task (2 of its quantum left)",
          "# 1: idle until A's I/O ends at 11", "# 10: boost: all tasks to level 0",
          "# 11: A runs: first in level 0, the highest with a ready task (2 of its quantum left)"}},
        {"stride: a task that joins takes the smallest pass waiting",
         {"-p", "stride", "-q", "2"},
         three,
         {"# 0: A runs: the only ready task",
          "# 2: B joins with pass 3333, the smallest waiting (its own was 0)",
          "# 2: A runs: smallest pass (3333 = 3333 of B; arrived at 0 < 2)",
          "# 3: C joins with pass 3333, the smallest waiting (its own was 0)",
          "# 4: B runs: smallest pass (3333 = 3333 of C; arrived at 2 < 3)",
          "# 5: C runs: smallest pass (3333 < 6666 of A)",
          "# 6: A runs: smallest pass (6666 < 13333 of B)", "# 8: B runs: the only ready task"}},
        {"cfs: the slice from the weights, the minimum slice, a join raised to min_vruntime",
         {"-p", "cfs", "--latency", "12", "--min-slice", "3"},
         "n 0 A 12 0\nn 0 B 4 5\nn 12 C 4 0\n",
         {"# 0: A joins: vruntime 0.000000 = max(its own 0.000000, min_vruntime 0.000000)",
          "# 0: B joins: vruntime 0.000000 = max(its own 0.000000, min_vruntime 0.000000)",
          "# 0: A runs: the smallest vruntime (A 0.000000, B 0.000000; on a tie the earlier "
          "arrival, then the list); slice = 12 * 1024 / 1359 = 9",
          "# 9: B runs: the smallest vruntime (A 9.000000, B 0.000000); slice = 12 * 335 / 1359 = "
          "2, less than the minimum slice: 3",
          "# 12: C joins: vruntime 9.000000 = max(its own 0.000000, min_vruntime 9.000000)",
          "# 12: A runs: the smallest vruntime (A 9.000000, B 9.170149, C 9.000000; on a tie the "
          "earlier arrival, then the list); slice = 12 * 1024 / 2383 = 5",
          "# 15: C runs: the smallest vruntime (B 9.170149, C 9.000000); slice = 12 * 1024 / 1359 "
          "= 9",
          "# 19: B runs: the smallest vruntime (B 9.170149); slice = 12 * 335 / 335 = 12"}},
        {"eevdf: V, eligibility, deadlines, and the lag kept over I/O",
         {"-p", "eevdf", "--slice", "2"},
         "n 0 A 6 0\nn 0 B 2 5\nn 2 C 3 0 1 1\n",
         {"# 0: A joins: vruntime = V = 0.000000; deadline 2.000000",
          "# 0: B joins: vruntime = V = 0.000000; deadline 6.113432",
          "# 0: A runs for at most 2: the earliest deadline of the eligible tasks; V = 0.000000; A "
          "vruntime 0.000000 eligible deadline 2.000000, B vruntime 0.000000 eligible deadline "
          "6.113432",
          // V = (1024 * 2 + 335 * 0) / 1359
          "# 2: C joins: vruntime = V = 1.506990; deadline 3.506990",
          "# 2: C runs for at most 2: the earliest deadline of the eligible tasks; V = 1.506990; A "
          "vruntime 2.000000 not eligible deadline 4.000000, B vruntime 0.000000 eligible deadline "
          "6.113432, C vruntime 1.506990 eligible deadline 3.506990",
          // V = (1024 * 2 + 1024 * 2.506990) / 2383
          "# 3: C leaves for I/O with lag = V - vruntime = 1.936700 - 2.506990 = -0.570290",
          "# 3: B runs for at most 2: the earliest deadline of the eligible tasks; V = 1.506990; A "
          "vruntime 2.000000 not eligible deadline 4.000000, B vruntime 0.000000 eligible deadline "
          "6.113432",
          "# 4: C comes back: vruntime = V - lag = 1.506990 - (-0.570290) = 2.077280; deadline "
          "4.077280",
          "# 5: A runs for at most 2: the earliest deadline of the eligible tasks; V = 2.038640; A "
          "vruntime 2.000000 eligible deadline 4.000000, C vruntime 2.077280 not eligible deadline "
          "4.077280",
          "# 7: C runs for at most 2: the earliest deadline of the eligible tasks; V = 3.038640; A "
          "vruntime 4.000000 not eligible deadline 6.000000, C vruntime 2.077280 eligible deadline "
          "4.077280",
          "# 8: C leaves for I/O with lag = V - vruntime = 3.538640 - 3.077280 = 0.461360",
          "# 8: A runs for at most 2: the earliest deadline of the eligible tasks; V = 4.000000; A "
          "vruntime 4.000000 eligible deadline 6.000000",
          "# 9: C comes back: vruntime = V - lag = 4.000000 - 0.461360 = 3.538640; deadline "
          "5.538640",
          "# 10: C runs for at most 2: the earliest deadline of the eligible tasks; V = 3.538640; "
          "C vruntime 3.538640 eligible deadline 5.538640"}},
    };
    for (const explain_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs with -a, so the arrivals and the I/O in its list count.
        std::vector<std::string> args = {"-a", "--explain"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(explain_lines(trace(args, c.tasks)), c.lines);
    }
}

// No explanation line is cut, whatever the length of the names in it.
TEST(TextbookExplain, LongNamesStayWhole) {
    // The expected line holds three names and so has more than 3000 characters.
    const std::string a(1000, 'a'), b(1000, 'b');
    std::string out =
        trace({"-a", "--explain", "-p", "stcf"}, "n 0 " + a + " 10 1\nn 2 " + b + " 3 1\n");
    // At 2 A has run 2 of its 10 units, so B's 3 are compared with 8.
    std::string want =
        "# 2: " + b + " preempts " + a + ": shorter remaining time (3 < 8 of " + a + ")";
    std::vector<std::string> lines = explain_lines(out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << out;
}

// Each draw names a ticket that lies in the range of the task that then runs, and the number of
// tickets of the tasks ready then.
TEST(TextbookExplain, LotteryNamesTheWinningTicket) {
    const std::string tasks = "n 0 A 6 3\nn 2 B 4 1 1 1\nn 3 C 3 4\n";
    std::string out = trace({"-a", "--explain", "-p", "lottery", "-q", "2", "--seed", "9"}, tasks);
    std::vector<std::string> lines = split_lines(out);
    int draws = 0;
    // Stops one line early because each draw is checked against the line after it.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // Eight characters hold the seven that %7s may store and the closing zero.
        char name[8], holder[8];
        long time = 0, ticket = 0, total = 0, first = 0, last = 0;
        // All seven values must be read for a line to count as a draw; other lines are skipped.
        if (sscanf(lines[i].c_str(),
                   "# %ld: %7s runs: ticket %ld of %ld drawn (%7s holds %ld to %ld)", &time, name,
                   &ticket, &total, holder, &first, &last) != 7)
            continue;
        ++draws;
        EXPECT_STREQ(name, holder);
        EXPECT_LE(first, ticket);
        EXPECT_LE(ticket, last);
        // Tickets are numbered from 0, so the highest one held is at most total - 1.
        EXPECT_LT(last, total);
        // The slice must follow its draw directly, with the same time and the same task.
        EXPECT_EQ(lines[i + 1].rfind(std::to_string(time) + "\t" + name + ": ", 0), 0u)
            << lines[i + 1];
    }
    // The tasks make 9 slices: 3 for A, 4 for B, whose I/O ends a slice after each unit, and 2 for
    // C. Without this count a change in the wording would make the loop skip each line and the
    // test pass with nothing checked.
    EXPECT_GE(draws, 6);
}

// The "#" lines are only added: without them the trace is the trace without --explain.
TEST(TextbookExplain, TheTraceStaysTheSame) {
    std::mt19937 rng(51);
    for (const char *policy :
         {"fifo", "sjf", "pri", "rr", "stcf", "mlfq", "stride", "lottery", "cfs", "eevdf"}) {
        SCOPED_TRACE(policy);
        for (int i = 0; i < 25 / sanitizer_slowdown; ++i) {
            workload w =
                random_workload(rng, strcmp(policy, "lottery") == 0 ? "stride" : policy, true);
            w.args[1] = policy;
            std::string input = task_lines(w.tasks);
            // Both runs get the same input and the same arguments apart from --explain. For
            // lottery this also shows that explaining takes no extra draws, since one more would
            // change the slices that follow.
            std::string plain = trace(w.args, input);
            w.args.push_back("--explain");
            std::string explained = trace(w.args, input);
            ASSERT_EQ(without_explain_lines(explained), plain) << describe_workload(w);
            ASSERT_NE(explained, plain) << describe_workload(w); // every run chooses a task
        }
    }
}

} // namespace
