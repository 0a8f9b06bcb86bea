// Runs schedview on schedsim's output as a student would and compares what it prints.
#include "test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <set>
#include <cstring>
#include <algorithm>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace demo_test;

const std::string jobs = "0\tjob1: 80\n80\tjob2: 50\n130\tjob3: 80\n210\tjob1: 20\n"
                         "230\tjob3: 80\n310\tjob3: 40\n350\tend:\n\n"
                         "average waiting time = 120\naverage turn around time = 236\n";
const std::string procs =
    "0\tP2: 30\n30\tP3: 30\n60\tP1: 80\n140\tP1: 80\n220\tP1: 80\n"
    "300\tend:\n\naverage waiting time = 30\naverage turn around time = 130\n";

run_result schedview(const std::string &input, const std::vector<std::string> &args = {},
                     const std::string &columns = "80") {
    std::vector<std::string> argv = {bin_path("schedview")};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options opts;
    if (columns.empty())
        opts.unset_env = {"COLUMNS"};
    else
        opts.env = {"COLUMNS=" + columns};
    return run_program(argv, input, opts);
}

void expect_output(const run_result &r, const std::string &out) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
}

// schedsim's end line at clock and a report of averages 0, which schedview only repeats.
std::string ending(int64_t clock) {
    return std::to_string(clock) + "\tend:\n\naverage waiting time = 0\n"
                                   "average turn around time = 0\n";
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// At these widths one column is 10 clock units: job1 ran 0-80 (columns 0-7) and 210-230
// (21-22), job2 80-130 (8-12), job3 130-210 (13-20) and 230-350 (23-34).
TEST(Schedview, WorkedExamplesAtAFixedWidth) {
    expect_output(schedview(jobs, {}, "42"),
                  "job1 ########             ##\n"
                  "job2         #####\n"
                  "job3              ########  ############\n"
                  "     +----+----+----+----+----+----+----+\n"
                  "     0    50   100  150  200  250     350\n"
                  "\n"
                  "task     response  turnaround  waiting  slices\n"
                  "job1            0         230      130       2\n"
                  "job2           80         130       80       1\n"
                  "job3          130         350      150       3\n"
                  "average     70.00      236.67   120.00    2.00\n"
                  "\n"
                  "schedsim's report: end 350, average waiting time 120, "
                  "average turn around time 236\n");
    expect_output(schedview(procs, {}, "35"),
                  "P2 ###\n"
                  "P3    ###\n"
                  "P1       ########################\n"
                  "   +----+----+----+----+----+----+\n"
                  "   0    50   100  150  200     300\n"
                  "\n"
                  "task     response  turnaround  waiting  slices\n"
                  "P2              0          30        0       1\n"
                  "P3             30          60       30       1\n"
                  "P1             60         300       60       3\n"
                  "average     30.00      130.00    30.00    1.67\n"
                  "\n"
                  "schedsim's report: end 300, average waiting time 30, "
                  "average turn around time 130\n");
}

TEST(Schedview, ReadsWhatSchedsimReallyPrints) {
    run_result sim =
        run_program({bin_path("schedsim")}, read_file(source_path("examples/tasks.txt")));
    ASSERT_TRUE(sim.exited && sim.exit_code == 0) << describe(sim);
    ASSERT_NE(sim.out, "");
    run_result real = schedview(sim.out), worked = schedview(jobs);
    EXPECT_TRUE(real.exited && real.exit_code == 0) << describe(real) << real.err;
    EXPECT_TRUE(worked.exited && worked.exit_code == 0) << describe(worked) << worked.err;
    EXPECT_NE(real.out.find("job3          130         350      150       3\n"), std::string::npos)
        << real.out;
    EXPECT_EQ(real.out, worked.out);
}

TEST(Schedview, ShortSlicesStillShow) {
    // At width 20 a column is about 62 units: B's slice of 1 and Z's slice of 0 get one each.
    run_result r = schedview("0\tA: 1000\n1000\tB: 1\n1001\tZ: 0\n1001\tend:\n\n"
                             "average waiting time = 667\naverage turn around time = 1000\n",
                             {}, "20");
    auto lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "A " + std::string(16, '#'));
    EXPECT_EQ(lines[1], "B " + std::string(15, ' ') + "#");
    EXPECT_EQ(lines[2], "Z " + std::string(15, ' ') + "#");
    EXPECT_NE(r.out.find("Z            1001        1001     1001       1\n"), std::string::npos)
        << r.out;
}

