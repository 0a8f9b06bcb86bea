// Runs taskgen: the list a seed gives, its ranges, and what it refuses.
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <set>

namespace {

using namespace demo_test;

// Every test starts the program through this helper: its path becomes argv[0] and args follow in
// the order given. The result comes back unjudged, so one helper serves both the runs that must
// succeed and those that must be refused.
run_result taskgen(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {bin_path("taskgen")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

// A good run exits with 0, leaves standard error empty and matches out byte for byte, the comment
// line included. EXPECT rather than ASSERT lets the later lists in a test still be compared after
// one differs.
void expect_list(const run_result &r, const std::string &out) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
}

// The generator is defined in the program, not by the C++ library: these lists are what every
// machine and every build must print.
TEST(Taskgen, PinnedLists) {
    // After the comment line each task reads "n 0 NAME LENGTH PRIORITY": T1 gets length 149,
    // within 10-300, and priority 2, within 1-5.
    const std::string seed42 = "# taskgen --count 8 --seed 42 --lengths 10-300 --priorities 1-5\n"
                               "n 0 T1 149 2\nn 0 T2 64 5\nn 0 T3 68 3\nn 0 T4 242 4\n"
                               "n 0 T5 32 5\nn 0 T6 48 2\nn 0 T7 111 1\nn 0 T8 12 1\n";
    expect_list(
        taskgen({"--count", "8", "--seed", "42", "--lengths", "10-300", "--priorities", "1-5"}),
        seed42);
    // Short options in another order must still print the header with long names in the fixed
    // order.
    expect_list(taskgen({"-r", "1-5", "-l", "10-300", "-s", "42", "-n", "8"}), seed42);
    // With no options the defaults show in the header: 5 tasks, seed 1, lengths 1-200, priorities
    // 1-10.
    expect_list(taskgen({}), "# taskgen --count 5 --seed 1 --lengths 1-200 --priorities 1-10\n"
                             "n 0 T1 66 10\nn 0 T2 191 6\nn 0 T3 162 9\nn 0 T4 46 4\n"
                             "n 0 T5 121 1\n");
    // The comment line holds every option, so that the list can be made again from it.
    expect_list(taskgen({"-l", "80", "-r", "-3--1", "-n", "2", "-s", "18446744073709551615"}),
                "# taskgen --count 2 --seed 18446744073709551615 --lengths 80-80 "
                "--priorities -3--1\nn 0 T1 80 -3\nn 0 T2 80 -3\n");
}

TEST(Taskgen, SameOptionsSameListOtherSeedOtherList) {
    run_result a = taskgen({"-n", "300", "-s", "7"});
    run_result b = taskgen({"-n", "300", "-s", "7"});
    run_result c = taskgen({"-n", "300", "-s", "8"});
    // Without this check two failed runs with the same empty output would pass as equal.
    ASSERT_TRUE(a.exited && a.exit_code == 0) << describe(a);
    EXPECT_EQ(a.out, b.out);
    // The header names the seed and so always differs; cutting at the first newline compares the
    // tasks alone.
    EXPECT_NE(a.out.substr(a.out.find('\n')), c.out.substr(c.out.find('\n')));
}

// Every value lies in its range, the ranges' ends included, and schedsim reads the list.
TEST(Taskgen, ValuesFillTheirRanges) {
    struct range_case {
        std::vector<std::string> args;
        long length_lo, length_hi, priority_lo, priority_hi;
    };
    // With 3000 draws over at most 8 values, each value should turn up, and the fixed seeds make
    // the outcome repeatable. The second case sits at both ends of a 32-bit int: 8 lengths up to
    // the largest, 3 priorities from the smallest.
    const range_case cases[] = {
        {{"-n", "3000", "-s", "3", "-l", "0-6", "-r", "-2-2"}, 0, 6, -2, 2},
        {{"-n", "3000", "-l", "2147483640-2147483647", "-r", "-2147483648--2147483646"},
         2147483640,
         2147483647,
         -2147483648,
         -2147483646},
    };
    for (const auto &c : cases) {
        run_result r = taskgen(c.args);
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r);
        std::vector<std::string> lines = split_lines(r.out);
        // One header and 3000 tasks; stopping here also protects the indexing of lines below.
        ASSERT_EQ(lines.size(), 3001u);
        EXPECT_EQ(lines[0][0], '#');
        std::set<long> lengths, priorities;
        for (size_t i = 1; i < lines.size(); ++i) {
            long length = 0, priority = 0;
            char name[16];
            // %15s leaves room in name for the terminating null.
            ASSERT_EQ(sscanf(lines[i].c_str(), "n 0 %15s %ld %ld", name, &length, &priority), 3)
                << lines[i];
            EXPECT_EQ(std::string(name).substr(1), std::to_string(i));
            EXPECT_EQ(name[0], 'T');
            lengths.insert(length);
            priorities.insert(priority);
        }
        EXPECT_EQ(*lengths.begin(), c.length_lo);
        EXPECT_EQ(*lengths.rbegin(), c.length_hi);
        // With both ends already matched, the number of distinct values rules out gaps: 0-6 needs
        // exactly 7.
        EXPECT_EQ(lengths.size(), static_cast<size_t>(c.length_hi - c.length_lo + 1));
        EXPECT_EQ(*priorities.begin(), c.priority_lo);
        EXPECT_EQ(*priorities.rbegin(), c.priority_hi);
        EXPECT_EQ(priorities.size(), static_cast<size_t>(c.priority_hi - c.priority_lo + 1));
    }
    run_result list = taskgen({"-n", "50", "-s", "9"});
    run_result sim = run_program({bin_path("schedsim")}, list.out);
    EXPECT_TRUE(sim.exited && sim.exit_code == 0) << describe(sim) << sim.err;
    EXPECT_EQ(split_lines(sim.out).size() > 50, true) << sim.out;
}

TEST(Taskgen, HelpAndBadOptions) {
    run_result help = taskgen({"--help"});
    EXPECT_TRUE(help.exited && help.exit_code == 0) << describe(help);
    EXPECT_EQ(help.out.substr(0, 15), "usage: taskgen ");
    EXPECT_EQ(taskgen({"-h"}).out, help.out);

    struct bad_case {
        std::vector<std::string> args;
        std::string message;
    };
    // Limits are probed one step outside: counts 0 and 100000001, and a seed of 2^64. A minus sign
    // may belong to a number, so 5--5 is read as 5 down to -5 and refused as reversed, while -1-5
    // fails for lengths because they start at 0.
    const bad_case cases[] = {
        {{"-p", "1-5"}, "taskgen: unknown option: -p\n"},
        {{"5"}, "taskgen: unknown option: 5\n"},
        {{"-n"}, "taskgen: -n needs a value\n"},
        {{"-n", "0"}, "taskgen: -n 0: the count must be a number from 1 to 100000000\n"},
        {{"--count", "100000001"},
         "taskgen: --count 100000001: the count must be a number from 1 to 100000000\n"},
        {{"-n", "-5"}, "taskgen: -n -5: the count must be a number from 1 to 100000000\n"},
        {{"-s", "18446744073709551616"},
         "taskgen: -s 18446744073709551616: the seed must be a "
         "number from 0 to 18446744073709551615\n"},
        {{"-s", "x"}, "taskgen: -s x: the seed must be a number from 0 to 18446744073709551615\n"},
        {{"-l", "300-10"}, "taskgen: -l 300-10: the range is reversed (MIN is above MAX)\n"},
        {{"-r", "5--5"}, "taskgen: -r 5--5: the range is reversed (MIN is above MAX)\n"},
        {{"-l", ""}, "taskgen: -l : want MIN-MAX, lengths from 0 to 2147483647\n"},
        {{"-l", "-1-5"}, "taskgen: -l -1-5: want MIN-MAX, lengths from 0 to 2147483647\n"},
        {{"-l", "1-2147483648"},
         "taskgen: -l 1-2147483648: want MIN-MAX, lengths from 0 to 2147483647\n"},
        {{"-l", "1-"}, "taskgen: -l 1-: want MIN-MAX, lengths from 0 to 2147483647\n"},
        {{"-r", "1-5x"}, "taskgen: -r 1-5x: want MIN-MAX\n"},
        {{"--priorities", "-2147483649-0"},
         "taskgen: --priorities -2147483649-0: want MIN-MAX, priorities that fit an int\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        run_result r = taskgen(c.args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        // A refused run prints no part of a list, not even the header.
        EXPECT_EQ(r.out, "");
        // The message names the option as typed, short or long, and the whole help text follows it
        // on standard error.
        EXPECT_EQ(r.err, c.message + help.out);
    }
}

} // namespace
