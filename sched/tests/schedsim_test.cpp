// Runs schedsim (and test builds of it with the other policies) on task lists, comparing bytes.
#include "test_support.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace demo_test;

// Pins the text schedsim prints for given task lists, down to tabs, blank lines and truncated
// averages. Each test passes a list through schedsim(), which picks the program to run, and
// successful runs mostly go to expect_output(), which also demands exit code 0 and an empty error
// stream. Tests of rejected input check for exit code 1 and a fragment of the error message
// instead. The two lists below are shared and constant, so the tests can run in any order.
const std::string jobs = "n 0 job1 100 1\nn 0 job2 50 2\nn 0 job3 200 3\n";
// After the n come arrival, name, length and priority. The smallest priority number runs first, so
// P2 and P3 precede P1 here although P1 is listed first; jobs is already in priority order.
const std::string procs = "n 0 P1 240 3\nn 0 P2 30 1\nn 0 P3 30 2\n";

// An empty variant selects the regular program, which the expected outputs show running round
// robin with a quantum of 80; any other value names a test build.
run_result schedsim(const std::string &input, const std::string &variant = "") {
    std::string path = variant.empty() ? bin_path("schedsim") : test_bin_path(variant);
    return run_program({path}, input);
}

void expect_output(const run_result &r, const std::string &out) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
}

// Averages are cut to whole numbers: the jobs finish at 230, 130 and 350, and 710 / 3 gives 236.
// Waiting is finish time less length, so 130 + 80 + 150 = 360 gives 120.
TEST(Schedsim, RoundRobinWorkedExamples) {
    expect_output(schedsim(jobs), "0\tjob1: 80\n80\tjob2: 50\n130\tjob3: 80\n210\tjob1: 20\n"
                                  "230\tjob3: 80\n310\tjob3: 40\n350\tend:\n\n"
                                  "average waiting time = 120\naverage turn around time = 236\n");
    expect_output(schedsim(procs), "0\tP2: 30\n30\tP3: 30\n60\tP1: 80\n140\tP1: 80\n220\tP1: 80\n"
                                   "300\tend:\n\naverage waiting time = 30\n"
                                   "average turn around time = 130\n");
}

TEST(Schedsim, BundledExampleIsTheFirstWorkedExample) {
    EXPECT_EQ(schedsim(read_file(source_path("examples/tasks.txt"))).out, schedsim(jobs).out);
}

// The input is held by pointer, so it must outlive the case; jobs and procs do, being at namespace
// scope.
struct policy_case {
    const char *variant;
    const std::string *input;
    const char *out;
};

// The q part of a variant is its quantum, and q0 means tasks run uncut. With fifo-q80 just job2
// finishes, so its wait of 80 and turnaround of 130 are still divided by 3 tasks, giving 26 and
// 43.
TEST(Schedsim, EveryPolicyWithAndWithoutQuantum) {
    const policy_case cases[] = {
        {"schedsim-rr-q80", &jobs,
         "0\tjob1: 80\n80\tjob2: 50\n130\tjob3: 80\n210\tjob1: 20\n230\tjob3: 80\n310\tjob3: 40\n"
         "350\tend:\n\naverage waiting time = 120\naverage turn around time = 236\n"},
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

// Ties follow neither input order nor its reverse: X, Y, Z run as X, Z, Y. A change of sorting
// algorithm, even to a stable one, can therefore break these expectations.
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

// In the first case A alone adds 200 to the turnaround sum, and dividing by two tasks gives 100.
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
    // Without this check, a program that printed nothing for any input would pass the comparisons
    // below.
    ASSERT_NE(want, "");
    // A task line must have a lowercase n as its very first character; lines starting with N, a
    // blank or x are skipped. C has the smaller priority number, so it runs first in each
    // variation.
    const std::string same[] = {
        "n5 B 30 2\nn 9 C 20 1\n", // no blank, arrival ignored
        "# comment\n\nN 0 X 1 1\n n 0 Y 1 1\nx\nn 0 B 30 2\nn\t0\tC 20 1 extra words\n",
        "n 0 B 30 2\r\nn 0 C 20 1", // no final newline
    };
    for (const auto &input : same)
        EXPECT_EQ(schedsim(input).out, want) << input;

    // The whole line is 1008 characters plus the newline, so it still fits in one piece.
    std::string long_name(1000, 'a');
    expect_output(schedsim("n 0 " + long_name + " 5 1\n"),
                  "0\t" + long_name +
                      ": 5\n5\tend:\n\naverage waiting time = 0\n"
                      "average turn around time = 5\n");
    // A line longer than 1023 characters is read in pieces, each judged on its own.
    std::string comment = "#" + std::string(1022, 'x') + "n 0 hidden 7 1\n";
    // The # and 1022 x's fill the first piece exactly, so the next one begins with n and is taken
    // as a task.
    expect_output(schedsim(comment), "0\thidden: 7\n7\tend:\n\naverage waiting time = 0\n"
                                     "average turn around time = 7\n");
}

// With no tasks even the end line and the averages are left out, and the exit code is still 0.
TEST(Schedsim, NoTasksPrintNothing) {
    expect_output(schedsim(""), "");
    expect_output(schedsim("# only a comment\n\nx 0 A 1 1\n"), "");
}

TEST(Schedsim, FaultyTaskLinesAreReportedWithTheirLineNumber) {
    // The cases cover missing fields, non-numeric fields, values just outside the int range and a
    // negative length. Arrival has no effect on the schedule, yet it must still be a number that
    // fits.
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
        // The comment line counts, which makes the faulty line number 3. The valid tasks around it
        // must not produce any output.
        run_result r = schedsim("# tasks\nn 0 ok 10 1\n" + std::string(line) + "n 0 B 1 1\n");
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    }
}

TEST(Schedsim, ClockOverflowIsAnErrorNotWrapAround) {
    // A ends at 2000000000, which fits an int, but B would end at 4000000000, above 2147483647.
    run_result r = schedsim("n 0 A 2000000000 1\nn 0 B 2000000000 1\n", "schedsim-fifo-q0");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_NE(r.err.find("overflow"), std::string::npos) << r.err;
    // A wrapped clock would show up as a negative number. Output as such is allowed here, unlike
    // for faulty task lines.
    EXPECT_EQ(r.out.find("-"), std::string::npos) << r.out;
}

// The sums of the waiting and turnaround times pass 2^31 long before the clock does.
TEST(Schedsim, LongListsAverageWithoutOverflow) {
    // The waits sum to 80 * 50000 * 49999 / 2 = 99998000000, while the clock ends at just 4000000.
    const int n = 50000;
    std::vector<int> priorities(n);
    for (int i = 0; i < n; ++i)
        priorities[static_cast<size_t>(i)] = i;
    // Priorities stay distinct, so tie order plays no part, and equal lengths make the checked
    // figures independent of the shuffled order.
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
    // A shorter output would make the subtraction below wrap around and substr throw.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // One line per slice, then the end line, a blank line and the two averages.
    EXPECT_EQ(split_lines(r.out).size(), static_cast<size_t>(n + 4));
}

} // namespace