TEST(Schedview, UnicodeDrawsTheSameBarsWithBlocks) {
    std::string ascii = schedview(jobs).out, blocks = schedview(jobs, {"--unicode"}).out;
    std::string replaced;
    for (char c : ascii) {
        if (c == '#')
            replaced += "\u2588";
        else
            replaced += c;
    }
    // The axis is drawn with line characters too; compare the rows and the table.
    auto want = split_lines(replaced), got = split_lines(blocks);
    ASSERT_EQ(want.size(), got.size()) << blocks;
    for (size_t i = 0; i < want.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(got[i], want[i]);
        }
    }
    EXPECT_EQ(count(got[3], "\u252c"), count(want[3], "+"));
    // Names are never redrawn, whatever characters they hold.
    std::string named = schedview("0\t#-+: 10\n10\tend:\n\naverage waiting time = 0\n"
                                  "average turn around time = 10\n",
                                  {"--unicode"}, "20")
                            .out;
    EXPECT_EQ(named.rfind("#-+ \u2588\u2588", 0), 0u) << named;
}

// The timeline's widest line is its axis, which fills the width but its last column.
TEST(Schedview, WidthComesFromColumnsElseTheTerminalElse80) {
    struct {
        const char *columns;
        size_t axis_length;
    } cases[] = {{"60", 59}, {"", 79}, {"wide", 79}, {"0", 79}, {"100000", 999}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.columns);
        auto lines = split_lines(schedview(jobs, {}, c.columns).out);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[3].size(), c.axis_length);
        EXPECT_EQ(lines[3].back(), '+');
        EXPECT_EQ(lines[4].substr(lines[4].size() - 4), " 350");
    }
}

TEST(Schedview, WidthOfTheTerminalOnStandardOutput) {
    temp_dir dir;
    write_file(dir.file("trace"), jobs);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 50;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0) << "forkpty: " << strerror(errno);
    if (pid == 0) {
        int fd = open(dir.file("trace").c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, 0) < 0 || unsetenv("COLUMNS") != 0)
            _exit(127);
        execl(bin_path("schedview").c_str(), "schedview", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0)
            break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break; // EIO once the child has closed the terminal
        out.append(buf, static_cast<size_t>(n));
    }
    close(master);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    auto lines = split_lines(out);
    ASSERT_GE(lines.size(), 4u) << out;
    EXPECT_EQ(lines[3], "     +-----+-----+-----+------+-----+-----+-----+\r");
}

// Checks well-formedness with xmllint when the machine has it.
void expect_well_formed_svg(const std::string &path) {
    run_result r =
        run_program({"/bin/sh", "-c",
                     "command -v xmllint >/dev/null || exit 77; xmllint --noout \"$0\"", path});
    if (r.exited && r.exit_code == 77)
        GTEST_SKIP() << "xmllint is not installed: SVG well-formedness not checked";
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
}

TEST(Schedview, SvgHasOneBarPerSlice) {
    temp_dir dir;
    struct {
        const std::string *trace;
        size_t slices;
        const char *names[3];
    } cases[] = {{&jobs, 6, {">job1<", ">job2<", ">job3<"}}, {&procs, 5, {">P1<", ">P2<", ">P3<"}}};
    for (const auto &c : cases) {
        std::string path = dir.file("run.svg");
        run_result r = schedview(*c.trace, {"--svg", path});
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        EXPECT_EQ(r.out, schedview(*c.trace).out); // the terminal output is unchanged
        std::string svg = read_file(path);
        EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
        EXPECT_EQ(count(svg, "<rect "), c.slices);
        for (const char *name : c.names)
            EXPECT_EQ(count(svg, name), 1u) << name;
        expect_well_formed_svg(path);
    }
}

