// Runs schedsim (and test builds of it with the other policies) on task lists, comparing bytes.
#include "schedsim.h"
#include "cli_checks.h"
#include "pty_driver.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <climits>
#include <cstdint>
#include <random>

namespace {

using namespace demo_test;

const std::string jobs = "n 0 job1 100 1\nn 0 job2 50 2\nn 0 job3 200 3\n";
const std::string procs = "n 0 P1 240 3\nn 0 P2 30 1\nn 0 P3 30 2\n";

// The test-only builds of schedsim with another build-time policy and quantum.
const char *const built_variants[] = {"schedsim-fifo-q0", "schedsim-rr-q010"};

// schedsim on input; a variant "schedsim-POLICY-qQUANTUM" is the test-only build of that name
// where there is one, else schedsim run with -p POLICY -q QUANTUM (the same run, as
// OptionsRunAsTheBuildTimeChoice checks).
run_result schedsim(const std::string &input, const std::string &variant = "") {
    if (variant.empty())
        return run_program({bin_path("schedsim")}, input);
    for (const char *built : built_variants)
        if (variant == built)
            return run_program({test_bin_path(variant)}, input);
    size_t dash = variant.find('-', 9), q = variant.rfind("-q");
    return run_program(
        {bin_path("schedsim"), "-p", variant.substr(9, dash - 9), "-q", variant.substr(q + 2)},
        input);
}

run_result schedsim_with(const std::vector<std::string> &args, const std::string &input = "") {
    std::vector<std::string> argv = {bin_path("schedsim")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, input);
}

void expect_output(const run_result &r, const std::string &out) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
}

TEST(Schedsim, BundledExampleIsTheFirstWorkedExample) {
    run_result bundled = schedsim(read_file(source_path("examples/tasks.txt")));
    run_result worked = schedsim(jobs);
    EXPECT_TRUE(bundled.exited && bundled.exit_code == 0) << describe(bundled);
    EXPECT_TRUE(worked.exited && worked.exit_code == 0) << describe(worked);
    EXPECT_NE(worked.out, "");
    EXPECT_EQ(bundled.out, worked.out);
}

struct policy_case {
    const char *variant;
    const std::string *input;
    const char *out;
};

