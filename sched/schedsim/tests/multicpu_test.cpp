// schedsim's multiprocessor model (--cpus): figures worked by hand, the usage errors, and many
// random workloads against a reference written from the model's rules (multicpu_reference.h).
#include "multicpu_reference.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace demo_test;

run_result schedsim(const std::vector<std::string> &args, const std::string &tasks) {
    std::vector<std::string> argv = {bin_path("schedsim")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, tasks);
}

std::string trace(const std::vector<std::string> &args, const std::string &tasks) {
    run_result r = schedsim(args, tasks);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    return r.out;
}

// Two tasks of 20 units of work on two processors: each warms up for 5 units, then does 2 units
// of work a unit of time. At 10 the timer puts both back and each processor takes its own task
// again: one slice each, to 13.
TEST(Multicpu, TwoWarmTasksFinishEarly) {
    EXPECT_EQ(trace({"-a", "-p", "rr", "-q", "10", "--cpus", "2", "--warmup", "5"},
                    "n 0 A 20 1 ws=50\nn 0 B 20 1 ws=50\n"),
              "0\tA: arrives\n0\tB: arrives\n0\tA: 13 cpu 0\n0\tB: 13 cpu 1\n13\tend:\n\n"
              "average waiting time = 0\naverage turn around time = 13\n"
              "cpu 0: busy 13, warm 8\ncpu 1: busy 13, warm 8\n");
}

// A cache too small for two working sets (50 + 50 > 60): A and B take turns on cpu 0, and each
// pushes the other out of its cache, so each comes back cold. With a warm-up of 2 a task runs
// two units cold (2 units of work), then warm (2 a unit): A does 6 by the timer at 4; B does the
// same from 4 to 8 and pushes A out; A, cold again, does its last 6 from 8 to 12; B from 12 to
// 16. C, alone on cpu 1, does 2 cold and 2 in one warm unit: 3 units.
TEST(Multicpu, ACacheTooSmallForTwo) {
    EXPECT_EQ(trace({"-p", "rr", "-q", "4", "--cpus", "2", "--per-cpu", "--cache", "60", "--warmup",
                     "2", "--peek", "0"},
                    "n 0 A 12 1 ws=50 cpus=0\nn 0 B 12 1 ws=50 cpus=0\n"
                    "n 0 C 4 1 ws=10 cpus=1\n"),
              "0\tA: arrives\n0\tB: arrives\n0\tC: arrives\n0\tA: 4 cpu 0\n0\tC: 3 cpu 1\n"
              "4\tB: 4 cpu 0\n8\tA: 4 cpu 0\n12\tB: 4 cpu 0\n16\tend:\n\n"
              "average waiting time = 4\naverage turn around time = 10\n"
              "cpu 0: busy 16, warm 8\ncpu 1: busy 3, warm 1\n");
}