// The SVG's time axis starts at 0 and ends with the end time's label, also when the last
// regular tick would fall too close to it (at 1000 of 1010, say) and is left out.
TEST(Schedview, SvgAxisEndsWithTheEndTime) {
    temp_dir dir;
    for (int end : {1010, 350, 1000, 99, 123457}) {
        SCOPED_TRACE(end);
        std::string path = dir.file("axis.svg");
        std::string e = std::to_string(end);
        run_result r = schedview("0\tA: " + e + "\n" + e + "\tend:\n\naverage waiting time = 0\n" +
                                     "average turn around time = " + e + "\n",
                                 {"--svg", path});
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        std::string svg = read_file(path);
        const std::string label = "text-anchor=\"middle\">";
        size_t first = svg.find(label), last = svg.rfind(label);
        ASSERT_NE(first, std::string::npos) << svg;
        EXPECT_EQ(svg.substr(first + label.size(), 9), "0</text>\n") << svg;
        EXPECT_EQ(svg.substr(last + label.size(), e.size() + 8), e + "</text>\n") << svg;
    }
}

TEST(Schedview, SvgEscapesTaskNames) {
    temp_dir dir;
    std::string path = dir.file("names.svg");
    run_result r = schedview("0\ta<b&c\"d'e>: 5\n5\tbad\xff\x01utf8: 5\n10\tend:\n\n"
                             "average waiting time = 2\naverage turn around time = 7\n",
                             {"--svg", path});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    std::string svg = read_file(path);
    EXPECT_EQ(count(svg, "a&lt;b&amp;c&quot;d&apos;e&gt;"), 2u) << svg; // label and bar title
    EXPECT_EQ(count(svg, "bad\uFFFD\uFFFDutf8"), 2u) << svg;
    expect_well_formed_svg(path);
}

