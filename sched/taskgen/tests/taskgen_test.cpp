// Runs taskgen: the list a seed gives, its ranges, and what it refuses.
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <set>

namespace {

using namespace demo_test;

// Puts the full path of the program in front of the options, as argv[0], and runs it with nothing
// on its input. It makes no check itself, so each test must look at exited, exit_code, out and
// err.
run_result taskgen(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {bin_path("taskgen")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

// Checks a successful run against the exact text. The checks are EXPECTs, so a mismatch still
// reports all three. Standard error must be empty, so even a harmless warning would fail the
// pinned lists.
void expect_list(const run_result &r, const std::string &out) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
}

// The generator is defined in the program, not by the C++ library: these lists are what every
// machine and every build must print.
TEST(Taskgen, PinnedLists) {
    // The first line of a list spells out the options, and each task line holds n, the arrival,
    // the name, the length and the priority: "n 0 T1 149 2" is task T1 arriving at 0 with length
    // 149 and priority 2.
    const std::string seed42 = "# taskgen --count 8 --seed 42 --lengths 10-300 --priorities 1-5\n"
                               "n 0 T1 149 2\nn 0 T2 64 5\nn 0 T3 68 3\nn 0 T4 242 4\n"
                               "n 0 T5 32 5\nn 0 T6 48 2\nn 0 T7 111 1\nn 0 T8 12 1\n";
    expect_list(
        taskgen({"--count", "8", "--seed", "42", "--lengths", "10-300", "--priorities", "1-5"}),
        seed42);
    // The same options in short form and in reverse order must give the same bytes. So the comment
    // line is written in a fixed order with the long names and does not echo the command line.
    expect_list(taskgen({"-r", "1-5", "-l", "10-300", "-s", "42", "-n", "8"}), seed42);
    // Pins the defaults too: changing any of them changes this text, and the later tests that
    // leave options out rely on them.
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
    ASSERT_TRUE(a.exited && a.exit_code == 0) << describe(a);
    EXPECT_EQ(a.out, b.out);
    // Compares from the first newline on. The comment line records the seed, so whole outputs
    // would differ even if the tasks were the same.
    EXPECT_NE(a.out.substr(a.out.find('\n')), c.out.substr(c.out.find('\n')));
}

// Every value lies in its range, the ranges' ends included, and schedsim reads the list.
TEST(Taskgen, ValuesFillTheirRanges) {
    // The bounds repeat as numbers what args says as text, so the two must be changed together.
    struct range_case {
        std::vector<std::string> args;
        long length_lo, length_hi, priority_lo, priority_hi;
    };
    // The first case has negative ends: "-2-2" means from -2 to 2. The second touches the largest
    // and the smallest 32-bit int, where careless arithmetic on the ends would overflow. Both
    // ranges are narrow, at most 8 values, so that 3000 tasks can be expected to hit each value.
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
        // The comment line and 3000 tasks.
        ASSERT_EQ(lines.size(), 3001u);
        EXPECT_EQ(lines[0][0], '#');
        std::set<long> lengths, priorities;
        // Starts after the comment line, so i is also the number in the task's name: lines[1] must
        // hold T1.
        for (size_t i = 1; i < lines.size(); ++i) {
            long length = 0, priority = 0;
            char name[16];
            // The literal "n 0" makes the scan fail unless the arrival is 0. The width 15 leaves
            // room for the terminating null in name[16].
            ASSERT_EQ(sscanf(lines[i].c_str(), "n 0 %15s %ld %ld", name, &length, &priority), 3)
                << lines[i];
            EXPECT_EQ(std::string(name).substr(1), std::to_string(i));
            EXPECT_EQ(name[0], 'T');
            lengths.insert(length);
            priorities.insert(priority);
        }
        EXPECT_EQ(*lengths.begin(), c.length_lo);
        EXPECT_EQ(*lengths.rbegin(), c.length_hi);
        // Together with the two checks of the ends this proves that each value occurred and none
        // lay outside: for 0-6 the smallest is 0, the largest is 6, and there must be 6 - 0 + 1 =
        // 7 different ones.
        EXPECT_EQ(lengths.size(), static_cast<size_t>(c.length_hi - c.length_lo + 1));
        EXPECT_EQ(*priorities.begin(), c.priority_lo);
        EXPECT_EQ(*priorities.rbegin(), c.priority_hi);
        EXPECT_EQ(priorities.size(), static_cast<size_t>(c.priority_hi - c.priority_lo + 1));
    }
    run_result list = taskgen({"-n", "50", "-s", "9"});
    // The output goes to schedsim unchanged, comment line included.
    run_result sim = run_program({bin_path("schedsim")}, list.out);
    EXPECT_TRUE(sim.exited && sim.exit_code == 0) << describe(sim) << sim.err;
    EXPECT_EQ(split_lines(sim.out).size() > 50, true) << sim.out;
}

TEST(Taskgen, HelpAndBadOptions) {
    run_result help = taskgen({"--help"});
    EXPECT_TRUE(help.exited && help.exit_code == 0) << describe(help);
    // 15 is the length of "usage: taskgen " with its last blank. The rest of the help is not
    // pinned here, but the error cases below compare against the whole of it.
    EXPECT_EQ(help.out.substr(0, 15), "usage: taskgen ");
    EXPECT_EQ(taskgen({"-h"}).out, help.out);

    // The message is only the first part of what standard error must hold; the loop adds the help
    // text.
    struct bad_case {
        std::vector<std::string> args;
        std::string message;
    };
    // Many cases lie one step outside a limit: 100000001, 18446744073709551616 (2 to the 64th),
    // 2147483648 and -2147483649. The dash has two roles: in "5--5" the first separates and the
    // second is a sign, so it reads as 5 to -5 and is reversed, while "-1-5" starts at -1. For
    // priorities, text that is no range and a number too big for an int get different messages.
    // The I/O cases give both partner options, so that the value is the only fault.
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
        {{"--arrivals", "-1-5"},
         "taskgen: --arrivals -1-5: want MIN-MAX, arrival times from 0 to 2147483647\n"},
        {{"--io-every", "0-5", "--io-time", "1"},
         "taskgen: --io-every 0-5: want MIN-MAX, units of running from 1 to 2147483647\n"},
        {{"--io-every", "5", "--io-time", "x"},
         "taskgen: --io-time x: want MIN-MAX, I/O times from 0 to 2147483647\n"},
        {{"--io-every", "5", "--io-time", "3", "--io-share", "101"},
         "taskgen: --io-share 101: the share must be a percentage from 0 to 100\n"},
        {{"--io-every", "5"},
         "taskgen: --io-every and --io-time go together (--io-share with them)\n"},
        {{"--io-share", "50"},
         "taskgen: --io-every and --io-time go together (--io-share with them)\n"},
        {{"--for", "Ann", "-s", "3"}, "taskgen: --seed and --for both choose the seed: give one\n"},
        {{"--for", "two\nlines"},
         "taskgen: --for two\nlines: want a text of printable characters on one line\n"},
        {{"--problem", ""}, "taskgen: --problem : want schedsim's options on one line\n"},
        {{"--for"}, "taskgen: --for needs a value\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        run_result r = taskgen(c.args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        // A refused run must print nothing on standard output, so a program reading it through a
        // pipe never gets part of a list.
        EXPECT_EQ(r.out, "");
        // Using the help captured above means that a change to the help text needs no change to
        // these cases.
        EXPECT_EQ(r.err, c.message + help.out);
    }
}

// Working sets and pinned processors for schedsim --cpus: the words come after every other field,
// from a stream of their own, so the rest of each line is the list without them; they fill their
// ranges, a pinned task gets a non-empty set of the processors, and schedsim runs the list.
TEST(Taskgen, WorkingSetsAndPinnedTasks) {
    // The same count and seed without the new options; each line below must begin with its line
    // here.
    std::vector<std::string> plain = split_lines(taskgen({"-n", "400", "-s", "9"}).out);
    run_result r = taskgen(
        {"-n", "400", "-s", "9", "--working-sets", "10-12", "--cpus", "3", "--pinned", "30"});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    EXPECT_EQ(taskgen({"-n", "400", "-s", "9", "--working-sets", "10-12", "--cpus", "3", "--pinned",
                       "30"})
                  .out,
              r.out);
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), plain.size());
    // The new options are added at the end of the comment line, and the part before them is
    // unchanged.
    EXPECT_EQ(lines[0], plain[0] + " --working-sets 10-12 --cpus 3 --pinned 30");
    std::set<std::string> working_sets, sets;
    int pinned = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        // With start position 0, rfind can match only at the beginning, so this is a test for a
        // prefix. It is an ASSERT because the next line cuts the string at that prefix's length.
        ASSERT_EQ(lines[i].rfind(plain[i] + " ws=", 0), 0u) << lines[i];
        // The 4 is the length of " ws=". If the plain line is "n 0 T1 149 2" and this one adds "
        // ws=11 cpus=0,2", words is "11 cpus=0,2", the working set is "11" and the set is
        // "cpus=0,2".
        std::string words = lines[i].substr(plain[i].size() + 4);
        size_t blank = words.find(' ');
        // For a task that is not pinned, blank is npos and substr takes all of words.
        working_sets.insert(words.substr(0, blank));
        if (blank != std::string::npos) {
            ++pinned;
            std::string set = words.substr(blank + 1);
            // Processors count from 0 and are listed in rising order without repeats, so
            // "cpus=1,0" would fail.
            EXPECT_TRUE(set == "cpus=0" || set == "cpus=1" || set == "cpus=2" ||
                        set == "cpus=0,1" || set == "cpus=0,2" || set == "cpus=1,2" ||
                        set == "cpus=0,1,2")
                << set;
            sets.insert(set);
        }
    }
    EXPECT_EQ(working_sets, (std::set<std::string>{"10", "11", "12"}));
    // Three processors have 2 * 2 * 2 - 1 = 7 non-empty sets, and each must turn up.
    EXPECT_EQ(sets.size(), 7u);
    // The standard deviation is about 9 (the root of 400 * 0.3 * 0.7), so both bounds lie more
    // than 6 of them away from 120. The seed is fixed, so the count changes only when the
    // generator or the options do.
    EXPECT_GT(pinned, 60); // about 120 of 400
    EXPECT_LT(pinned, 180);
    // schedsim gets the same 3 processors as taskgen, since the cpus= words name processors 0 to
    // 2.
    run_result sim = run_program(
        {bin_path("schedsim"), "-a", "-p", "rr", "-q", "10", "--cpus", "3", "--per-cpu"}, r.out);
    EXPECT_TRUE(sim.exited && sim.exit_code == 0) << describe(sim) << sim.err;
    // Refused are --cpus and --pinned without each other, pinning with a single processor, a share
    // above 100 and a reversed range. Only the exit code and the empty output are checked, so the
    // wording of the messages is free.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--cpus", "3"}, std::vector<std::string>{"--pinned", "5"},
          std::vector<std::string>{"--cpus", "1", "--pinned", "5"},
          std::vector<std::string>{"--cpus", "2", "--pinned", "101"},
          std::vector<std::string>{"--working-sets", "5-1"}}) {
        run_result bad = taskgen(args);
        EXPECT_TRUE(bad.exited && bad.exit_code == 1) << describe(bad);
        EXPECT_EQ(bad.out, "");
    }
}