TEST(Schedsim, EveryPolicyWithAndWithoutQuantum) {
    const policy_case cases[] = {
        {"schedsim-rr-q80", &jobs,
         "0\tjob1: 80\n80\tjob2: 50\n130\tjob3: 80\n210\tjob1: 20\n230\tjob3: 80\n310\tjob3: 40\n"
         "350\tend:\n\naverage waiting time = 120\naverage turn around time = 236\n"},
        {"schedsim-rr-q80", &procs,
         "0\tP2: 30\n30\tP3: 30\n60\tP1: 80\n140\tP1: 80\n220\tP1: 80\n300\tend:\n\n"
         "average waiting time = 30\naverage turn around time = 130\n"},
        {"schedsim-rr-q0", &procs,
         "0\tP2: 30\n30\tP3: 30\n60\tP1: 240\n300\tend:\n\n"
         "average waiting time = 30\naverage turn around time = 130\n"},
        {"schedsim-fifo-q0", &jobs,
         "0\tjob1: 100\n100\tjob2: 50\n150\tjob3: 200\n350\tend:\n\n"
         "average waiting time = 83\naverage turn around time = 200\n"},
        // A task longer than the quantum runs one slice and never finishes, yet counts.
        {"schedsim-fifo-q80", &jobs,
         "0\tjob1: 80\n80\tjob2: 50\n130\tjob3: 80\n210\tend:\n\n"
         "average waiting time = 26\naverage turn around time = 43\n"},
        {"schedsim-sjf-q0", &jobs,
         "0\tjob2: 50\n50\tjob1: 100\n150\tjob3: 200\n350\tend:\n\n"
         "average waiting time = 66\naverage turn around time = 183\n"},
        // P2 and P3 tie on length: the sort's tie order puts P3 first.
        {"schedsim-sjf-q80", &procs,
         "0\tP3: 30\n30\tP2: 30\n60\tP1: 80\n140\tend:\n\n"
         "average waiting time = 10\naverage turn around time = 30\n"},
        {"schedsim-pri-q0", &procs,
         "0\tP2: 30\n30\tP3: 30\n60\tP1: 240\n300\tend:\n\n"
         "average waiting time = 30\naverage turn around time = 130\n"},
        {"schedsim-pri-q80", &jobs,
         "0\tjob1: 80\n80\tjob2: 50\n130\tjob3: 80\n210\tend:\n\n"
         "average waiting time = 26\naverage turn around time = 43\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        expect_output(schedsim(*c.input, c.variant), c.out);
    }
}

TEST(Schedsim, EqualPrioritiesRunInTheSortsTieOrder) {
    expect_output(schedsim("n 0 X 10 5\nn 0 Y 10 5\nn 0 Z 10 5\n"),
                  "0\tX: 10\n10\tZ: 10\n20\tY: 10\n30\tend:\n\n"
                  "average waiting time = 10\naverage turn around time = 20\n");
    expect_output(schedsim("n 0 t1 1 3\nn 0 t2 1 1\nn 0 t3 1 3\nn 0 t4 1 2\nn 0 t5 1 1\n"
                           "n 0 t6 1 3\n",
                           "schedsim-pri-q0"),
                  "0\tt5: 1\n1\tt2: 1\n2\tt4: 1\n3\tt1: 1\n4\tt6: 1\n5\tt3: 1\n6\tend:\n\n"
                  "average waiting time = 2\naverage turn around time = 3\n");
}

TEST(Schedsim, LengthZeroTasks) {
    // Round robin never runs a task of length 0, but it still counts in the averages.
    expect_output(schedsim("n 0 A 200 1\nn 0 Z 0 2\n"),
                  "0\tA: 80\n80\tA: 80\n160\tA: 40\n200\tend:\n\n"
                  "average waiting time = 0\naverage turn around time = 100\n");
    // The one-shot policies run it as a slice of 0 that finishes at the current clock.
    expect_output(schedsim("n 0 A 30 1\nn 0 Z 0 2\n", "schedsim-fifo-q80"),
                  "0\tA: 30\n30\tZ: 0\n30\tend:\n\n"
                  "average waiting time = 15\naverage turn around time = 30\n");
    // A length that is a multiple of the quantum ends in its last full slice.
    expect_output(schedsim("n 0 A 160 1\n"), "0\tA: 80\n80\tA: 80\n160\tend:\n\n"
                                             "average waiting time = 0\n"
                                             "average turn around time = 160\n");
}

TEST(Schedsim, ReadingRules) {
    const std::string want = schedsim("n 0 B 30 2\nn 0 C 20 1\n").out;
    ASSERT_NE(want, "");
    const std::string same[] = {
        "n5 B 30 2\nn 9 C 20 1\n", // no blank, arrival ignored
        "# comment\n\nN 0 X 1 1\n n 0 Y 1 1\nx\nn 0 B 30 2\nn\t0\tC 20 1 extra words\n",
        "n 0 B 30 2\r\nn 0 C 20 1", // no final newline
    };
    for (const auto &input : same)
        EXPECT_EQ(schedsim(input).out, want) << input;

    std::string long_name(1000, 'a');
    expect_output(schedsim("n 0 " + long_name + " 5 1\n"),
                  "0\t" + long_name +
                      ": 5\n5\tend:\n\naverage waiting time = 0\n"
                      "average turn around time = 5\n");
    // A line longer than 1023 characters is read in pieces, each judged on its own.
    std::string comment = "#" + std::string(1022, 'x') + "n 0 hidden 7 1\n";
    expect_output(schedsim(comment), "0\thidden: 7\n7\tend:\n\naverage waiting time = 0\n"
                                     "average turn around time = 7\n");
}

TEST(Schedsim, NoTasksPrintNothing) {
    expect_output(schedsim(""), "");
    expect_output(schedsim("# only a comment\n\nx 0 A 1 1\n"), "");
}

TEST(Schedsim, FaultyTaskLinesAreReportedWithTheirLineNumber) {
    const char *bad[] = {
        "n\n",
        "n A 0 10 1\n",
        "n 0 A 10\n",
        "n 0 A 10 x\n",
        "n 0 A 2147483648 1\n",
        "n 0 A 10 -2147483649\n",
        "n 99999999999 A 10 1\n",
        "n 0 A -1 1\n",
    };
    for (const char *line : bad) {
        SCOPED_TRACE(line);
        run_result r = schedsim("# tasks\nn 0 ok 10 1\n" + std::string(line) + "n 0 B 1 1\n");
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    }
    // Lines are counted by their newlines, whatever bytes they hold: a NUL byte ends a line's
    // text, not the line.
    const std::string with_nul[] = {
        std::string("n 0 A 1 1\n\0\nn 0 B x 1\n", 22),
        std::string("n 0 A 1 1\0 x\n\0\0\nn 0 B x 1\n", 26),
        std::string("#\0\nn 0 A 1 1\nn 0 B\0 1 1\n", 24),
    };
    for (const std::string &input : with_nul) {
        SCOPED_TRACE(input);
        run_result r = schedsim(input);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, 17), "schedsim: line 3:") << r.err;
    }
}