TEST(Schedview, NamesMayHoldColonsAndBeCalledEnd) {
    run_result r = schedview("0\tend: 5\n5\tx:y:: 3\n8\tend: 2\n10\tend:\n\n"
                             "average waiting time = 1\naverage turn around time = 7\n");
    EXPECT_NE(r.out.find("end             0          10        3       2\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("x:y:            5           8        5       1\n"), std::string::npos)
        << r.out;
}

TEST(Schedview, EmptyInputPrintsNothingAndNoSlicesSaysSo) {
    expect_output(schedview(""), "");
    // Round robin never runs tasks of length 0: schedsim then prints only its report.
    expect_output(schedview("0\tend:\n\naverage waiting time = 0\naverage turn around time = 0\n"),
                  "no task ran a slice\n\nschedsim's report: end 0, average waiting time 0, "
                  "average turn around time 0\n");
}

TEST(Schedview, BadInputNamesTheLine) {
    const std::string report = "\naverage waiting time = 1\naverage turn around time = 2\n";
    struct {
        std::string input;
        const char *message;
    } cases[] = {
        {"hello\n", "line 1:"},
        {"0\tA: 5\n5 B: 5\n", "line 2:"},           // blank instead of a tab
        {"0\tA: 5\n5\tB:5\n", "line 2:"},           // no blank before the length
        {"0\tA: 5\n5\tB 5\n", "line 2:"},           // no colon
        {"0\tA: 5\n5\tA B: 5\n", "line 2:"},        // a blank in the name
        {"0\tA: -5\n", "line 1:"},                  // schedsim never prints a negative length
        {"0\tA: 5x\n", "line 1:"},                  // something after the length
        {"0\tA: 5\r\n5\tend:\n", "line 1:"},        // a carriage return
        {"0\tA: 2147483648\n", "line 1:"},          // does not fit an int
        {"0\tA: 5\n3\tB: 5\n", "line 2:"},          // overlaps the previous slice
        {"2147483000\tA: 1000\n", "line 1:"},       // ends past the largest clock
        {"0\tA: 5\n4\tend:\n" + report, "line 2:"}, // ends before the last slice
        {"0\tA: 5\n5\tend:\nx\n", "line 3:"},
        {"0\tA: 5\n5\tend:\n\naverage wait = 1\n", "line 4:"},
        {"0\tA: 5\n5\tend:\n\naverage waiting time = 1\naverage turn around time = 2x\n",
         "line 5:"},
        {"0\tA: 5\n5\tend:\n" + report + "5\tB: 1\n", "line 6:"},
        {"0\tA: 5\n5\tA: 5\n", "after line 2, before schedsim's end line"},
        {"0\tA: 5\n5\tend:\n\n", "after line 3, before schedsim's averages"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        run_result r = schedview(c.input);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(Schedview, UsageAndSvgFileErrors) {
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--svg"},
                                                 {"--colour"},
                                                 {"-x", "trace"},
                                                 {"--svg", "a", "--svg", "b"}}) {
        run_result r = schedview(jobs, args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("usage: schedview", 0), 0u) << r.err;
    }
    expect_output(schedview(jobs, {"--help"}),
                  "usage: schedview [--unicode] [--svg FILE] [TRACE...]\n");
    run_result r = schedview(jobs, {"--svg", "/dev/null/x.svg"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_NE(r.err.find("/dev/null/x.svg"), std::string::npos) << r.err;
}

// Two tasks take turns in slices of 1 for the first half of the run; then A runs alone. The
// trace has 200,000 slices; the picture still shows exactly that, from a handful of bars.
TEST(Schedview, LongTracesMergeWhatFallsIntoOneColumn) {
    const int half = 100000;
    std::string trace;
    int clock = 0;
    for (int i = 0; i < half; ++i, ++clock)
        trace += std::to_string(clock) + (i % 2 == 0 ? "\tA: 1\n" : "\tB: 1\n");
    for (int i = 0; i < half / 2; ++i, clock += 2)
        trace += std::to_string(clock) + "\tA: 2\n";
    trace += std::to_string(clock) + "\tend:\n\naverage waiting time = 0\n"
                                     "average turn around time = 0\n";
    temp_dir dir;
    run_result r = schedview(trace, {"--svg", dir.file("long.svg")}, "44");
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    auto lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "A " + std::string(40, '#'));
    EXPECT_EQ(lines[1], "B " + std::string(20, '#')); // the first half of 40 columns
    EXPECT_NE(r.out.find("A               0      200000     50000    100000\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("B               1      100000     50000     50000\n"), std::string::npos)
        << r.out;
    size_t bars = count(read_file(dir.file("long.svg")), "<rect ");
    EXPECT_GE(bars, 2u);
    EXPECT_LE(bars, 100u);
}

// A trace file read as TRACE gives the same bytes, picture included, as on standard input.
TEST(Schedview, OneTraceFileReadsLikeStandardInput) {
    temp_dir dir;
    for (const std::string &trace : {jobs, procs, std::string()}) {
        SCOPED_TRACE(trace);
        for (const char *name : {"piped.svg", "named.svg"})
            unlink(dir.file(name).c_str());
        write_file(dir.file("trace"), trace);
        run_result piped = schedview(trace, {"--svg", dir.file("piped.svg")});
        run_result named = schedview("", {"--svg", dir.file("named.svg"), dir.file("trace")});
        expect_output(named, piped.out);
        EXPECT_EQ(piped.exit_code, 0);
        EXPECT_EQ(file_exists(dir.file("named.svg")), !trace.empty());
        if (!trace.empty()) {
            EXPECT_EQ(read_file(dir.file("named.svg")), read_file(dir.file("piped.svg")));
        }
    }
}

// What schedsim prints for a task list under a variant named "schedsim-POLICY-qQUANTUM": schedsim
// run with -p POLICY -q QUANTUM.
std::string trace_of(const std::string &variant, const std::string &tasks) {
    size_t dash = variant.find('-', 9), q = variant.rfind("-q");
    run_result r = run_program({bin_path("schedsim"), "-p", variant.substr(9, dash - 9), "-q",
                                variant.substr(q + 2)},
                               tasks);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << variant << ": " << describe(r) << r.err;
    EXPECT_NE(r.out, "") << variant;
    return r.out;
}

// The trace with its end line moved to end: schedview then draws it on that axis.
std::string with_end(const std::string &trace, int64_t end) {
    size_t at = trace.find("\tend:\n");
    size_t line = trace.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    return trace.substr(0, line) + std::to_string(end) + trace.substr(at);
}

std::string indented(const std::vector<std::string> &lines, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += "  " + lines[i] + "\n";
    return text;
}

std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    for (size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
        size_t end = line.find(' ', at);
        out.push_back(line.substr(at, end - at));
        at = line.find_first_not_of(' ', end);
    }
    return out;
}

// Two to four runs of one task list under different policies: the timelines on the axis of the
// longest run, each row as that run alone draws it on that axis; a row per run in the table
// with the figures of the run's own table and report; then each run's table.
TEST(Schedview, ComparesTwoToFourRuns) {
    std::string random_tasks;
    std::mt19937 random(7);
    for (int i = 0; i < 9; ++i)
        random_tasks += "n 0 T" + std::to_string(i) + " " + std::to_string(1 + random() % 300) +
                        " " + std::to_string(random() % 5) + "\n";
    const char *variants[] = {"schedsim-fifo-q80", "schedsim-rr-q80", "schedsim-sjf-q0",
                              "schedsim-pri-q0"};
    temp_dir dir;
    for (const std::string &tasks : {read_file(source_path("examples/tasks.txt")), random_tasks}) {
        std::vector<std::string> files, traces;
        for (const char *variant : variants) {
            traces.push_back(trace_of(variant, tasks));
            files.push_back(dir.file(std::string(variant) + ".txt"));
            write_file(files.back(), traces.back());
        }
        for (size_t n = 2; n <= 4; ++n) {
            SCOPED_TRACE(tasks + std::to_string(n) + " runs");
            std::vector<std::string> alone(n), table_rows(n);
            int64_t end = 0;
            for (size_t i = 0; i < n; ++i) {
                alone[i] = schedview(traces[i], {}, "78").out;
                size_t at = alone[i].find("schedsim's report: end ") + 23;
                end = std::max<int64_t>(end, std::stoll(alone[i].substr(at)));
            }
            std::string timeline, tables;
            for (size_t i = 0; i < n; ++i) {
                auto drawn = split_lines(schedview(with_end(traces[i], end), {}, "78").out);
                size_t rows = std::find(drawn.begin(), drawn.end(), "") - drawn.begin() - 2;
                timeline += files[i] + "\n" + indented(drawn, 0, rows);
                if (i == n - 1)
                    timeline += indented(drawn, rows, rows + 2);
                size_t from = alone[i].find("task "), to = alone[i].find("\nschedsim's report");
                tables += "\n" + files[i] + "\n" + alone[i].substr(from, to - from);
            }
            std::vector<std::string> args(files.begin(), files.begin() + static_cast<long>(n));
            run_result r = schedview("", args, "80");
            ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
            EXPECT_EQ(r.err, "");
            ASSERT_EQ(r.out.substr(0, timeline.size()), timeline) << r.out;
            ASSERT_GE(r.out.size(), tables.size());
            EXPECT_EQ(r.out.substr(r.out.size() - tables.size()), tables) << r.out;

            // The table between them: two heading lines, then one row per run.
            auto lines = split_lines(r.out.substr(
                timeline.size() + 1, r.out.size() - tables.size() - timeline.size() - 1));
            ASSERT_EQ(lines.size(), n + 2) << r.out;
            EXPECT_EQ(words(lines[1]),
                      (std::vector<std::string>{"run", "end", "response", "turnaround", "waiting",
                                                "slices", "waiting", "turnaround"}));
            for (size_t i = 0; i < n; ++i) {
                auto own = split_lines(alone[i]);
                auto average = words(*std::find_if(
                    own.begin(), own.end(), [](auto &l) { return l.rfind("average ", 0) == 0; }));
                const std::string &report = own.back(); // "schedsim's report: end E, ... W, ... T"
                std::vector<std::string> want = {files[i]};
                for (const char *key : {"end ", "waiting time ", "turn around time "}) {
                    size_t at = report.find(key) + strlen(key);
                    want.push_back(report.substr(at, report.find(',', at) - at));
                }
                want.insert(want.begin() + 2, average.begin() + 1, average.end());
                EXPECT_EQ(words(lines[2 + i]), want) << r.out;
            }
        }
    }
}

// Every fault names the file, and nothing is printed when any trace is at fault.
TEST(Schedview, CompareErrorsNameTheFile) {
    temp_dir dir;
    write_file(dir.file("good"), jobs);
    write_file(dir.file("bad"), "0\tA: 5\n5\tB 5\n");
    write_file(dir.file("short"), "0\tA: 5\n");
    std::string good = dir.file("good"), bad = dir.file("bad"), cut = dir.file("short");
    std::string missing = dir.file("missing");
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{good, bad},
         "schedview: " + bad +
             ": line 2: want \"<start><tab><task>: <length>\" or "
             "\"<end><tab>end:\", got \"5?B 5\"\n"},
        {{bad}, "schedview: " + bad + ": line 2: "},
        {{good, cut, good},
         "schedview: " + cut + ": the input ends after line 1, before schedsim's end line\n"},
        {{good, missing}, "schedview: " + missing + ": No such file or directory\n"},
        {{missing}, "schedview: " + missing + ": No such file or directory\n"},
        {{dir.path, good}, "schedview: " + dir.path + ": Is a directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        run_result r = schedview(jobs, c.args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
    }
}

// The SVG of several runs: each run's name above its rows, one axis to the longest run's end,
// a bar per slice, and each task in the same colour in every run.
TEST(Schedview, SvgStacksTheRuns) {
    temp_dir dir;
    std::string tasks = read_file(source_path("examples/tasks.txt"));
    std::string fifo = dir.file("fifo&80"), rr = dir.file("rr");
    write_file(fifo, trace_of("schedsim-fifo-q80", tasks)); // 3 slices, end 210
    write_file(rr, jobs);                                   // 6 slices, end 350
    run_result r = schedview("", {"--svg", dir.file("both.svg"), fifo, rr});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    std::string svg = read_file(dir.file("both.svg"));
    EXPECT_EQ(count(svg, "<rect "), 9u);
    EXPECT_EQ(count(svg, "font-weight=\"bold\">"), 2u);
    EXPECT_EQ(count(svg, ">" + dir.file("fifo&amp;80") + "</text>"), 1u) << svg;
    EXPECT_EQ(count(svg, ">" + rr + "</text>"), 1u) << svg;
    EXPECT_EQ(count(svg, ">job1</text>"), 2u);
    EXPECT_EQ(count(svg, "text-anchor=\"middle\">350</text>"), 1u) << svg;
    EXPECT_EQ(count(svg, "text-anchor=\"middle\">210</text>"), 0u) << svg;
    // fifo's job3 ran 130 to 210 of 350 on 800 pixels; the name column is 48 pixels.
    EXPECT_NE(svg.find("<rect x=\"345.14\" y=\"70\" width=\"182.86\""), std::string::npos) << svg;
    for (const char *job : {"job1", "job2", "job3"}) {
        std::set<std::string> fills;
        for (size_t at = svg.find("<rect "); at != std::string::npos;
             at = svg.find("<rect ", at + 1)) {
            size_t close = svg.find("</rect>", at);
            if (svg.find(std::string("<title>") + job + ":", at) < close) {
                size_t fill = svg.find("fill=\"", at) + 6;
                fills.insert(svg.substr(fill, 7));
            }
        }
        EXPECT_EQ(fills.size(), 1u) << job;
    }
    expect_well_formed_svg(dir.file("both.svg"));
}

// Round robin over 100 tasks for 1000 rounds: each task's slices lie 0.8 pixels apart, so each
// row of the SVG is one bar over the whole axis, and each timeline row one bar.
TEST(Schedview, ManySlicesDrawOneBarPerTaskAndPixel) {
    std::string trace;
    int64_t clock = 0;
    for (int round = 0; round < 1000; ++round)
        for (int task = 0; task < 100; ++task, clock += 80)
            trace += std::to_string(clock) + "\tT" + std::to_string(task) + ": 80\n";
    temp_dir dir;
    run_result r = schedview(trace + ending(clock), {"--svg", dir.file("many.svg")}, "40");
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    auto lines = split_lines(r.out);
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(lines[0], "T0  " + std::string(34, '#'));
    EXPECT_EQ(lines[99], "T99 " + std::string(34, '#'));
    std::string svg = read_file(dir.file("many.svg"));
    EXPECT_EQ(count(svg, "<rect "), 100u);
    EXPECT_EQ(count(svg, "width=\"800.00\""), 100u);
    EXPECT_NE(svg.find("<title>T99: 7920 to 8000000, 1000 slices</title>"), std::string::npos);
}

// The slices beyond those kept in memory go to a temporary file; when none can be made, the
// program says so.
TEST(Schedview, TemporaryFileFailsClearly) {
    std::string trace;
    for (int i = 0; i < 70000; ++i)
        trace += std::to_string(i) + "\tA: 1\n";
    run_options opts;
    opts.env = {"TMPDIR=/dev/null/x"};
    run_result r = run_program({bin_path("schedview")}, trace + ending(70000), opts);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "schedview: temporary file: Not a directory\n");
}

} // namespace