// The question of --problem is read as schedsim reads its options, and the list is checked
// against it: a problem that schedsim would refuse prints no list.
TEST(Taskgen, ProblemsThatCannotBeRunAreRefused) {
    // Each text is what follows the opening quote of the message: the problem as given, the
    // closing quote, then the reason. In the two priority cases one end is just outside: 0 is
    // below the 1 ticket that stride needs, and 20 is above the nice value 19.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--problem", "-p bogus"},
         "-p bogus\": unknown policy (want fifo, sjf, pri, rr, stcf, mlfq, lottery, stride, cfs or "
         "eevdf): bogus\n"},
        {{"--problem", "-p mlfq -q 0"},
         "-p mlfq -q 0\": this policy needs a quantum of 1 or more: -p mlfq\n"},
        {{"-r", "0-3", "--problem", "-a -p stride"},
         "-a -p stride\": the priorities 0-3 do not fit it: -p stride needs 1 or more tickets "
         "(the priority)\n"},
        {{"-r", "1-20", "--problem", "-a -p cfs"},
         "-a -p cfs\": the priorities 1-20 do not fit it: the nice value (the priority) must be "
         "from -20 to 19\n"},
        {{"--problem", "-p rr --boost 5"},
         "-p rr --boost 5\": this option is for -p mlfq only: --boost\n"},
        {{"--problem", "-a mine.txt"}, "-a mine.txt\": names a file: mine.txt\n"},
        {{"--problem", "--help"}, "--help\": asks for help: --help\n"},
    };
    for (const auto &[args, message] : cases) {
        // The problem text is the last argument in each case, so back() names the case in a
        // failure.
        SCOPED_TRACE(args.back());
        run_result r = taskgen(args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        // The comparison is exact, so unlike the bad options above, these errors are not followed
        // by the help text.
        EXPECT_EQ(r.err, "taskgen: --problem \"" + message);
    }
    // The same questions with what they need are made.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--problem", "-p mlfq -q 5"},
          std::vector<std::string>{"-r", "1-3", "--problem", "-a -p stride -q 2"}}) {
        run_result r = taskgen(args);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    }
}