TEST(Multicpu, UsageErrors) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--cpus", "1"}, "schedsim: --cpus must be a decimal number from 2 to 64: 1\n"},
        {{"--cpus", "65"}, "schedsim: --cpus must be a decimal number from 2 to 64: 65\n"},
        {{"-p", "fifo", "--cpus", "2"}, "schedsim: with --cpus the policy is rr, not -p fifo\n"},
        {{"-p", "mlfq", "-q", "5", "--cpus", "2"},
         "schedsim: with --cpus the policy is rr, not -p mlfq\n"},
        {{"--per-cpu"}, "schedsim: this option is for --cpus only: --per-cpu\n"},
        {{"--cache", "10"}, "schedsim: this option is for --cpus only: --cache\n"},
        {{"--cpus", "2", "-q", "0"}, "schedsim: with --cpus the quantum must be 1 or more: -q 0\n"},
        {{"--cpus", "2", "--warm-rate", "0"},
         "schedsim: --warm-rate must be a decimal number from 1 to 2147483647: 0\n"},
        {{"--cpus", "2", "--arrivals-first"},
         "schedsim: --cpus has an instant order of its own: --arrivals-first\n"},
    };
    for (const auto &[args, message] : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        run_result r = schedsim(args, "n 0 A 1 1\n");
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, message.size()), message);
    }
    // Task lines: a processor the run does not have, and words it does not know.
    const std::pair<std::string, std::string> lines[] = {
        {"n 0 A 5 1 cpus=2", "schedsim: line 1: cpus= names a processor that the run does not "
                             "have (it has 2: 0 to 1)\n"},
        {"n 0 A 5 1 cpus=", "schedsim: line 1: cpus= wants processor numbers from 0 to 63 with "
                            "commas between, like cpus=0,2\n"},
        {"n 0 A 5 1 ws=-1", "schedsim: line 1: ws= wants a working set of 0 or more\n"},
        {"n 0 A 5 1 size=3", "schedsim: line 1: want ws=SIZE or cpus=LIST (like cpus=0,2) after "
                             "the priority and FREQ TIME\n"},
    };
    for (const auto &[line, message] : lines) {
        SCOPED_TRACE(line);
        run_result r = schedsim({"-a", "--cpus", "2"}, line + "\n");
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.err, message);
    }
}

// Random workloads: 2 to 4 processors, both kinds of queue, caches, warm-ups, affinities, quanta,
// arrivals and I/O.
TEST(Multicpu, RandomWorkloadsFollowTheRules) {
    std::mt19937 rng(28);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 400; ++run) {
        multicpu_reference::options o;
        o.cpus = pick(2, 4);
        o.quantum = pick(1, 12);
        o.per_cpu = pick(0, 1) == 1;
        o.peek = pick(0, 2) == 0 ? 0 : pick(1, 20);
        o.cache = pick(0, 150);
        o.warmup = pick(0, 6);
        o.rate = pick(1, 3);
        std::vector<multicpu_reference::task> tasks(static_cast<size_t>(pick(1, 8)));
        std::string list;
        for (size_t i = 0; i < tasks.size(); ++i) {
            multicpu_reference::task &t = tasks[i];
            t.name = std::string(1, static_cast<char>('A' + i));
            t.arrival = pick(0, 2) == 0 ? 0 : pick(0, 40);
            t.length = pick(0, 8) == 0 ? 0 : pick(1, 40);
            t.ws = pick(0, 80);
            if (pick(0, 2) == 0) {
                t.io_every = pick(1, 10);
                t.io_time = pick(0, 10);
            }
            if (pick(0, 2) == 0)
                for (int c = 0; c < o.cpus; ++c)
                    if (pick(0, 1) == 1 || (c == o.cpus - 1 && t.cpus.empty()))
                        t.cpus.push_back(c);
            list += "n " + std::to_string(t.arrival) + " " + t.name + " " +
                    std::to_string(t.length) + " 1";
            if (t.io_every > 0)
                list += " " + std::to_string(t.io_every) + " " + std::to_string(t.io_time);
            list += " ws=" + std::to_string(t.ws);
            for (size_t k = 0; k < t.cpus.size(); ++k)
                list += (k == 0 ? " cpus=" : ",") + std::to_string(t.cpus[k]);
            list += "\n";
        }
        std::vector<std::string> args = {"-a",
                                         "-p",
                                         "rr",
                                         "-q",
                                         std::to_string(o.quantum),
                                         "--cpus",
                                         std::to_string(o.cpus),
                                         "--peek",
                                         std::to_string(o.peek),
                                         "--cache",
                                         std::to_string(o.cache),
                                         "--warmup",
                                         std::to_string(o.warmup),
                                         "--warm-rate",
                                         std::to_string(o.rate)};
        if (o.per_cpu)
            args.push_back("--per-cpu");
        std::string shown = "schedsim";
        for (const std::string &a : args)
            shown += " " + a;
        ASSERT_EQ(trace(args, list), multicpu_reference::run(tasks, o)) << shown << "\n" << list;
    }
}

} // namespace