TEST(Schedsim, ClockOverflowIsAnErrorNotWrapAround) {
    run_result r = schedsim("n 0 A 2000000000 1\nn 0 B 2000000000 1\n", "schedsim-fifo-q0");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_NE(r.err.find("overflow"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("-"), std::string::npos) << r.out;
}

// The sums of the waiting and turnaround times pass 2^31 long before the clock does.
TEST(Schedsim, LongListsAverageWithoutOverflow) {
    const int n = 50000;
    std::vector<int> priorities(n);
    for (int i = 0; i < n; ++i)
        priorities[static_cast<size_t>(i)] = i;
    std::shuffle(priorities.begin(), priorities.end(), std::mt19937(7));
    std::string input;
    for (int i = 0; i < n; ++i)
        input += "n 0 T" + std::to_string(i) + " 80 " +
                 std::to_string(priorities[static_cast<size_t>(i)]) + "\n";
    run_result r = schedsim(input);
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    // Every task runs one slice of 80 back to back: the waits are 0, 80, ..., 80 (n - 1).
    std::string tail = "4000000\tend:\n\naverage waiting time = 1999960\n"
                       "average turn around time = 2000040\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(split_lines(r.out).size(), static_cast<size_t>(n + 4));
}

// The first line of schedsim's usage, which follows every usage error.
const std::string usage_start = "usage: schedsim [-p POLICY]";

TEST(Schedsim, HelpPrintsTheUsage) {
    for (const char *option : {"-h", "--help"}) {
        run_result r = schedsim_with({option}, jobs);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
        // The usage, with every policy of the lab and its own options, then the rules of the
        // textbook mode.
        EXPECT_EQ(r.out.rfind(usage_start, 0), 0u) << r.out;
        for (const char *line :
             {"  -p POLICY   fifo, sjf, pri, rr, stcf, mlfq, lottery, stride, cfs or eevdf "
              "(default rr)\n",
              "  --levels N         mlfq: the number of levels, 1 to 64 (default 3)\n",
              "  --seed N           lottery: ", "  --latency L        cfs: ",
              "  --min-slice G      cfs: ", "  --slice S          eevdf: ",
              "  FILE        the task list", "\neevdf: ",
              "Left out of the kernel's: lag scaling and decay, the shorter first request"})
            EXPECT_NE(r.out.find(line), std::string::npos) << line;
        EXPECT_NE(
            r.out.find("\nThe textbook mode (-a, or stcf, mlfq, lottery, stride, cfs, eevdf)"),
            std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Schedsim, BadOptionsReadNothing) {
    struct bad_case {
        std::vector<std::string> args;
        std::string message;
    };
    const bad_case cases[] = {
        {{"-x"}, "schedsim: unknown option: -x\n"},
        {{"--policy", "rr"}, "schedsim: unknown option: --policy\n"},
        {{"-p", "lotto"},
         "schedsim: unknown policy (want fifo, sjf, pri, rr, stcf, mlfq, lottery, stride, cfs or "
         "eevdf): lotto\n"},
        {{"-p", "RR"},
         "schedsim: unknown policy (want fifo, sjf, pri, rr, stcf, mlfq, lottery, stride, cfs or "
         "eevdf): RR\n"},
        {{"-p"}, "schedsim: this option needs a value: -p\n"},
        {{"-q"}, "schedsim: this option needs a value: -q\n"},
        {{"-q", "-1"}, "schedsim: the quantum must be a decimal number from 0 to 2147483647: -1\n"},
        {{"-q", "+5"}, "schedsim: the quantum must be a decimal number from 0 to 2147483647: +5\n"},
        {{"-q", "0x10"},
         "schedsim: the quantum must be a decimal number from 0 to 2147483647: 0x10\n"},
        {{"-q", "2147483648"},
         "schedsim: the quantum must be a decimal number from 0 to 2147483647: 2147483648\n"},
        {{"-q", "99999999999999999999"},
         "schedsim: the quantum must be a decimal number from 0 "
         "to 2147483647: 99999999999999999999\n"},
        {{"-q", "8 "}, "schedsim: the quantum must be a decimal number from 0 to 2147483647: 8 \n"},
        {{"-q", ""}, "schedsim: the quantum must be a decimal number from 0 to 2147483647: \n"},
        {{"a.txt", "b.txt"}, "schedsim: more than one task file: b.txt\n"},
        {{"-", "-"}, "schedsim: more than one task file: -\n"},
        // The textbook mode's options.
        {{"-p", "mlfq", "-q", "0"},
         "schedsim: this policy needs a quantum of 1 or more: -p mlfq\n"},
        {{"-p", "stride", "-q0"},
         "schedsim: this policy needs a quantum of 1 or more: -p stride\n"},
        {{"-q", "0", "-p", "lottery"},
         "schedsim: this policy needs a quantum of 1 or more: -p lottery\n"},
        {{"--levels", "2"}, "schedsim: this option is for -p mlfq only: --levels\n"},
        {{"-a", "-p", "rr", "--boost", "10"},
         "schedsim: this option is for -p mlfq only: --boost\n"},
        {{"-p", "stcf", "--allot", "2"}, "schedsim: this option is for -p mlfq only: --allot\n"},
        {{"--quanta", "10,20"}, "schedsim: this option is for -p mlfq only: --quanta\n"},
        {{"-p", "stride", "--seed", "3"}, "schedsim: this option is for -p lottery only: --seed\n"},
        {{"--arrivals-first"},
         "schedsim: this option is for the textbook mode only (-a, stcf, "
         "mlfq, lottery, stride, cfs, eevdf): --arrivals-first\n"},
        {{"-p", "eevdf", "--latency", "40"},
         "schedsim: this option is for -p cfs only: --latency\n"},
        {{"-p", "rr", "--min-slice", "2"},
         "schedsim: this option is for -p cfs only: --min-slice\n"},
        {{"-p", "cfs", "--slice", "2"}, "schedsim: this option is for -p eevdf only: --slice\n"},
        {{"-p", "cfs", "--latency", "0"},
         "schedsim: --latency must be a decimal number from 1 to 2147483647: 0\n"},
        {{"-p", "cfs", "--min-slice", "x"},
         "schedsim: --min-slice must be a decimal number from 1 to 2147483647: x\n"},
        {{"-p", "eevdf", "--slice", "0"},
         "schedsim: --slice must be a decimal number from 1 to 2147483647: 0\n"},
        {{"-p", "mlfq", "--levels", "0"},
         "schedsim: --levels must be a decimal number from 1 to 64: 0\n"},
        {{"-p", "mlfq", "--levels", "65"},
         "schedsim: --levels must be a decimal number from 1 to 64: 65\n"},
        {{"-p", "mlfq", "--boost", "-1"},
         "schedsim: --boost must be a decimal number from 0 to 2147483647: -1\n"},
        {{"-p", "mlfq", "--allot", "0"},
         "schedsim: --allot must be a decimal number from 1 to 2147483647: 0\n"},
        {{"-p", "mlfq", "--quanta", "10,,20"},
         "schedsim: --quanta wants quanta of 1 or more separated by commas, at most 64: 10,,20\n"},
        {{"-p", "mlfq", "--quanta", "10,0"},
         "schedsim: --quanta wants quanta of 1 or more separated by commas, at most 64: 10,0\n"},
        {{"-p", "mlfq", "--levels", "2", "--quanta", "1,2,3"},
         "schedsim: --levels and --quanta give different numbers of levels: --quanta\n"},
        {{"-p", "lottery", "--seed", "x"},
         "schedsim: --seed must be a decimal number from 0 to 9223372036854775807: x\n"},
        {{"-p", "mlfq", "--levels"}, "schedsim: this option needs a value: --levels\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        run_result r = schedsim_with(c.args, jobs);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(r.err.find(usage_start, c.message.size()), c.message.size()) << r.err;
    }
}

TEST(Schedsim, TaskFileThatCannotBeRead) {
    temp_dir dir;
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("missing.txt"), "No such file or directory"},
        {"/dev/null/tasks.txt", "Not a directory"},
        {dir.path, "Is a directory"},
    };
    for (const auto &[path, error] : cases) {
        run_result r = schedsim_with({path}, jobs);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "schedsim: " + path + ": " + error + "\n");
    }
}

// Random task lists: priorities with many ties, lengths 0 to 250.
std::vector<std::string> random_lists() {
    std::mt19937 rng(2024);
    std::vector<std::string> lists;
    for (int i = 0; i < 4; ++i) {
        std::string list = "# random list\n";
        int n = 5 + static_cast<int>(rng() % 60);
        for (int t = 0; t < n; ++t)
            list += "n 0 R" + std::to_string(t) + " " + std::to_string(rng() % 251) + " " +
                    std::to_string(static_cast<int>(rng() % 7) - 2) + "\n";
        lists.push_back(list);
    }
    return lists;
}

// -p and -q give exactly what a program built with that policy and quantum prints; a task file
// gives what the same list on standard input gives; and a build with other defaults runs the
// default build's policy when asked for it.
TEST(Schedsim, OptionsRunAsTheBuildTimeChoice) {
    std::vector<std::string> inputs = random_lists();
    inputs.push_back(jobs);
    inputs.push_back(procs);
    temp_dir dir;
    struct build_case {
        std::string path;
        const char *policy, *quantum;
    };
    const build_case builds[] = {{bin_path("schedsim"), "rr", "80"},
                                 {test_bin_path("schedsim-fifo-q0"), "fifo", "0"}};
    for (const std::string &input : inputs) {
        write_file(dir.file("tasks.txt"), input);
        for (const build_case &b : builds) {
            const char *policy = b.policy, *quantum = b.quantum;
            SCOPED_TRACE(std::string(policy) + " " + quantum + "\n" + input);
            run_result built = run_program({b.path}, input);
            ASSERT_TRUE(built.exited && built.exit_code == 0) << describe(built);
            ASSERT_NE(built.out, "");
            const std::vector<std::string> ways[] = {
                {"-p", policy, "-q", quantum},
                {std::string("-q") + quantum, std::string("-p") + policy, "-"},
                {"-p", policy, "-q", quantum, dir.file("tasks.txt")},
                {"-p", "sjf", "-q", "7", "-p", policy, "-q", quantum, "--", dir.file("tasks.txt")},
            };
            for (const build_case &other : builds) {
                for (const auto &args : ways) {
                    std::vector<std::string> argv = {other.path};
                    argv.insert(argv.end(), args.begin(), args.end());
                    run_result r = run_program(argv, input);
                    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
                    EXPECT_EQ(r.out, built.out);
                    EXPECT_EQ(r.err, "");
                }
            }
        }
    }
}

// A quantum given with leading zeros, at build time or as an option, is decimal (010 is 10).
TEST(Schedsim, QuantumIsAlwaysDecimal) {
    const std::string input = "n 0 A 25 1\nn 0 B 9 2\n";
    const std::string ten = "0\tA: 10\n10\tB: 9\n19\tA: 10\n29\tA: 5\n34\tend:\n\n"
                            "average waiting time = 9\naverage turn around time = 26\n";
    expect_output(schedsim(input, "schedsim-rr-q010"), ten);
    expect_output(schedsim_with({"-q", "010"}, input), ten);
    expect_output(schedsim_with({"-q", "10"}, input), ten);
}

// The simulator as its rules state it, written apart from the program: the quicksort as defined,
// every policy, the accounting and the report.
struct model_task {
    std::string name;
    int length = 0, priority = 0;
    int64_t waiting = 0, prev_end = 0;
    bool started = false;
};

// The order of the quicksort as defined: the program's plain quicksort_queue (itself checked
// against the fixed tie orders in queue_test) on records that carry the key and the index.
int key_after(QueuePtr q, QueuePtr r) {
    return q->priority > r->priority ? 1 : 0;
}

std::vector<size_t> model_sort(const std::vector<model_task> &tasks, std::vector<size_t> list,
                               bool by_length) {
    std::vector<queue> records(list.size());
    QueuePtr head = nullptr;
    for (size_t i = list.size(); i-- > 0;) {
        const model_task &t = tasks[list[i]];
        records[i].priority = by_length ? t.length : t.priority;
        records[i].length = static_cast<int>(list[i]);
        records[i].next = head;
        head = &records[i];
    }
    std::vector<size_t> out;
    for (QueuePtr q = quicksort_queue(head, key_after); q != nullptr; q = q->next)
        out.push_back(static_cast<size_t>(q->length));
    return out;
}

std::string model(std::vector<model_task> tasks, const std::string &policy, int quantum) {
    std::string out;
    int64_t clock = 0, total_wait = 0, total_turn_around = 0;
    auto exec = [&](model_task &t) {
        int slice = t.length;
        if (quantum != 0 && t.length > quantum)
            slice = quantum;
        t.length -= slice;
        if (!t.started)
            t.waiting = clock;
        else
            t.waiting += clock - t.prev_end;
        t.started = true;
        out += std::to_string(clock) + "\t" + t.name + ": " + std::to_string(slice) + "\n";
        clock += slice;
        if (t.length == 0) {
            total_wait += t.waiting;
            total_turn_around += clock;
        }
        t.prev_end = clock;
    };
    std::vector<size_t> order(tasks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (policy != "fifo")
        order = model_sort(tasks, order, policy == "sjf");
    if (policy != "rr") {
        for (size_t i : order)
            exec(tasks[i]);
    } else {
        // Every unfinished task gets one slice per round, in the sorted order.
        std::vector<size_t> unfinished;
        for (size_t i : order)
            if (tasks[i].length != 0)
                unfinished.push_back(i);
        while (!unfinished.empty()) {
            std::vector<size_t> next;
            for (size_t i : unfinished) {
                exec(tasks[i]);
                if (tasks[i].length != 0)
                    next.push_back(i);
            }
            unfinished = next;
        }
    }
    EXPECT_LE(clock, INT_MAX) << "the model's list overflows the clock";
    if (tasks.empty())
        return out;
    int64_t n = static_cast<int64_t>(tasks.size());
    return out + std::to_string(clock) +
           "\tend:\n\naverage waiting time = " + std::to_string(total_wait / n) +
           "\naverage turn around time = " + std::to_string(total_turn_around / n) + "\n";
}

std::string as_input(const std::vector<model_task> &tasks) {
    std::string input;
    for (const model_task &t : tasks)
        input += "n 0 " + t.name + " " + std::to_string(t.length) + " " +
                 std::to_string(t.priority) + "\n";
    return input;
}

// The convoy: n - 1 short tasks (lengths 1 to 80) and one of length 80 n, which round robin runs
// alone, slice after slice, once the others have finished.
std::vector<model_task> convoy(int n, int distinct_priorities) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<model_task> tasks(static_cast<size_t>(n));
    std::vector<int> priorities(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        priorities[static_cast<size_t>(i)] = i % distinct_priorities;
    std::shuffle(priorities.begin(), priorities.end(), rng);
    for (int i = 0; i < n; ++i) {
        model_task &t = tasks[static_cast<size_t>(i)];
        t.name = "C";
        t.name += std::to_string(i);
        t.length = i == n / 2 ? 80 * n : 1 + static_cast<int>(rng() % 80);
        t.priority = priorities[static_cast<size_t>(i)];
    }
    return tasks;
}

// A task of length 2147483647 - s behind tasks that finish first (lengths adding up to s, or 0):
// the clock ends exactly at 2147483647.
std::vector<model_task> long_task_behind(int n, bool empty_ones) {
    std::vector<model_task> tasks(static_cast<size_t>(n) + 1);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        model_task &t = tasks[static_cast<size_t>(i)];
        t.name = "F";
        t.name += std::to_string(i);
        t.length = empty_ones ? 0 : 1 + i % 80;
        t.priority = i % 3;
        sum += t.length;
    }
    tasks.back().name = "LONG";
    tasks.back().length = static_cast<int>(INT_MAX - sum);
    tasks.back().priority = 5;
    return tasks;
}

TEST(Schedsim, EveryPolicyFollowsTheRulesOnConvoysAndALongTask) {
    std::vector<std::vector<model_task>> lists = {convoy(1000, 10), convoy(500, 500),
                                                  long_task_behind(2000, true),
                                                  long_task_behind(3000, false)};
    for (const std::string &input : random_lists()) {
        std::vector<model_task> tasks;
        for (const std::string &line : split_lines(input)) {
            if (line[0] != 'n')
                continue;
            model_task t;
            char name[32];
            sscanf(line.c_str(), "n 0 %31s %d %d", name, &t.length, &t.priority);
            t.name = name;
            tasks.push_back(t);
        }
        lists.push_back(tasks);
    }
    for (const auto &tasks : lists) {
        const std::string input = as_input(tasks);
        int longest = 0;
        for (const model_task &t : tasks)
            longest = std::max(longest, t.length);
        for (const char *policy : {"rr", "fifo", "sjf", "pri"}) {
            for (int quantum : {0, 1, 80, 1 << 20}) {
                if (quantum != 0 && longest / quantum > 1000000)
                    continue; // round robin would print more than a million slices
                SCOPED_TRACE(std::string(policy) + " -q " + std::to_string(quantum) + ", " +
                             std::to_string(tasks.size()) + " tasks from " + tasks[0].name);
                run_result r = schedsim_with({"-p", policy, "-q", std::to_string(quantum)}, input);
                ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
                ASSERT_EQ(r.out, model(tasks, policy, quantum));
            }
        }
    }
}

// The classic run's --explain lines, from its rules: the order the policy runs the list in,
// each task with its key; every run of equal keys with the sort's tie order; then what the
// quantum does. Random small lists with many ties, every policy and quantum.
std::string model_explanation(const std::vector<model_task> &tasks, const std::string &policy,
                              int quantum) {
    std::vector<size_t> order(tasks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    bool keyed = policy != "fifo";
    if (keyed)
        order = model_sort(tasks, order, policy == "sjf");
    auto key = [&](size_t i) { return policy == "sjf" ? tasks[i].length : tasks[i].priority; };
    std::string out = "# " + policy + " order:";
    for (size_t n = 0; n < order.size(); ++n)
        out += " " + tasks[order[n]].name +
               (keyed ? " (" + std::to_string(key(order[n])) + ")" : "") +
               (n + 1 < order.size() ? "," : "\n");
    for (size_t n = 0; keyed && n < order.size();) {
        size_t end = n;
        while (end < order.size() && key(order[end]) == key(order[n]))
            ++end;
        if (end - n > 1) {
            out += "# tie at " + std::to_string(key(order[n])) + ":";
            for (size_t i = n; i < end; ++i)
                out += " " + tasks[order[i]].name + (i + 1 < end ? "," : "");
            out += " (the sort's tie order, not the input order)\n";
        }
        n = end;
    }
    out += policy == "fifo"  ? "# the list order: "
           : policy == "sjf" ? "# shortest length first: "
                             : "# smallest priority number first: ";
    if (policy == "rr")
        out += std::string("every round gives each unfinished task, in this order, a slice of ") +
               (quantum == 0 ? "its whole length (quantum 0)" : "at most the quantum") + "\n";
    else if (quantum != 0)
        out += "each task gets one slice of at most " + std::to_string(quantum) +
               ", and a longer one never finishes\n";
    else
        out += "each task runs to its end (quantum 0)\n";
    return out;
}

TEST(Schedsim, ClassicExplanationNamesTheOrderAndItsTies) {
    std::mt19937 rng(11);
    for (int list = 0; list < 60; ++list) {
        std::vector<model_task> tasks(1 + rng() % 8);
        for (size_t i = 0; i < tasks.size(); ++i) {
            tasks[i].name = "T" + std::to_string(i);
            tasks[i].length = static_cast<int>(rng() % 3) * 40;
            tasks[i].priority = static_cast<int>(rng() % 3);
        }
        for (const char *policy : {"rr", "fifo", "sjf", "pri"}) {
            for (int quantum : {0, 50}) {
                SCOPED_TRACE(std::string(policy) + " -q " + std::to_string(quantum) + "\n" +
                             as_input(tasks));
                run_result r = schedsim_with(
                    {"--explain", "-p", policy, "-q", std::to_string(quantum)}, as_input(tasks));
                ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
                std::string why = model_explanation(tasks, policy, quantum);
                EXPECT_EQ(r.out, why + model(tasks, policy, quantum));
            }
        }
    }
}

// The convoy that took the first round robin about 50 minutes: it walked all the tasks, the
// finished ones included, in each of 100,000 rounds.
TEST(Schedsim, ConvoyOfAHundredThousandTasks) {
    std::vector<model_task> tasks = convoy(100000, 100000);
    run_result r = schedsim(as_input(tasks));
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    EXPECT_EQ(split_lines(r.out).size(), 2u * 100000 - 1 + 4);
    EXPECT_EQ(r.out, model(tasks, "rr", 80));
}

// Under a shrinking address-space limit a long list ends in one of the clean failures, never in a
// crash or a partial trace; and some limit lets the list be read but not sorted.
TEST(Schedsim, TooLittleMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limits tried here";
#else
    std::mt19937 rng(5);
    std::string input;
    for (int i = 0; i < 300000; ++i)
        input += "n 0 T" + std::to_string(i) + " " + std::to_string(1 + rng() % 200) + " " +
                 std::to_string(rng() % 1000000) + "\n";
    run_result full = schedsim(input);
    ASSERT_TRUE(full.exited && full.exit_code == 0) << describe(full);
    const std::string sort_failed = "schedsim: not enough memory to sort 300000 tasks\n";
    const std::string clean[] = {sort_failed, "Can't allocate queue\n\n", "Can't allocate name\n\n",
                                 "schedsim: not enough memory for the round robin\n",
                                 "schedsim: the task list: Cannot allocate memory\n"};
    int sort_failures = 0;
    for (int mib = 128; mib >= 16; mib -= 8) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        run_result r = run_program(
            {"/bin/sh", "-c",
             "ulimit -v " + std::to_string(mib * 1024) + " && exec " + bin_path("schedsim")},
            input);
        ASSERT_TRUE(r.exited) << describe(r);
        if (r.exit_code == 0) {
            EXPECT_EQ(r.out, full.out);
            continue;
        }
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(std::find(std::begin(clean), std::end(clean), r.err), std::end(clean)) << r.err;
        sort_failures += r.err == sort_failed;
    }
    EXPECT_GT(sort_failures, 0);
#endif
}

} // namespace

