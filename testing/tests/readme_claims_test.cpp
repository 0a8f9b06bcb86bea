// Checks the numbers that the README's scheduling sections state in prose, beside their sample
// sessions: each claim is quoted as the README words it (so that the test follows the text), and
// a command run as the student would run it, in a scratch folder with the examples, must print
// what the claim says.
#include "test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace demo_test;

struct claim {
    const char *quote;   // the README's words, which must be there
    const char *command; // run by /bin/sh in a scratch folder, the build's programs on PATH
    const char *prints;  // what it must print
};

// The end of each task of a classic trace on standard input, as "NAME END" lines in the order
// the tasks end.
#define ENDS                                                                                       \
    " | awk -F'\\t' '/: [0-9]+$/ { split($2, w, \": \"); end[w[1]] = $1 + w[2] }"                  \
    " END { for (t in end) print end[t], t }' | sort -n | awk '{ print $2, $1 }'"

const claim claims[] = {
    {"every run ends at 759, the sum of the\nlengths",
     "for p in fifo sjf pri rr; do schedsim -p $p -q 0 lab.txt | grep end:; done",
     "759\tend:\n759\tend:\n759\tend:\n759\tend:\n"},
    {"with 10, T2 ends at 345, T3 at 540, T1 at 693 and T4 at 759", "schedsim -q 10 lab.txt" ENDS,
     "T2 345\nT3 540\nT1 693\nT4 759\n"},
    {"with 80, T3 ends at 395,\nT2 at 480, T1 at 703 and T4 at 759", "schedsim -q 80 lab.txt" ENDS,
     "T3 395\nT2 480\nT1 703\nT4 759\n"},
    {"the four turnarounds add up to 2337 both times",
     "for q in 10 80; do schedsim -q $q lab.txt" ENDS " | awk '{ s += $2 } END { print s }'; done",
     "2337\n2337\n"},
    {"`schedsim -p sjf -q 0 examples/late.txt` runs C, then B, then A, to its end\nat 120",
     "schedsim -p sjf -q 0 examples/late.txt" ENDS, "C 10\nB 20\nA 120\n"},
    {"B and C wait 90 and 100 under sjf, 0 and 10 under stcf",
     "for p in sjf stcf; do schedsim -a -p $p examples/late.txt | schedview | "
     "awk '($1 == \"B\" || $1 == \"C\") && $5 ~ /^[0-9]+$/ { print $1, $5 }'; done",
     "B 90\nC 100\nB 0\nC 10\n"},
    {"Not one unit runs warm, and the 600 units of work take 300 units of time",
     "schedsim -a -p rr -q 10 --cpus 2 examples/three-warm.txt | grep -E 'end:|warm'",
     "300\tend:\ncpu 0: busy 300, warm 0\ncpu 1: busy 300, warm 0\n"},
    {"It is warm after 10\nunits and done at 105",
     "schedsim -a -p rr -q 10 --cpus 2 --per-cpu --peek 0 --explain examples/three-warm.txt | "
     "grep -E '^# 9: B is warm|^0\tB: [0-9]'",
     "0\tB: 105 cpu 1\n# 9: B is warm in cpu 1's cache\n"},
    {"and the run ends at 195",
     "schedsim -a -p rr -q 10 --cpus 2 --per-cpu "
     "examples/three-warm.txt | grep end:",
     "195\tend:\n"},
};

TEST(ReadmeClaims, TheNumbersInTheTextAreWhatTheProgramsPrint) {
    std::string readme = read_file(source_path("README.md"));
    // The README's text wraps lines: a claim is looked for with its line breaks as blanks too.
    std::string flat = readme;
    for (char &c : flat)
        c = c == '\n' ? ' ' : c;
    temp_dir dir;
    std::error_code ec;
    std::filesystem::copy(source_path("examples"), dir.file("examples"),
                          std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    run_options opts;
    opts.cwd = dir.path;
    opts.env = {"LC_ALL=C", "COLUMNS=80", std::string("PATH=") + DEMO_BIN_DIR + ":/usr/bin:/bin"};
    run_result lab = run_program(
        {"/bin/sh", "-c", "taskgen --count 4 --seed 7 --lengths 10-300 --priorities 1-5 > lab.txt"},
        "", opts);
    ASSERT_TRUE(lab.exited && lab.exit_code == 0) << describe(lab) << lab.err;
    for (const claim &c : claims) {
        SCOPED_TRACE(c.quote);
        std::string quote = c.quote;
        for (char &ch : quote)
            ch = ch == '\n' ? ' ' : ch;
        EXPECT_NE(flat.find(quote), std::string::npos) << "the README no longer says this";
        run_result r = run_program({"/bin/sh", "-c", c.command}, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        EXPECT_EQ(r.out, c.prints) << c.command;
    }
}

} // namespace