// Without the new options a list is what it always was; with them, every task line gets an
// arrival from its range and the share of tasks asked for gets an I/O pattern from its ranges,
// all recorded in the comment line; schedsim's textbook mode reads the list.
TEST(Taskgen, ArrivalsAndIoPatterns) {
    run_result plain = taskgen({"-n", "40", "-s", "5"});
    // The I/O options are given, but a share of 0 means that no task gets a pattern, so the task
    // lines must equal the plain ones.
    run_result zero =
        taskgen({"-n", "40", "-s", "5", "--io-every", "3", "--io-time", "2", "--io-share", "0"});
    ASSERT_TRUE(plain.exited && plain.exit_code == 0) << describe(plain);
    // Arrivals and I/O come from a stream of their own: the lengths and priorities stay.
    run_result late = taskgen({"-n", "40", "-s", "5", "--arrivals", "0-99"});
    std::vector<std::string> a = split_lines(plain.out), b = split_lines(zero.out),
                             c = split_lines(late.out);
    // The loop indexes b and c by the size of a, so unequal sizes must stop the test here.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    int moved = 0;
    // Skips the comment lines, which differ because they record different options.
    for (size_t i = 1; i < a.size(); ++i) {
        EXPECT_EQ(a[i], b[i]);
        // Drops the arrival and puts 0 back: "n 57 T3 68 3" gives " T3 68 3", which becomes "n 0
        // T3 68 3" and must equal the plain line.
        std::string rest = c[i].substr(c[i].find(" T"));
        EXPECT_EQ(a[i], "n 0" + rest);
        // Adds 1 for each task whose arrival is not 0.
        moved += c[i].substr(0, 4) != "n 0 ";
    }
    // With arrivals from 0 to 99, about 0.4 of the 40 tasks would be expected to stay at 0, so
    // more than 30 leaves ample room.
    EXPECT_GT(moved, 30);
    // A single value is recorded as a range, 3 as 3-3, but the share stays one number.
    EXPECT_EQ(b[0], "# taskgen --count 40 --seed 5 --lengths 1-200 --priorities 1-10 "
                    "--io-every 3-3 --io-time 2-2 --io-share 0");

    run_result r = taskgen({"-n", "2000", "-s", "11", "--arrivals", "5-50", "--io-every", "2-9",
                            "--io-time", "0-4", "--io-share", "30"});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_EQ(lines[0], "# taskgen --count 2000 --seed 11 --lengths 1-200 --priorities 1-10 "
                        "--arrivals 5-50 --io-every 2-9 --io-time 0-4 --io-share 30");
    std::set<long> arrivals, every, time;
    int with_io = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        long arrival = 0, length = 0, priority = 0, e = 0, t = 0;
        char name[16];
        int n = sscanf(lines[i].c_str(), "n %ld %15s %ld %ld %ld %ld", &arrival, name, &length,
                       &priority, &e, &t);
        // 4 fields are a task without I/O and 6 one with it. A count of 5 would be half a pattern,
        // and fails.
        ASSERT_TRUE(n == 4 || n == 6) << lines[i];
        arrivals.insert(arrival);
        if (n == 6) {
            ++with_io;
            every.insert(e);
            time.insert(t);
        }
    }
    // From 5 to 50 there are 46 values. With the two ends checked below, this shows that each
    // arrival in the range occurs and none outside it.
    EXPECT_EQ(arrivals.size(), 46u);
    EXPECT_EQ(*arrivals.begin(), 5);
    EXPECT_EQ(*arrivals.rbegin(), 50);
    EXPECT_EQ(every, (std::set<long>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(time, (std::set<long>{0, 1, 2, 3, 4}));
    EXPECT_GT(with_io, 600 - 120); // 30% of 2000, give or take 6 standard deviations
    EXPECT_LT(with_io, 600 + 120);
    run_result sim = run_program({bin_path("schedsim"), "-a", "-p", "rr"}, r.out);
    EXPECT_TRUE(sim.exited && sim.exit_code == 0) << describe(sim) << sim.err;
}

// 64-bit FNV-1a, as the comment of taskgen defines --for's seed.
uint64_t fnv1a(const std::string &text) {
    // The hash is computed here apart from the program, so the test does not take the seed from
    // the output it checks. Empty text would give this start value itself.
    uint64_t h = 14695981039346656037u;
    // The bytes must be unsigned: where char is signed, a byte of 128 or more would be extended
    // with one bits and alter the upper half of h. The product wraps modulo 2 to the 64th, which
    // unsigned arithmetic defines.
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211u;
    return h;
}

// --for: the seed is the text's hash, recorded; the same text gives the same list every time,
// other texts other lists; --problem adds the question after the list, which schedsim skips.
TEST(Taskgen, ProblemPerStudent) {
    run_result ann = taskgen({"--for", "Ann Lee", "-n", "6"});
    ASSERT_TRUE(ann.exited && ann.exit_code == 0) << describe(ann) << ann.err;
    std::vector<std::string> lines = split_lines(ann.out);
    ASSERT_GE(lines.size(), 2u);
    // The comment line records the hash as a plain --seed, so the list can be made again without
    // knowing the text.
    EXPECT_EQ(lines[0], "# taskgen --count 6 --seed " + std::to_string(fnv1a("Ann Lee")) +
                            " --lengths 1-200 --priorities 1-10");
    EXPECT_EQ(lines[1], "# the seed of --for Ann Lee");
    // The recorded options make the same list again.
    run_result again = taskgen({"--count", "6", "--seed", std::to_string(fnv1a("Ann Lee"))});
    // Compares from the first task line on, because the list made with --for has one more comment
    // line.
    EXPECT_EQ(ann.out.substr(ann.out.find("\nn ")), again.out.substr(again.out.find("\nn ")));
    EXPECT_EQ(taskgen({"--for", "Ann Lee", "-n", "6"}).out, ann.out);
    std::set<std::string> lists;
    // The texts are near misses, one letter shorter, in lower case or with another last digit, and
    // each must still give its own output.
    for (const char *student : {"Ann Lee", "Ann Le", "ann lee", "20231234", "20231235"})
        lists.insert(taskgen({"--for", student, "-n", "6"}).out);
    EXPECT_EQ(lists.size(), 5u);

    run_result sheet =
        taskgen({"--for", "20231234", "-n", "4", "--arrivals", "0-20", "--problem", "-a -p stcf"});
    ASSERT_TRUE(sheet.exited && sheet.exit_code == 0) << describe(sheet) << sheet.err;
    // The offset found here marks where the list ends and the question begins; the checks below
    // search from it and cut at it.
    size_t question = sheet.out.find("#\n# Problem: run these tasks under schedsim -a -p stcf");
    ASSERT_NE(question, std::string::npos) << sheet.out;
    EXPECT_EQ(sheet.out.find("\nn ", question), std::string::npos) << "the question comes last";
    // The command for checking the answer must repeat the options of the problem.
    EXPECT_NE(sheet.out.find("# Check your answer: schedcheck -a -p stcf THIS-FILE YOUR-ANSWER\n"),
              std::string::npos);
    run_result with = run_program({bin_path("schedsim")}, sheet.out);
    // Cuts the question off and keeps the list with its own comment lines. Equal output from both
    // runs shows that the added text does not affect the simulation.
    run_result without = run_program({bin_path("schedsim")}, sheet.out.substr(0, question));
    EXPECT_TRUE(with.exited && with.exit_code == 0) << describe(with);
    EXPECT_EQ(with.out, without.out);
}

} // namespace