namespace {

// Lines that only the textbook mode (or lottery and stride, for the tickets, and cfs and eevdf, for
// the nice values) judges: the line's number and what is wrong, status 1, nothing on standard
// output. The same lines in the classic run, which reads the arrival and ignores what follows the
// priority, are no error.
TEST(Schedsim, TextbookModeInputErrors) {
    struct bad_case {
        std::vector<std::string> args;
        std::string line, message;
        bool classic_ok; // the line runs under -p pri
    };
    const bad_case cases[] = {
        {{"-a"}, "n -1 A 10 1", "the arrival time must not be negative", true},
        {{"-a", "-p", "stcf"},
         "n 0 A 10 1 5",
         "want two numbers after the priority (FREQ TIME) "
         "or none",
         true},
        {{"-a"}, "n 0 A 10 1 -5 3", "the I/O numbers (FREQ TIME) must not be negative", true},
        {{"-a", "-p", "mlfq"},
         "n 0 A 10 1 5 -3",
         "the I/O numbers (FREQ TIME) must not be "
         "negative",
         true},
        {{"-p", "lottery"},
         "n 0 A 10 0",
         "-p lottery needs 1 or more tickets (the priority)",
         true},
        {{"-a", "-p", "stride"},
         "n 0 A 10 -1",
         "-p stride needs 1 or more tickets (the priority)",
         true},
        {{"-p", "cfs"}, "n 0 A 10 20", "the nice value 20 (the priority) is outside -20..19", true},
        {{"-a", "-p", "eevdf"},
         "n 0 A 10 -21 2 2",
         "the nice value -21 (the priority) is outside -20..19",
         true},
        // The textbook mode refuses a negative arrival also where it does not honour arrivals.
        {{"-p", "stcf"}, "n -5 A 10 1", "the arrival time must not be negative", true},
        // Its figures key on names: a name twice is refused; the classic run runs both.
        {{"-a"},
         "n 0 ok 10 1",
         "the name is on line 2 too: each task needs a name of its own",
         true},
        // FREQ and TIME are two numbers that fit an int, or nothing.
        {{"-a"},
         "n 0 A 10 1 99999999999 5",
         "want two numbers after the priority (FREQ TIME) or none",
         true},
        {{"-a"}, "n 0 A 10 1 x 5", "want two numbers after the priority (FREQ TIME) or none", true},
        {{"-p", "stcf"}, "n 0 A -1 1", "the length must not be negative", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        std::string input = "# tasks\nn 0 ok 10 1\n" + c.line + "\nn 0 B 1 1\n";
        run_result r = schedsim_with(c.args, input);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "schedsim: line 3: " + c.message + "\n");
        if (c.classic_ok) {
            run_result classic = schedsim_with({"-p", "pri"}, input);
            EXPECT_TRUE(classic.exited && classic.exit_code == 0) << describe(classic);
            EXPECT_NE(classic.out, "");
        }
    }
    // Without -a the I/O numbers are not looked at, under the new policies too.
    run_result r = schedsim_with({"-p", "stcf"}, "n 5 A 10 1 -1 -1\n");
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
}

// A trace that cannot be written is an error, also when some of it got out: the message names
// standard output, status 1; what reached the file stays.
TEST(Schedsim, OutputThatCannotBeWrittenIsAnError) {
    temp_dir dir;
    std::string list;
    for (int i = 0; i < 20000; ++i)
        list += "n 0 T" + std::to_string(i) + " 10 " + std::to_string(i) + "\n";
    write_file(dir.file("tasks.txt"), list);
    const std::vector<std::string> runs[] = {{bin_path("schedsim"), dir.file("tasks.txt")},
                                             {bin_path("taskgen")}};
    for (const auto &argv : runs) {
        SCOPED_TRACE(argv[0]);
        run_result r = run_with_full_stdout(argv);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        std::string program = argv[0].substr(argv[0].rfind('/') + 1);
        EXPECT_EQ(r.err, program + ": stdout: No space left on device\n");
    }
    // A file size limit (64 blocks: 32 KiB in dash's 512-byte blocks, 64 KiB in bash's) cuts
    // the trace off: what was written stays, the run fails.
    run_result cut = run_program({"/bin/sh", "-c",
                                  "trap '' XFSZ; ulimit -f 64; exec " + bin_path("schedsim") + " " +
                                      dir.file("tasks.txt") + " > " + dir.file("trace.txt")});
    EXPECT_TRUE(cut.exited && cut.exit_code == 1) << describe(cut);
    EXPECT_EQ(cut.err, "schedsim: stdout: File too large\n");
    std::string written = read_file(dir.file("trace.txt"));
    EXPECT_TRUE(written.size() == 32u * 1024 || written.size() == 64u * 1024) << written.size();
    EXPECT_EQ(written.substr(0, 9), "0\tT0: 10\n");
}

// At a terminal with nothing piped in, schedsim says where it is reading from, once; with a pipe
// or a file it says nothing (the other tests).
TEST(Schedsim, ReadingFromATerminalSaysSo) {
    pty_child child;
    ASSERT_TRUE(pty_start(child, {bin_path("schedsim")}));
    std::string hint = "reading the task list from the terminal; end it with Ctrl-D";
    std::string seen = pty_read(child, 10, hint);
    EXPECT_NE(seen.find(hint), std::string::npos) << seen;
    ASSERT_TRUE(pty_send(child, "n 0 A 5 1\n\x04"));
    run_result r = pty_finish(child, 10);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_NE(r.out.find("0\tA: 5"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(hint), std::string::npos) << "said twice: " << r.out;
}

} // namespace
