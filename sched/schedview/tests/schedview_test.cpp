// Runs schedview on schedsim's output as a student would and compares what it prints.
#include "cli_checks.h"
#include "pty_driver.h"
#include "test_support.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <set>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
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

// schedview refused its input: status 1, nothing printed, and a message that begins with
// "schedview: " and message.
void expect_refused(const run_result &r, const std::string &message) {
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, 11 + message.size()), "schedview: " + message) << r.err;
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
                  "     # running  = part of the time\n"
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
                  "   # running  = part of the time\n"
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
    // At width 20 a column is about 62 units: B's slice of 1 and Z's slice of 0 get one each, as
    // '=': each task ran there for only a part of the column's time, as A did.
    run_result r = schedview("0\tA: 1000\n1000\tB: 1\n1001\tZ: 0\n1001\tend:\n\n"
                             "average waiting time = 667\naverage turn around time = 1000\n",
                             {}, "20");
    auto lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "A " + std::string(15, '#') + "=");
    EXPECT_EQ(lines[1], "B " + std::string(15, ' ') + "=");
    EXPECT_EQ(lines[2], "Z " + std::string(15, ' ') + "=");
    EXPECT_NE(r.out.find("Z            1001        1001     1001       1\n"), std::string::npos)
        << r.out;
}

TEST(Schedview, UnicodeDrawsTheSameBarsWithBlocks) {
    std::string ascii = schedview(jobs).out, blocks = schedview(jobs, {"--unicode"}).out;
    std::string replaced;
    for (char c : ascii) {
        if (c == '#')
            replaced += "\u2588";
        else if (c == '=')
            replaced += "\u2584";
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
        EXPECT_EQ(count(svg, "</title></rect>"), c.slices);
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
    // The row's label, the bar's title and the table's row.
    EXPECT_EQ(count(svg, "a&lt;b&amp;c&quot;d&apos;e&gt;"), 3u) << svg;
    EXPECT_EQ(count(svg, "bad\uFFFD\uFFFDutf8"), 3u) << svg;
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

// A usage error prints the usage line that --help begins with, and nothing else.
TEST(Schedview, UsageAndSvgFileErrors) {
    std::string help = schedview("", {"--help"}).out;
    const std::string usage = help.substr(0, help.find('\n') + 1);
    EXPECT_EQ(usage.rfind("usage: schedview ", 0), 0u) << help;
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--svg"},
                                                 {"--colour"},
                                                 {"-x", "trace"},
                                                 {"--svg", "a", "--svg", "b"},
                                                 {"--tasks"},
                                                 {"--tasks", "a", "--tasks", "b"},
                                                 {"--tasks", "-"},
                                                 {"-"},
                                                 {"--colour", "--help"}}) {
        run_result r = schedview(jobs, args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usage);
    }
    run_result r = schedview(jobs, {"--svg", "/dev/null/x.svg"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "schedview: /dev/null/x.svg: Not a directory\n");
}

// -h and --help print the usage and what each option does, read nothing and write no file.
TEST(Schedview, HelpDoesNothingElse) {
    temp_dir dir;
    std::string help;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--svg", "x.svg", "--help", "trace"}}) {
        run_options opts;
        opts.cwd = dir.path;
        std::vector<std::string> argv = {bin_path("schedview")};
        argv.insert(argv.end(), args.begin(), args.end());
        run_result r = run_program(argv, "not a trace\n", opts);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: schedview [--unicode] [--svg FILE] [--tasks FILE] "
                              "[TRACE...]\n",
                              0),
                  0u)
            << r.out;
        for (const char *option : {"--unicode", "--svg FILE", "--tasks FILE", "--help"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        if (help.empty())
            help = r.out;
        EXPECT_EQ(r.out, help);
    }
    EXPECT_FALSE(file_exists(dir.file("x.svg")));
}

// A standard output that cannot be written is reported like any failed write, with status 1.
TEST(Schedview, FullStandardOutputIsAnError) {
    temp_dir dir;
    write_file(dir.file("trace"), jobs);
    run_result r = run_with_full_stdout({bin_path("schedview"), dir.file("trace")});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "schedview: stdout: No space left on device\n");
}

// Two tasks take turns in slices of 1 for the first half of the run; then A runs alone. The
// trace has 200,000 slices; the picture still shows exactly that, from a handful of bars: in the
// first half each task ran for a part of every column's time ('='), in the second A ran all of it.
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
    EXPECT_EQ(lines[0], "A " + std::string(20, '=') + std::string(20, '#'));
    EXPECT_EQ(lines[1], "B " + std::string(20, '=')); // the first half of 40 columns
    EXPECT_NE(r.out.find("A               0      200000     50000    100000\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("B               1      100000     50000     50000\n"), std::string::npos)
        << r.out;
    size_t bars = count(read_file(dir.file("long.svg")), "</title></rect>");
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

// What schedsim prints for a task list with these options.
std::string trace_of(const std::vector<std::string> &options, const std::string &tasks) {
    std::vector<std::string> argv = {bin_path("schedsim")};
    argv.insert(argv.end(), options.begin(), options.end());
    run_result r = run_program(argv, tasks);
    std::string command;
    for (const std::string &word : argv)
        command += " " + word;
    EXPECT_TRUE(r.exited && r.exit_code == 0) << command << ": " << describe(r) << r.err;
    EXPECT_NE(r.out, "") << command;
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
    const std::vector<std::string> policies[] = {{"-p", "fifo", "-q", "80"},
                                                 {"-p", "rr", "-q", "80"},
                                                 {"-p", "sjf", "-q", "0"},
                                                 {"-p", "pri", "-q", "0"}};
    temp_dir dir;
    for (const std::string &tasks : {read_file(source_path("examples/tasks.txt")), random_tasks}) {
        std::vector<std::string> files, traces;
        for (const auto &policy : policies) {
            traces.push_back(trace_of(policy, tasks));
            files.push_back(dir.file(policy[1] + "-q" + policy[3] + ".txt"));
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
                // Under the rows: the axis, its values and the legend.
                size_t rows = std::find(drawn.begin(), drawn.end(), "") - drawn.begin() - 3;
                timeline += files[i] + "\n" + indented(drawn, 0, rows);
                if (i == n - 1)
                    timeline += indented(drawn, rows, rows + 3);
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
         bad + ": line 2: want \"<start><tab><task>: <length>\" or "
               "\"<end><tab>end:\", got \"5?B 5\"\n"},
        {{bad}, bad + ": line 2: "},
        {{good, cut, good}, cut + ": the input ends after line 1, before schedsim's end line\n"},
        {{good, missing}, missing + ": No such file or directory\n"},
        {{missing}, missing + ": No such file or directory\n"},
        {{dir.path, good}, dir.path + ": Is a directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        expect_refused(schedview(jobs, c.args), c.message);
    }
}

// The SVG of several runs: each run's name above its rows, each run's axis to the longest run's
// end, a bar per slice, and each task in the same colour in every run.
TEST(Schedview, SvgStacksTheRuns) {
    temp_dir dir;
    std::string tasks = read_file(source_path("examples/tasks.txt"));
    std::string fifo = dir.file("fifo&80"), rr = dir.file("rr");
    write_file(fifo, trace_of({"-p", "fifo", "-q", "80"}, tasks)); // 3 slices, end 210
    write_file(rr, jobs);                                          // 6 slices, end 350
    run_result r = schedview("", {"--svg", dir.file("both.svg"), fifo, rr});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    std::string svg = read_file(dir.file("both.svg"));
    EXPECT_EQ(count(svg, "</title></rect>"), 9u);
    EXPECT_EQ(count(svg, "font-weight=\"bold\">"), 2u);
    EXPECT_EQ(count(svg, ">" + dir.file("fifo&amp;80") + "</text>"), 1u) << svg;
    EXPECT_EQ(count(svg, ">" + rr + "</text>"), 1u) << svg;
    EXPECT_EQ(count(svg, ">job1</text>"), 2u);
    EXPECT_EQ(count(svg, "text-anchor=\"middle\">350</text>"), 2u) << svg; // an axis per run
    EXPECT_EQ(count(svg, "text-anchor=\"middle\">210</text>"), 0u) << svg;
    // fifo's job3 ran 130 to 210 of 350 on 800 pixels; the name column is 48 pixels.
    EXPECT_NE(svg.find("<rect x=\"345.14\" y=\"70\" width=\"182.86\""), std::string::npos) << svg;
    for (const char *job : {"job1", "job2", "job3"}) {
        std::set<std::string> fills;
        for (size_t at = svg.find("<rect "); at != std::string::npos;
             at = svg.find("<rect ", at + 1)) {
            size_t close = svg.find("</rect>", at);
            if (svg.find("/>", at) > svg.find('>', at) &&
                svg.find(std::string("<title>") + job + ":", at) < close) {
                size_t fill = svg.find("fill=\"", at) + 6;
                fills.insert(svg.substr(fill, 7));
            }
        }
        EXPECT_EQ(fills.size(), 1u) << job;
    }
    expect_well_formed_svg(dir.file("both.svg"));
}

// Round robin over 100 tasks for 1000 rounds: each task's slices lie 0.8 pixels apart, so each
// row of the SVG is one bar over the whole axis, and each timeline row one bar, of '=': each task
// ran a hundredth of every column's time.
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
    EXPECT_EQ(lines[0], "T0  " + std::string(34, '='));
    EXPECT_EQ(lines[99], "T99 " + std::string(34, '='));
    std::string svg = read_file(dir.file("many.svg"));
    EXPECT_EQ(count(svg, "</title></rect>"), 100u);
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

// A trace of the textbook mode: A runs, leaves for I/O, B waits from its arrival, the processor
// idles, C arrives. At width 69 a column is one clock unit.
const std::string textbook = "0\tA: arrives\n0\tA: 20\n10\tB: arrives\n20\tA: io 10\n20\tB: 10\n"
                             "30\tA: 10\n40\tidle for 10\n50\tC: arrives\n50\tC: 10\n60\tend:\n\n"
                             "average waiting time = 3\naverage turn around time = 23\n";

TEST(Schedview, TextbookTraceShowsArrivalsWaitingIoAndIdle) {
    const std::string rows = "A      ####################~~~~~~~~~~##########\n"
                             "B                |.........##########\n"
                             "C                                                        ##########\n"
                             "(idle)                                         ----------\n";
    expect_output(schedview(textbook, {}, "69"),
                  rows +
                      "       +----+----+----+----+----+----+----+----+----+----+----+----+\n"
                      "       0    5    10   15   20   25   30   35   40   45   50   55  60\n"
                      "       # running  = part of the time  . waiting  ~ I/O  | arrival  - idle\n"
                      "\n"
                      "task     arrival  response  turnaround  waiting    io  slices\n"
                      "A              0         0          40        0    10       2\n"
                      "B             10        10          20       10     0       1\n"
                      "C             50         0          10        0     0       1\n"
                      "average               3.33       23.33     3.33  3.33    1.33\n"
                      "\n"
                      "schedsim's report: end 60, average waiting time 3, "
                      "average turn around time 23\n");
    // With --unicode the same rows in block, shade and line characters.
    std::string want;
    for (char c : rows)
        want += c == '#' ? "\u2588" : c == '~' ? "\u2591" : c == '-' ? "\u2500" : std::string(1, c);
    run_result r = schedview(textbook, {"--unicode"}, "69");
    EXPECT_EQ(r.out.substr(0, want.size()), want) << r.out;
    EXPECT_NE(
        r.out.find("\u2588 running  \u2584 part of the time  . waiting  \u2591 I/O  | arrival  "
                   "\u2500 idle\n"),
        std::string::npos)
        << r.out;
}

// A task that arrived and never ran has not finished: the trace itself tells it.
TEST(Schedview, TextbookTaskThatNeverRan) {
    run_result r = schedview("0\tA: arrives\n0\tA: 10\n5\tB: arrives\n10\tend:\n\n"
                             "average waiting time = 0\naverage turn around time = 5\n",
                             {}, "35");
    expect_output(r, "A ####################\n"
                     "B           |.........  never ran\n"
                     "  +---+---+---+---+---+\n"
                     "  0   2   4   6   8  10\n"
                     "  # running  = part of the time  . waiting  ~ I/O  | arrival  - idle\n"
                     "\n"
                     "task     arrival  response  turnaround  waiting    io  slices  left\n"
                     "A              0         0          10        0     0       1     0\n"
                     "B              5         -           -        -     0       0     ?\n"
                     "average               0.00       10.00     0.00  0.00    1.00\n"
                     "1 of 2 tasks did not finish: it is left out of the averages\n"
                     "\n"
                     "schedsim's report: end 10, average waiting time 0, "
                     "average turn around time 5\n");
}

// One task's row of a textbook table: name, arrival, response, turnaround, waiting, io, slices.
using table_row = std::vector<std::string>;

// A run of the textbook mode made at random, as schedsim -a would print it (arrivals inside a
// slice after it, I/O of 0 and more, idle stretches, tasks of length 0), and the table that its
// rules give: every figure from the task's arrival; the slices are the task's slice lines.
struct textbook_run {
    std::string trace; // each slice as one line
    std::string split; // the same run with slices cut into several back to back
    std::vector<table_row> rows, split_rows;
};

textbook_run random_textbook_run(std::mt19937 &random) {
    struct task {
        std::string name;
        int64_t arrival, left, first = -1, end = -1, ran = 0, io = 0, lines = 0, pieces = 0;
        int64_t io_until = -1;
        bool arrived = false;
    };
    size_t n = 1 + random() % 6;
    std::vector<task> tasks(n);
    for (size_t i = 0; i < n; ++i) {
        tasks[i].name = "T" + std::to_string(i);
        tasks[i].arrival = random() % 100;
        tasks[i].left = random() % 8 == 0 ? 0 : 1 + random() % 40;
    }
    std::vector<size_t> by_arrival(n);
    for (size_t i = 0; i < n; ++i)
        by_arrival[i] = i;
    std::stable_sort(by_arrival.begin(), by_arrival.end(),
                     [&](size_t a, size_t b) { return tasks[a].arrival < tasks[b].arrival; });
    textbook_run run;
    auto both = [&](const std::string &line) {
        run.trace += line;
        run.split += line;
    };
    std::vector<size_t> ready;
    int64_t clock = 0;
    size_t done = 0;
    for (;;) {
        for (size_t i : by_arrival) {
            task &t = tasks[i];
            if (!t.arrived && t.arrival <= clock) {
                both(std::to_string(t.arrival) + "\t" + t.name + ": arrives\n");
                t.arrived = true;
                ready.push_back(i);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (tasks[i].io_until >= 0 && tasks[i].io_until <= clock) {
                tasks[i].io_until = -1;
                ready.push_back(i);
            }
        }
        if (done == n)
            break;
        if (ready.empty()) { // idle until the next arrival or end of I/O
            int64_t next = INT64_MAX;
            for (const task &t : tasks) {
                if (!t.arrived)
                    next = std::min(next, t.arrival);
                if (t.io_until >= 0)
                    next = std::min(next, t.io_until);
            }
            both(std::to_string(clock) + "\tidle for " + std::to_string(next - clock) + "\n");
            clock = next;
            continue;
        }
        size_t k = random() % ready.size(), i = ready[k];
        ready.erase(ready.begin() + static_cast<long>(k));
        task &t = tasks[i];
        int64_t length = t.left == 0 ? 0 : 1 + static_cast<int64_t>(random() % t.left);
        run.trace += std::to_string(clock) + "\t" + t.name + ": " + std::to_string(length) + "\n";
        int64_t at = clock, rest = length;
        do { // pieces of the slice, back to back
            int64_t piece = rest > 1 && random() % 2 ? 1 + random() % (rest - 1) : rest;
            run.split += std::to_string(at) + "\t" + t.name + ": " + std::to_string(piece) + "\n";
            at += piece;
            rest -= piece;
            ++t.pieces;
        } while (rest > 0);
        if (t.first < 0)
            t.first = clock;
        ++t.lines;
        clock += length;
        t.left -= length;
        t.ran += length;
        if (t.left == 0) {
            t.end = clock;
            ++done;
        } else if (random() % 3 == 0) {
            int64_t io = random() % 20;
            both(std::to_string(clock) + "\t" + t.name + ": io " + std::to_string(io) + "\n");
            t.io += io;
            t.io_until = clock + io;
        } else {
            ready.push_back(i);
        }
    }
    int64_t waiting = 0, turnaround = 0;
    for (size_t i : by_arrival) { // the table lists the tasks in order of first appearance
        const task &t = tasks[i];
        int64_t turn = t.end - t.arrival, wait = turn - t.ran - t.io;
        table_row row = {t.name,
                         std::to_string(t.arrival),
                         std::to_string(t.first - t.arrival),
                         std::to_string(turn),
                         std::to_string(wait),
                         std::to_string(t.io),
                         std::to_string(t.lines)};
        run.rows.push_back(row);
        row.back() = std::to_string(t.pieces);
        run.split_rows.push_back(row);
        waiting += wait;
        turnaround += turn;
    }
    both(std::to_string(clock) +
         "\tend:\n\naverage waiting time = " + std::to_string(waiting / static_cast<int64_t>(n)) +
         "\naverage turn around time = " + std::to_string(turnaround / static_cast<int64_t>(n)) +
         "\n");
    return run;
}

// The task rows of the table that schedview printed, as words.
std::vector<table_row> table_rows(const std::string &out) {
    std::vector<table_row> rows;
    bool in_table = false;
    for (const std::string &line : split_lines(out)) {
        if (line.rfind("average", 0) == 0)
            break;
        if (in_table)
            rows.push_back(words(line));
        in_table = in_table || line.rfind("task ", 0) == 0;
    }
    return rows;
}

// A stretch printed as several slices back to back draws the picture of one slice, and counts
// as the slices it is printed as.
TEST(Schedview, TextbookFiguresFromArrivalAndOneStretchPrintedAsSeveralSlices) {
    std::mt19937 random(2024);
    for (int round = 0; round < 60 / sanitizer_slowdown; ++round) {
        textbook_run run = random_textbook_run(random);
        SCOPED_TRACE(run.trace);
        std::string columns = std::to_string(20 + random() % 100);
        run_result whole = schedview(run.trace, {}, columns);
        run_result split = schedview(run.split, {}, columns);
        ASSERT_TRUE(whole.exited && whole.exit_code == 0) << describe(whole) << whole.err;
        ASSERT_TRUE(split.exited && split.exit_code == 0) << describe(split) << split.err;
        EXPECT_EQ(table_rows(whole.out), run.rows) << whole.out;
        EXPECT_EQ(table_rows(split.out), run.split_rows) << split.out;
        EXPECT_EQ(split.out.substr(0, split.out.find("\ntask ")),
                  whole.out.substr(0, whole.out.find("\ntask ")));
    }
}

// The figures of the textbook chapters, from what schedsim -a really prints: a long task at 0,
// two short ones at 10. Shortest job first lets A finish; shortest time-to-completion first
// stops it for B and C.
TEST(Schedview, TextbookRunsOfSchedsimCompared) {
    temp_dir dir;
    std::string tasks = "n 0 A 100 1\nn 10 B 10 1\nn 10 C 10 1\n";
    write_file(dir.file("sjf.txt"), trace_of({"-a", "-p", "sjf"}, tasks));
    write_file(dir.file("stcf.txt"), trace_of({"-a", "-p", "stcf"}, tasks));
    run_result stcf = schedview("", {dir.file("stcf.txt")});
    ASSERT_TRUE(stcf.exited && stcf.exit_code == 0) << describe(stcf) << stcf.err;
    EXPECT_EQ(table_rows(stcf.out),
              (std::vector<table_row>{{"A", "0", "0", "120", "20", "0", "2"},
                                      {"B", "10", "0", "10", "0", "0", "1"},
                                      {"C", "10", "10", "20", "10", "0", "1"}}))
        << stcf.out;
    run_result both = schedview("", {dir.file("sjf.txt"), dir.file("stcf.txt")});
    ASSERT_TRUE(both.exited && both.exit_code == 0) << describe(both) << both.err;
    auto lines = split_lines(both.out);
    auto row = [&](const std::string &file) {
        for (const std::string &line : lines)
            if (line.rfind(file + " ", 0) == 0)
                return words(line);
        return table_row{};
    };
    // run, end, response, turnaround, waiting, slices, schedsim's waiting and turnaround.
    EXPECT_EQ(row(dir.file("sjf.txt")), (table_row{dir.file("sjf.txt"), "120", "63.33", "103.33",
                                                   "63.33", "1.00", "63", "103"}))
        << both.out;
    EXPECT_EQ(row(dir.file("stcf.txt")), (table_row{dir.file("stcf.txt"), "120", "3.33", "50.00",
                                                    "10.00", "1.33", "10", "50"}))
        << both.out;
}

// A line that is none of the trace's forms, or that cannot be where it is: the message names
// the line (or, for a trace that stops short, the last line read).
TEST(Schedview, BadTraceLinesNameTheLine) {
    const std::string report = "\naverage waiting time = 1\naverage turn around time = 2\n";
    const std::string want_all = "want \"<start><tab><task>: <length>\", \"<time><tab><task>: "
                                 "arrives\", \"<time><tab><task>: io <length>\", \"<time><tab>idle "
                                 "for <length>\" or \"<end><tab>end:\", got ";
    struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"hello\n", "line 1: "},
        {"0\tA: 5\n5 B: 5\n", "line 2: "},           // blank instead of a tab
        {"0\tA: 5\n5\tB:5\n", "line 2: "},           // no blank before the length
        {"0\tA: 5\n5\tB 5\n", "line 2: "},           // no colon
        {"0\tA: 5\n5\tA B: 5\n", "line 2: "},        // a blank in the name
        {"0\tA: -5\n", "line 1: "},                  // schedsim never prints a negative length
        {"0\tA: -0\n", "line 1: "},                  // nor a sign on 0
        {"0\tA: 5x\n", "line 1: "},                  // something after the length
        {"0\tA: 5\r\n5\tend:\n", "line 1: "},        // a carriage return
        {"0\tA: 2147483648\n", "line 1: "},          // does not fit an int
        {"0\tA: 5\n3\tB: 5\n", "line 2: "},          // overlaps the previous slice
        {"2147483000\tA: 1000\n", "line 1: "},       // ends past the largest clock
        {"0\tA: 5\n4\tend:\n" + report, "line 2: "}, // ends before the last slice
        {"0\tA: 5\n5\tend:\nx\n", "line 3: "},
        {"0\tA: 5\n5\tend:\n\naverage wait = 1\n", "line 4: "},
        {"0\tA: 5\n5\tend:\n\naverage waiting time = 1\naverage turn around time = 2x\n",
         "line 5: "},
        {"0\tA: 5\n5\tend:\n" + report + "5\tB: 1\n", "line 6: "},
        {"0\tA: 5\n5\tA: 5\n", "the input ends after line 2, before schedsim's end line"},
        {"0\tA: 5\n5\tend:\n\n", "the input ends after line 3, before schedsim's averages"},
        // The lines of a textbook trace.
        {"0\tA: arrives\n0\tA: arrives\n",
         "line 2: A arrives a second time: schedview tells tasks apart by their names"},
        {"0\tA: 5\n5\tA: arrives\n", "line 2: the task arrives at 5, after its slice at 0"},
        {"5\tA: arrives\n0\tA: 5\n", "line 2: the slice starts at 0, before the task arrives at 5"},
        {"0\tA: arrives\n0\tA: io 5\n", "line 2: A leaves for I/O before it ran"},
        {"0\tA: 5\n3\tA: io 5\n",
         "line 2: the I/O starts at 3, before the task's slice ended at 5"},
        {"0\tA: 5\n5\tA: io 5\n7\tA: io 1\n",
         "line 3: the I/O starts at 7, before the task's previous I/O ended at 10"},
        {"0\tA: 5\n5\tA: io 5\n5\tB: 1\n6\tA: 1\n",
         "line 4: the slice starts at 6, before the task's I/O ends at 10"},
        {"0\tA: 1\n1\tA: io 2147483647\n",
         "line 2: the I/O at 1 with length 2147483647 ends past 2147483647"},
        {"0\tA: 5\n3\tidle for 2\n",
         "line 2: the idle stretch starts at 3, before the previous slice ended at 5"},
        {"0\tidle for 5\n3\tA: 1\n",
         "line 2: the slice starts at 3, before the previous one ended at 5"},
        {"2147483000\tidle for 1000\n",
         "line 1: the idle stretch at 2147483000 with length 1000 ends past 2147483647"},
        {"0\tA: arrives\n0\tA: arrive\n", "line 2: " + want_all + "\"0?A: arrive\""},
        {"0\tA: arrives\n0\tA: io -1\n", "line 2: " + want_all + "\"0?A: io -1\""},
        {"0\tA: arrives\n0\tidle for\n", "line 2: " + want_all + "\"0?idle for\""},
        {"0\tidle for 1x\n", "line 1: want \"<start><tab><task>: <length>\" or"},
        // Lines that contradict what came before; the end line contradicts what never came.
        {"0\tA: arrives\n0\tA: 5\n5\tA: io 100\n5\tend:\n" + report,
         "line 4: the end time 5 comes before A's I/O ends at 105\n"},
        {"0\tA: 5\n5\tA: io 3\n8\tidle for 2\n10\tend:\n" + report,
         "line 4: A leaves for I/O at 5 and never runs again"},
        {"0\tA: 5\n9\tB: arrives\n5\tend:\n" + report,
         "line 3: the end time 5 comes before B arrives at 9\n"},
        {"0\tA: 5\n5\tA: io 1\n7\tA: io 1\n",
         "line 3: the I/O starts at 7, and the task has not run since its I/O at 5\n"},
        // A run on several processors: slices that name them, and each one's figures at the end.
        {"0\tA: 5 cpu 0\n5\tB: 5\n",
         "line 2: a slice without \" cpu K\" in a run whose slices name their processors\n"},
        {"0\tA: 5\n5\tB: 5 cpu 0\n",
         "line 2: a slice with \" cpu K\" in a run whose slices have none\n"},
        {"0\tA: 5 cpu 0\n3\tB: 5 cpu 0\n",
         "line 2: the slice starts at 3, before the previous one ended at 5\n"},
        {"0\tA: 5 cpu 0\n3\tA: 5 cpu 1\n",
         "line 2: the slice starts at 3, before the task's previous slice ended at 5\n"},
        {"0\tA: 5 cpu 0\n5\tidle for 1\n", "line 2: an idle line in a run on several processors"},
        {"0\tidle for 1\n1\tA: 5 cpu 0\n",
         "line 2: a slice with \" cpu K\" in a run with idle lines"},
        {"0\tA: 5 cpu 1\n5\tend:\n" + report + "cpu 0: busy 0, warm 0\n",
         "the input ends after line 6, before schedsim's line of cpu 1\n"},
        {"0\tA: 5 cpu 0\n5\tend:\n" + report + "cpu 0: busy 4, warm 0\n",
         "line 6: cpu 0 is busy 4, but its slices add up to 5\n"},
        {"0\tA: 5 cpu 0\n5\tend:\n" + report + "cpu 0: busy 5, warm 6\n",
         "line 6: cpu 0 is warm for 6 units of its 5 busy ones\n"},
        {"0\tA: 5 cpu 0\n5\tend:\n" + report + "cpu 1: busy 0, warm 0\n",
         "line 6: want \"cpu 0: busy B, warm W\", got \"cpu 1: busy 0, warm 0\"\n"},
        {"0\tA: 5 cpu 0\n5\tend:\n" + report + "cpu 0: busy 5, warm -0\n", "line 6: want "},
        {"0\tA: 5\n5\tend:\n" + report + "cpu 0: busy 5, warm 0\n",
         "line 6: nothing follows schedsim's averages"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        expect_refused(schedview(c.input), c.message);
    }
}

// Lines that begin with '#' are schedsim's comments, wherever they are: a trace of comments alone
// is an empty one. What schedview does not draw is read and left alone.
TEST(Schedview, CommentLinesAreSkipped) {
    std::string commented;
    for (const std::string &line : split_lines(textbook))
        commented += "# a comment\n" + line + "\n";
    expect_output(schedview(commented, {}, "69"), schedview(textbook, {}, "69").out);
    expect_output(schedview("# only\n# comments\n"), "");
}

// schedsim -p fifo with its quantum of 80 leaves job1 and job3 unfinished; the task list tells
// schedview what each has left.
TEST(Schedview, TaskListMarksUnfinishedTasks) {
    std::string list = source_path("examples/tasks.txt");
    std::string fifo = trace_of({"-p", "fifo"}, read_file(list));
    expect_output(
        schedview(fifo, {"--tasks", list}, "70"),
        "job1 ####################                                   20 left\n"
        "job2                     =###########=\n"
        "job3                                  ####################  120 left\n"
        "     +----+----+----+----+----+----+----+----+----+----+--+\n"
        "     0    20   40   60   80   100  120  140  160  180   210\n"
        "     # running  = part of the time\n"
        "\n"
        "task     response  turnaround  waiting  slices  left\n"
        "job1            0           -        -       1    20\n"
        "job2           80         130       80       1     0\n"
        "job3          130           -        -       1   120\n"
        "average     80.00      130.00    80.00    1.00\n"
        "2 of 3 tasks did not finish: they are left out of the averages\n"
        "\n"
        "schedsim's report: end 210, average waiting time 26, average turn around time 43\n");

    // Compared with round robin, which finishes every task: how many did not finish, per run.
    temp_dir dir;
    write_file(dir.file("fifo"), fifo);
    write_file(dir.file("rr"), jobs);
    run_result both = schedview("", {"--tasks", list, dir.file("fifo"), dir.file("rr")}, "70");
    ASSERT_TRUE(both.exited && both.exit_code == 0) << describe(both) << both.err;
    auto lines = split_lines(both.out);
    auto heading = std::find_if(lines.begin(), lines.end(),
                                [](const std::string &l) { return l.rfind("run ", 0) == 0; });
    ASSERT_NE(heading, lines.end()) << both.out;
    EXPECT_EQ(words(*heading), (table_row{"run", "end", "unfinished", "response", "turnaround",
                                          "waiting", "slices", "waiting", "turnaround"}));
    EXPECT_EQ(words(heading[1]), (table_row{dir.file("fifo"), "210", "2", "80.00", "130.00",
                                            "80.00", "1.00", "26", "43"}));
    EXPECT_EQ(words(heading[2]), (table_row{dir.file("rr"), "350", "0", "70.00", "236.67", "120.00",
                                            "2.00", "120", "236"}));
    // Round robin's own table has nothing to mark.
    EXPECT_NE(both.out.find("task     response  turnaround  waiting  slices\njob1 "),
              std::string::npos)
        << both.out;

    // With every task finished the task list changes nothing, in either mode.
    expect_output(schedview(jobs, {"--tasks", list}), schedview(jobs).out);
    write_file(dir.file("textbook.txt"), "n 0 A 30 1 20 10\nn 10 B 10 1\nn 50 C 10 1\n");
    expect_output(schedview(textbook, {"--tasks", dir.file("textbook.txt")}),
                  schedview(textbook).out);
}

// The task list is read as schedsim reads it (a comment, "n0" without a blank, a line of 'N'
// skipped). A task that the quantum cut short has what is left; a task that round robin never
// ran (length 0) is in the table with the tasks of the list that the trace never names: it had
// nothing to run, so it finished where it arrived, and schedsim counts it so.
TEST(Schedview, TaskListNamesTasksThatNeverRan) {
    temp_dir dir;
    std::string list = dir.file("tasks");
    write_file(list, "# a comment\nn 0 A 50 1\nn0 B 30 2\nn 0 Z 0 3\nN 0 skipped 1 1\n");
    std::string trace = trace_of({"-p", "fifo", "-q", "40"}, read_file(list)); // A 40, B 30, Z 0
    run_result r = schedview(trace, {"--tasks", list}, "40");
    EXPECT_NE(r.out.find("task     response  turnaround  waiting  slices  left\n"
                         "A               0           -        -       1    10\n"
                         "B              40          70       40       1     0\n"
                         "Z              70          70       70       1     0\n"
                         "average     55.00       70.00    55.00    1.00\n"),
              std::string::npos)
        << r.out;
    trace = trace_of({"-p", "rr", "-q", "0"}, read_file(list)); // A 50, B 30; Z never
    r = schedview(trace, {"--tasks", list}, "40");
    auto lines = split_lines(r.out);
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), "Z")) << r.out; // nothing drawn, no mark
    EXPECT_NE(r.out.find("task     response  turnaround  waiting  slices\n"
                         "A               0          50        0       1\n"
                         "B              50          80       50       1\n"
                         "Z               0           0        0       0\n"
                         "average     16.67       43.33    16.67    0.67\n"
                         "\n"
                         "schedsim's report: end 80, average waiting time 16, average turn around "
                         "time 43\n"),
              std::string::npos)
        << r.out;
}

// The lines of a trace that are slices of the task: "<time>\t<name>: <digits>...".
int64_t slice_lines(const std::string &trace, const std::string &name) {
    int64_t n = 0;
    for (const std::string &line : split_lines(trace)) {
        size_t at = line.find("\t" + name + ": ");
        n += at != std::string::npos && line.find_first_of("0123456789") == 0 &&
             isdigit(static_cast<unsigned char>(line[at + name.size() + 3]));
    }
    return n;
}

// A table row's figures by column name (the task's, or "average").
std::map<std::string, std::string> by_column(const std::string &out, const std::string &task) {
    auto lines = split_lines(out);
    auto head = std::find_if(lines.begin(), lines.end(),
                             [](const std::string &l) { return l.rfind("task ", 0) == 0; });
    std::map<std::string, std::string> row;
    if (head == lines.end())
        return row;
    auto names = words(*head);
    if (task == "average") // its arrival is blank
        names.erase(std::remove(names.begin(), names.end(), "arrival"), names.end());
    for (auto line = head; line != lines.end(); ++line) {
        auto figures = words(*line);
        if (!figures.empty() && figures[0] == task)
            for (size_t k = 1; k < figures.size() && k < names.size(); ++k)
                row[names[k]] = figures[k];
    }
    return row;
}

// The slices column counts a task's slice lines, in every mode: the same schedule printed by the
// classic mode and by the textbook mode gives the same figures, and under MLFQ, which prints
// a stretch of the hog as several slices, each of them counts.
TEST(Schedview, SlicesAreTheTasksSliceLinesInEveryMode) {
    const std::string tasks = "n 0 A 30 1\nn 0 B 25 2\nn 0 C 7 3\n";
    for (const char *q : {"10", "7", "80"}) {
        SCOPED_TRACE(q);
        std::string classic = schedview(trace_of({"-q", q}, tasks)).out;
        std::string textbook = schedview(trace_of({"-a", "-p", "rr", "-q", q}, tasks)).out;
        for (const char *task : {"A", "B", "C"}) {
            auto a = by_column(classic, task), b = by_column(textbook, task);
            ASSERT_EQ(a.size(), 4u) << classic;
            for (const auto &[column, figure] : a)
                EXPECT_EQ(b[column], figure) << task << " " << column << "\n" << textbook;
        }
    }
    std::string one = trace_of({"-q", "10"}, "n 0 A 30 1\n");
    EXPECT_EQ(by_column(schedview(one).out, "A")["slices"], "3");
    std::string hog =
        trace_of({"-a", "-p", "mlfq", "-q", "10"}, read_file(source_path("examples/hog.txt")));
    std::string out = schedview(hog).out;
    for (const char *task : {"H", "I"})
        EXPECT_EQ(by_column(out, task)["slices"], std::to_string(slice_lines(hog, task))) << out;
}

// A task of length 0 has nothing to run: with the task list it has finished, whether the run
// gave it a slice of 0 or none (the classic round robin never runs it), with the figures that
// schedsim counts for it; so no task is left out, and the table's averages, cut to whole
// numbers, are schedsim's. fifo prints one schedule in both modes: the same figures.
TEST(Schedview, TaskListCountsTasksOfLengthZeroAsFinished) {
    temp_dir dir;
    std::string list = dir.file("zero.txt");
    write_file(list, "n 0 A 30 2\nn 0 Z 0 1\nn 0 B 20 3\nn 0 Y 0 4\n");
    const std::vector<std::string> runs[] = {{"-q", "10"},
                                             {"-p", "fifo", "-q", "0"},
                                             {"-p", "sjf", "-q", "0"},
                                             {"-a", "-p", "fifo"},
                                             {"-a", "-p", "mlfq", "-q", "10"},
                                             {"-a", "-p", "rr", "-q", "10", "--cpus", "2"}};
    std::vector<std::string> outs;
    for (const auto &options : runs) {
        std::string trace = trace_of(options, read_file(list));
        SCOPED_TRACE(trace);
        run_result r = schedview(trace, {"--tasks", list});
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        EXPECT_EQ(r.out.find("did not finish"), std::string::npos) << r.out;
        auto average = by_column(r.out, "average");
        for (const char *figure : {"waiting", "turnaround"}) {
            std::string key = std::string("average ") +
                              (figure[0] == 'w' ? "waiting time" : "turn around time") + " = ";
            size_t at = trace.find(key) + key.size();
            EXPECT_EQ(std::floor(std::stod(average[figure])),
                      std::stod(trace.substr(at, trace.find('\n', at) - at)))
                << figure << "\n"
                << r.out;
        }
        outs.push_back(r.out);
    }
    for (const char *task : {"A", "Z", "B", "Y"})
        for (const char *column : {"response", "turnaround", "waiting", "slices"})
            EXPECT_EQ(by_column(outs[1], task)[column], by_column(outs[3], task)[column])
                << task << " " << column;
}

TEST(Schedview, TaskListThatDoesNotFitTheTrace) {
    temp_dir dir;
    auto list = [&](const std::string &name, const std::string &text) {
        write_file(dir.file(name), text);
        return dir.file(name);
    };
    std::string trace = dir.file("rr.txt");
    write_file(trace, jobs);
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--tasks", list("short", "n 0 job1 100 1\nn 0 job2 50 2\n"), trace},
         trace + ": task job3 is not in the task list " + dir.file("short")},
        {{"--tasks", list("less", "n 0 job1 100 1\nn 0 job2 40 2\nn 0 job3 200 3\n")},
         "task job2 ran 50, more than its length 40 in the task list " + dir.file("less")},
        {{"--tasks", list("bad", "n 0 job1 100 1\nn 0 job2 x 2\n")},
         "line 2: want \"n <arrival> <name> <length> <priority>\""},
        {{"--tasks", list("negative", "n 0 job1 -100 1\n")},
         "line 1: the length must not be negative\n"},
        {{"--tasks", list("few", "n 0 job1\n")}, "line 1: want "},
        {{"--tasks", dir.file("missing")}, dir.file("missing") + ": No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        expect_refused(schedview(jobs, c.args), c.message);
    }
}

// The lines of text that an SVG picture shows, in order, unescaped ('&' and '<' only).
std::vector<std::string> svg_texts(const std::string &svg) {
    std::vector<std::string> texts;
    for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at)) {
        size_t from = svg.find('>', at) + 1, to = svg.find("</text>", from);
        std::string text = svg.substr(from, to - from);
        for (auto [entity, c] : {std::pair{"&lt;", "<"},
                                 {"&gt;", ">"},
                                 {"&quot;", "\""},
                                 {"&apos;", "'"},
                                 {"&amp;", "&"}})
            for (size_t e = text.find(entity); e != std::string::npos; e = text.find(entity, e))
                text.replace(e, strlen(entity), c);
        texts.push_back(text);
        at = to;
    }
    return texts;
}

// Whether want's lines appear in texts in this order.
bool in_order(const std::vector<std::string> &texts, const std::vector<std::string> &want) {
    size_t k = 0;
    for (const std::string &text : texts)
        k += k < want.size() && text == want[k];
    return k == want.size();
}

// Every line of the tables that the terminal shows is in the picture too: one run's table and
// schedsim's report under its timeline; with several runs, each run's table under its own
// timeline and axis, and the table that compares them at the end. Each axis has its title and
// a light grid line at every tick.
TEST(Schedview, SvgHoldsWhatTheTextHolds) {
    temp_dir dir;
    std::string list = source_path("examples/tasks.txt");
    std::string fifo = dir.file("fifo"), rr = dir.file("rr"), tb = dir.file("textbook");
    write_file(fifo, trace_of({"-p", "fifo"}, read_file(list)));
    write_file(rr, jobs);
    write_file(tb, textbook);
    for (const std::string &trace : {fifo, tb}) {
        run_result r = schedview("", {"--tasks", list, "--svg", dir.file("one.svg"), trace});
        if (trace == tb)
            r = schedview("", {"--svg", dir.file("one.svg"), trace});
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        auto lines = split_lines(r.out);
        auto table = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string &l) { return l.rfind("task ", 0) == 0; });
        std::vector<std::string> want(table, lines.end());
        want.erase(std::remove(want.begin(), want.end(), ""), want.end());
        std::string svg = read_file(dir.file("one.svg"));
        EXPECT_TRUE(in_order(svg_texts(svg), want)) << svg;
        EXPECT_EQ(count(svg, ">time (clock units)</text>"), 1u);
        EXPECT_EQ(count(svg, "stroke=\"#dddddd\""), count(svg, "text-anchor=\"middle\">"));
        expect_well_formed_svg(dir.file("one.svg"));
    }
    run_result r = schedview("", {"--tasks", list, "--svg", dir.file("all.svg"), fifo, rr});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    std::string out = r.out;
    // The text: timelines, the comparison, then each run's table under its name.
    size_t compare = out.rfind('\n', out.find("   average per task")) + 1;
    size_t fifo_table = out.find("\n" + fifo + "\ntask "),
           rr_table = out.find("\n" + rr + "\ntask ");
    ASSERT_NE(compare, std::string::npos) << out;
    ASSERT_NE(fifo_table, std::string::npos) << out;
    ASSERT_NE(rr_table, std::string::npos) << out;
    auto lines = [&](size_t from, size_t to) {
        auto all = split_lines(out.substr(from, to - from));
        all.erase(std::remove(all.begin(), all.end(), ""), all.end());
        return all;
    };
    std::vector<std::string> comparison = lines(compare, fifo_table);
    std::vector<std::string> fifo_lines = lines(fifo_table + fifo.size() + 2, rr_table);
    std::vector<std::string> rr_lines = lines(rr_table + rr.size() + 2, out.size());
    std::vector<std::string> want = {fifo};
    want.insert(want.end(), fifo_lines.begin(), fifo_lines.end());
    want.push_back(rr);
    want.insert(want.end(), rr_lines.begin(), rr_lines.end());
    want.insert(want.end(), comparison.begin(), comparison.end());
    std::string svg = read_file(dir.file("all.svg"));
    EXPECT_TRUE(in_order(svg_texts(svg), want)) << svg;
    EXPECT_EQ(count(svg, ">time (clock units)</text>"), 2u);
    EXPECT_EQ(count(svg, "stroke=\"#dddddd\""), count(svg, "text-anchor=\"middle\">"));
    EXPECT_NE(svg.find(">20 left</text>"), std::string::npos);
    EXPECT_NE(svg.find(">120 left</text>"), std::string::npos);
    expect_well_formed_svg(dir.file("all.svg"));
}

// In a textbook picture: an I/O bar per I/O, a waiting line and an arrival mark per task, the
// idle row's bars, and a legend that names them.
TEST(Schedview, SvgOfATextbookRun) {
    temp_dir dir;
    run_result r = schedview(textbook, {"--svg", dir.file("tb.svg")});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    std::string svg = read_file(dir.file("tb.svg"));
    EXPECT_EQ(count(svg, "<title>A: 0 to 20</title>"), 1u) << svg;
    EXPECT_EQ(count(svg, "<title>A: I/O 20 to 30</title>"), 1u) << svg;
    EXPECT_EQ(count(svg, "<title>idle 40 to 50</title>"), 1u) << svg;
    EXPECT_EQ(count(svg, " arrives at "), 3u) << svg;
    EXPECT_EQ(count(svg, "<title>B arrives at 10</title>"), 1u) << svg;
    EXPECT_EQ(count(svg, "stroke=\"#9a9a9a\""), 3u + 1u) << svg; // waiting lines and the legend's
    for (const char *word : {">running<", ">waiting<", ">I/O<", ">arrival<", ">idle<", ">(idle)<"})
        EXPECT_EQ(count(svg, word), 1u) << word;
    expect_well_formed_svg(dir.file("tb.svg"));
}

// Each running bar of an SVG picture (a rect with a title, not I/O, not idle): its task, whose
// name the title starts with, and the tag's attribute text.
std::vector<std::pair<std::string, std::string>> running_bars(const std::string &svg) {
    std::vector<std::pair<std::string, std::string>> bars;
    for (size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1)) {
        size_t close = svg.find('>', at);
        if (svg[close - 1] == '/')
            continue; // a swatch of the legend
        size_t title = svg.find("<title>", at) + 7, colon = svg.find(": ", title);
        std::string name = svg.substr(title, colon - title);
        if (name.rfind("idle ", 0) == 0 || svg.compare(colon + 2, 3, "I/O") == 0)
            continue;
        if (name.find(" on cpu ") != std::string::npos)
            name = name.substr(0, name.find(" on cpu "));
        bars.push_back({name, svg.substr(at, close - at)});
    }
    return bars;
}

// An attribute of a tag's text, "" when it has none.
std::string attribute(const std::string &tag, const std::string &name) {
    size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "";
    at += name.size() + 3;
    return tag.substr(at, tag.find('"', at) - at);
}

// The look of each task's bars in an SVG picture: its fill, a colour or a pattern.
std::map<std::string, std::string> task_looks(const std::string &svg) {
    std::map<std::string, std::string> looks;
    for (const auto &[name, tag] : running_bars(svg))
        looks[name] = attribute(tag, "fill");
    return looks;
}

// The colour under a fill: the fill itself, or its pattern's fill.
std::string base_colour(const std::string &svg, const std::string &fill) {
    if (fill.rfind("url(#", 0) != 0)
        return fill;
    std::string id = fill.substr(5, fill.size() - 6);
    size_t pattern = svg.find("<pattern id=\"" + id + "\"");
    EXPECT_NE(pattern, std::string::npos) << id << " is not defined";
    return svg.substr(svg.find("fill=\"", pattern) + 6, 7);
}

// The base colour of each task's bars in an SVG picture.
std::map<std::string, std::string> task_colours(const std::string &svg) {
    std::map<std::string, std::string> colours;
    for (const auto &[name, look] : task_looks(svg))
        colours[name] = base_colour(svg, look);
    return colours;
}

// A task's look (colour and pattern) depends on its name alone: each task has the look it has
// in a picture of its own, in pictures of other runs and task lists too, unless a task of the
// same picture with a name before it (in byte order) has that look; then it keeps its colour.
// Twenty tasks in one picture all look different.
TEST(Schedview, SvgLooksFollowTheNames) {
    temp_dir dir;
    std::string twenty;
    for (int i = 1; i <= 20; ++i)
        twenty += "n 0 T" + std::to_string(i) + " " + std::to_string(10 + i) + " " +
                  std::to_string(i % 5) + "\n";
    std::string other = "n 0 X 30 1\nn 0 T7 40 2\nn 0 job2 50 0\nn 0 T3 60 3\nn 0 T5 9 1\n";
    auto looks_of = [&](const std::string &trace) {
        run_result r = schedview(trace, {"--svg", dir.file("looks.svg")});
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        expect_well_formed_svg(dir.file("looks.svg"));
        return task_looks(read_file(dir.file("looks.svg")));
    };
    std::vector<std::map<std::string, std::string>> pictures;
    for (const std::string &trace :
         {trace_of({"-p", "rr", "-q", "10"}, twenty), trace_of({"-p", "sjf", "-q", "0"}, twenty),
          trace_of({"-a", "-p", "rr", "-q", "10"}, twenty),
          trace_of({"-p", "pri", "-q", "0"}, other), jobs})
        pictures.push_back(looks_of(trace));
    std::map<std::string, std::string> own; // each task in a picture of its own
    for (const auto &picture : pictures)
        for (const auto &[name, look] : picture)
            if (!own.count(name))
                own[name] = looks_of("0\t" + name + ": 5\n" + ending(5)).at(name);
    ASSERT_EQ(pictures[0].size(), 20u);
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
    size_t kept = 0;
    for (const auto &picture : pictures) {
        std::set<std::string> distinct;
        for (const auto &[name, look] : picture) {
            SCOPED_TRACE(name);
            distinct.insert(look);
            bool taken = false;
            for (const auto &[before, their_look] : picture)
                taken = taken || (before < name && own[before] == own[name]);
            if (!taken) {
                EXPECT_EQ(look, own[name]);
                ++kept;
            }
        }
        EXPECT_EQ(distinct.size(), picture.size());
    }
    EXPECT_GE(kept, 20u);
    EXPECT_EQ(pictures[3].at("T5"), own.at("T5"));
    // A name alone picks its pattern too: the names, each alone, show more looks than the eight
    // colours.
    std::set<std::string> own_looks;
    for (const auto &[name, look] : own)
        own_looks.insert(look);
    EXPECT_GT(own_looks.size(), 8u);
}

// What a colour looks like to a reader with a colour-vision deficiency (or none), in CIELAB:
// the simulations of Machado, Oliveira and Fernandes (2009) at full severity.
std::array<double, 3> seen_as(const std::string &hex, const double (*deficiency)[3]) {
    double linear[3], seen[3];
    for (int i = 0; i < 3; ++i) {
        double c = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
        linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    for (int i = 0; i < 3; ++i)
        seen[i] = std::clamp(deficiency[i][0] * linear[0] + deficiency[i][1] * linear[1] +
                                 deficiency[i][2] * linear[2],
                             0.0, 1.0);
    double x = (0.4124 * seen[0] + 0.3576 * seen[1] + 0.1805 * seen[2]) / 0.95047;
    double y = 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
    double z = (0.0193 * seen[0] + 0.1192 * seen[1] + 0.9505 * seen[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The colours stay apart side by side for every reader: with normal vision and with each of the
// three colour-vision deficiencies every two differ by 20 or more in CIELAB (the first palette
// put red beside green: 3 to 10 there; the second had an orange and a vermilion 18 apart, and a
// sky blue and a bluish green 16 apart). Every bar has an edge darker than its colour, so that a
// sliver of the palest colour shows on white, and every picture has a legend.
TEST(Schedview, SvgColoursStayApartAndEveryBarHasAnEdge) {
    temp_dir dir;
    std::string many;
    for (int i = 1; i <= 40; ++i)
        many += "n 0 T" + std::to_string(i) + " " + std::to_string(i) + " 1\n";
    run_result r =
        schedview(trace_of({"-p", "rr", "-q", "10"}, many), {"--svg", dir.file("many.svg")});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    std::string svg = read_file(dir.file("many.svg"));
    std::set<std::string> colours;
    for (const auto &[name, colour] : task_colours(svg))
        colours.insert(colour);
    EXPECT_EQ(colours.size(), 8u);

    static const double normal[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    static const double protan[3][3] = {{0.152286, 1.052583, -0.204868},
                                        {0.114503, 0.786281, 0.099216},
                                        {-0.003882, -0.048116, 1.051998}};
    static const double deutan[3][3] = {{0.367322, 0.860646, -0.227968},
                                        {0.280085, 0.672501, 0.047413},
                                        {-0.011820, 0.042940, 0.968881}};
    static const double tritan[3][3] = {{1.255528, -0.076749, -0.178779},
                                        {-0.078411, 0.930809, 0.147602},
                                        {0.004733, 0.691367, 0.303900}};
    for (auto vision : {normal, protan, deutan, tritan}) {
        for (const std::string &a : colours) {
            for (const std::string &b : colours) {
                if (a < b) {
                    auto p = seen_as(a, vision), q = seen_as(b, vision);
                    double distance = std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
                    EXPECT_GE(distance, 20.0) << a << " and " << b;
                }
            }
        }
    }
    for (const auto &[name, tag] : running_bars(svg)) {
        std::string colour = base_colour(svg, attribute(tag, "fill"));
        std::string edge = attribute(tag, "stroke");
        ASSERT_EQ(edge.size(), 7u) << tag;
        EXPECT_GE(std::stod(attribute(tag, "stroke-width")), 1.0) << tag;
        double lightness = seen_as(colour, normal)[0]; // black's edge is black
        EXPECT_LE(seen_as(edge, normal)[0], std::max(0.0, lightness - 10) + 1e-9) << tag;
    }
    for (const char *word : {">running</text>", ">part of the time</text>"})
        EXPECT_EQ(count(svg, word), 1u) << word;
}

// A run on several processors (schedsim --cpus): a row per processor above the tasks' rows,
// with the character of the task that ran there (here the tasks' names) in each column in which
// it ran all the time, '=' where tasks ran for a part of it; each task's row drawn with its
// character too. The figures come from the trace, waiting = turnaround - time it ran - time in
// I/O, and the processors' from their lines. With the task list, a task that ran to its end has
// finished although, warm in a cache, it ran for less time than its length. In the picture a
// task has one look on every processor.
TEST(Schedview, SeveralProcessors) {
    temp_dir dir;
    std::string list = dir.file("mp.txt");
    write_file(list, "n 0 A 30 1 ws=50\nn 0 B 30 1 ws=50\nn 0 C 30 1 3 4 ws=50\n"
                     "n 5 D 10 1 ws=20 cpus=1\n");
    std::string trace =
        trace_of({"-a", "-p", "rr", "-q", "10", "--cpus", "2", "--warmup", "5"}, read_file(list));
    // What the trace says: each task's slices, I/O and arrival; each processor's slices.
    struct figures {
        int64_t arrival = 0, first = -1, end = 0, ran = 0, io = 0, slices = 0;
    };
    std::map<std::string, figures> tasks;
    std::vector<std::string> cpu_lines;
    std::map<int, std::vector<std::array<int64_t, 3>>> on; // cpu -> start, end, task name
    int64_t end = 0;
    for (const std::string &line : split_lines(trace)) {
        auto w = words(line.substr(line.find('\t') + 1));
        int64_t time = line[0] >= '0' && line[0] <= '9' ? std::stoll(line) : 0;
        if (line.rfind("cpu ", 0) == 0) {
            cpu_lines.push_back(line);
        } else if (w.size() == 1 && w[0] == "end:") {
            end = time;
        } else if (w.size() == 2 && w[1] == "arrives") {
            tasks[w[0].substr(0, w[0].size() - 1)].arrival = time;
        } else if (w.size() == 3 && w[1] == "io") {
            tasks[w[0].substr(0, w[0].size() - 1)].io += std::stoll(w[2]);
        } else if (w.size() == 4 && w[2] == "cpu") {
            figures &f = tasks[w[0].substr(0, w[0].size() - 1)];
            int64_t length = std::stoll(w[1]);
            f.first = f.first < 0 ? time : f.first;
            f.end = time + length;
            f.ran += length;
            ++f.slices;
            on[std::stoi(w[3])].push_back({time, time + length, w[0][0]});
        }
    }
    ASSERT_EQ(cpu_lines.size(), 2u) << trace;
    ASSERT_EQ(tasks.size(), 4u) << trace;
    EXPECT_GT(tasks["C"].io, 0);

    // At one column a unit the rows hold exactly what ran when.
    run_result r = schedview(trace, {}, std::to_string(end + 8));
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    auto lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 6u) << r.out;
    for (int c = 0; c < 2; ++c) {
        std::string row(static_cast<size_t>(end), ' ');
        for (const auto &[from, to, task] : on[c])
            std::fill(row.begin() + from, row.begin() + to, static_cast<char>(task));
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(lines[static_cast<size_t>(c)], "cpu " + std::to_string(c) + " " + row) << r.out;
    }
    for (size_t i = 0; i < 4; ++i) {
        std::string name(1, static_cast<char>('A' + i));
        EXPECT_EQ(lines[2 + i].substr(0, 6), name + "     ") << r.out;
        EXPECT_EQ(count(lines[2 + i].substr(6), name), static_cast<size_t>(tasks[name].ran))
            << r.out;
    }
    for (const auto &[name, f] : tasks) {
        auto row = by_column(r.out, name);
        EXPECT_EQ(row["response"], std::to_string(f.first - f.arrival)) << name;
        EXPECT_EQ(row["turnaround"], std::to_string(f.end - f.arrival)) << name;
        EXPECT_EQ(row["waiting"], std::to_string(f.end - f.arrival - f.ran - f.io)) << name;
        EXPECT_EQ(row["slices"], std::to_string(f.slices)) << name;
    }
    auto processors = std::find(lines.begin(), lines.end(), "processor  busy  warm");
    ASSERT_NE(processors, lines.end()) << r.out;
    for (size_t c = 0; c < cpu_lines.size(); ++c) { // "cpu K: busy B, warm W"
        auto w = words(cpu_lines[c]);
        EXPECT_EQ(words(processors[1 + static_cast<long>(c)]),
                  (std::vector<std::string>{"cpu", std::to_string(c),
                                            w[3].substr(0, w[3].size() - 1), w[5]}))
            << r.out;
    }

    // Squeezed, a processor's column shows the task that ran there all the time, else '=' where
    // some task ran for a part of it.
    run_result narrow = schedview(trace, {}, "30");
    auto rows = split_lines(narrow.out);
    const int64_t columns = 30 - 8;
    for (int c = 0; c < 2; ++c) {
        std::string row = rows[static_cast<size_t>(c)].substr(6);
        row.resize(static_cast<size_t>(columns), ' ');
        for (int64_t k = 0; k < columns; ++k) {
            char want = ' ';
            for (const auto &[from, to, task] : on[c]) { // times columns: a column is end
                int64_t covered =
                    std::min(to * columns, (k + 1) * end) - std::max(from * columns, k * end);
                want = covered == end ? static_cast<char>(task) : covered > 0 ? '=' : want;
                if (covered == end)
                    break;
            }
            if (want != '=' || row[static_cast<size_t>(k)] != ' ') {
                EXPECT_EQ(row[static_cast<size_t>(k)], want) << "column " << k << "\n"
                                                             << narrow.out;
            }
        }
    }

    run_result listed = schedview(trace, {"--tasks", list});
    EXPECT_TRUE(listed.exited && listed.exit_code == 0) << describe(listed) << listed.err;
    EXPECT_LT(tasks["A"].ran, 30);
    EXPECT_EQ(listed.out.find("did not finish"), std::string::npos) << listed.out;

    run_result drawn = schedview(trace, {"--svg", dir.file("mp.svg")});
    ASSERT_TRUE(drawn.exited && drawn.exit_code == 0) << describe(drawn) << drawn.err;
    std::string svg = read_file(dir.file("mp.svg"));
    for (const char *label : {">cpu 0</text>", ">cpu 1</text>"})
        EXPECT_EQ(count(svg, label), 1u) << label;
    std::map<std::string, std::set<std::string>> looks;
    for (const auto &[name, tag] : running_bars(svg))
        looks[name].insert(attribute(tag, "fill"));
    EXPECT_EQ(looks.size(), 4u);
    for (const auto &[name, fills] : looks)
        EXPECT_EQ(fills.size(), 1u) << name;
    EXPECT_EQ(count(svg, " on cpu "), static_cast<size_t>(tasks["A"].slices + tasks["B"].slices +
                                                          tasks["C"].slices + tasks["D"].slices));
    expect_well_formed_svg(dir.file("mp.svg"));
}

// However many tasks and slices a trace has, its picture stays a few MB: at most 1000 task rows
// (a line says how many more there are; the text lists them all), and bars a pixel wide or more
// where they would be too many.
TEST(Schedview, SvgOfAnyTraceStaysSmall) {
    temp_dir dir;
    std::string many, turns;
    for (int i = 0; i < 1500; ++i)
        many += "n " + std::to_string(3 * i) + " T" + std::to_string(i) + " 5 1 2 7\n";
    for (int i = 0; i < 1000; ++i)
        turns += "n 0 T" + std::to_string(i) + " 40 1\n";
    struct {
        std::string trace;
        const char *left_out;
    } cases[] = {{trace_of({"-a", "-p", "mlfq", "-q", "2"}, many), "(500 more tasks: "},
                 {trace_of({"-a", "-p", "rr", "-q", "1"}, turns), nullptr}};
    for (const auto &c : cases) {
        run_result r = schedview(c.trace, {"--svg", dir.file("big.svg")});
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        std::string svg = read_file(dir.file("big.svg"));
        EXPECT_LT(svg.size(), 10u << 20);
        if (c.left_out != nullptr) {
            EXPECT_EQ(count(svg, c.left_out), 2u); // under the rows, and in the table
            EXPECT_NE(r.out.find("\nT1499 "), std::string::npos);
        }
        expect_well_formed_svg(dir.file("big.svg"));
    }
}

// A real browser opens the picture: as an image (it must parse and draw), and inline, where the
// rendered text is measured: no text runs off the picture or over other text or over a bar.
// The picture holds all there is: runs of both modes, unfinished tasks, patterns, processors.
TEST(Schedview, SvgRendersInABrowser) {
    const char *browser = "/usr/bin/chromium";
    if (access(browser, X_OK) != 0)
        GTEST_SKIP() << browser << " is not installed: the SVG is not rendered in a browser";
    temp_dir dir;
    std::string list = dir.file("tasks.txt"), many;
    for (int i = 1; i <= 12; ++i)
        many += "n 0 T" + std::to_string(i) + " " + std::to_string(10 * i) + " 1\n";
    write_file(list, many);
    write_file(dir.file("fifo.txt"), trace_of({"-p", "fifo", "-q", "40"}, many));
    write_file(dir.file("rr.txt"), trace_of({"-p", "rr", "-q", "30"}, many));
    write_file(dir.file("textbook.txt"), textbook);
    run_result r =
        schedview("", {"--svg", dir.file("runs.svg"), dir.file("fifo.txt"), dir.file("rr.txt")});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    r = schedview("", {"--svg", dir.file("textbook.svg"), dir.file("textbook.txt")});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    r = schedview("", {"--tasks", list, "--svg", dir.file("marked.svg"), dir.file("fifo.txt")});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
    r = schedview(trace_of({"-a", "-p", "rr", "-q", "10", "--cpus", "3"}, many),
                  {"--svg", dir.file("cpus.svg")});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;

    // One page: each picture as an image and inline; the script measures the inline copies.
    const std::string check = R"(<script>
window.addEventListener('load', function () {
  var out = [];
  document.querySelectorAll('img').forEach(function (img) {
    out.push(img.getAttribute('src') + (img.complete && img.naturalWidth > 0 ? ' drawn' : ' failed'));
  });
  document.querySelectorAll('div svg').forEach(function (svg, k) {
    var view = svg.viewBox.baseVal;
    var texts = Array.from(svg.querySelectorAll('text')).map(function (t) {
      return {box: t.getBBox(), what: t.textContent};
    });
    var bars = Array.from(svg.querySelectorAll('rect')).map(function (r) {
      return {box: r.getBBox(), what: 'bar ' + r.textContent};
    });
    function meet(a, b) {
      return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
             b.y < a.y + a.height;
    }
    texts.concat(bars).forEach(function (t) {
      var b = t.box;
      if (b.x < view.x - 0.5 || b.y < view.y - 0.5 || b.x + b.width > view.x + view.width + 0.5 ||
          b.y + b.height > view.y + view.height + 0.5)
        out.push('outside picture ' + k + ': ' + t.what);
    });
    texts.forEach(function (t, i) {
      texts.slice(i + 1).concat(bars).forEach(function (o) {
        if (meet(t.box, o.box)) out.push('overlap in picture ' + k + ': ' + t.what + ' | ' + o.what);
      });
    });
    out.push('picture ' + k + ': ' + texts.length + ' texts');
  });
  document.getElementById('result').textContent = out.join('\n');
});
</script>)";
    std::string images, inline_copies, want;
    const char *names[] = {"runs.svg", "textbook.svg", "marked.svg", "cpus.svg"};
    for (size_t k = 0; k < 4; ++k) {
        std::string svg = read_file(dir.file(names[k]));
        images += "<img src=\"" + std::string(names[k]) + "\">";
        inline_copies += "<div>" + svg.substr(svg.find('\n') + 1) + "</div>";
        want += std::string(names[k]) + " drawn\n";
    }
    for (size_t k = 0; k < 4; ++k)
        want += "picture " + std::to_string(k) + ": " +
                std::to_string(count(read_file(dir.file(names[k])), "<text ")) + " texts\n";
    write_file(dir.file("page.html"),
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + images +
                   inline_copies + "<pre id=\"result\"></pre>" + check + "</body></html>");
    temp_dir profile;
    run_options slow;
    slow.timeout_seconds = 120;
    run_result shown = run_program(
        {browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + profile.path, "--dump-dom", "file://" + dir.file("page.html")},
        "", slow);
    ASSERT_TRUE(shown.exited && shown.exit_code == 0) << describe(shown) << shown.err;
    size_t from = shown.out.find("<pre id=\"result\">"), to = shown.out.find("</pre>", from);
    ASSERT_NE(from, std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.substr(from + 17, to - from - 17) + "\n", want);
}

// Started with no trace named and standard input a terminal, schedview says once, on standard
// error, that it reads the trace from there; then it reads it to Ctrl-D as from a pipe.
TEST(Schedview, SaysWhenItReadsTheTerminal) {
    pty_child child;
    ASSERT_TRUE(pty_start(child, {bin_path("schedview")}));
    const std::string hint = "reading the trace from the terminal; end it with Ctrl-D";
    std::string out = pty_read(child, 30, hint + "\r\n");
    EXPECT_EQ(out, hint + "\r\n");
    std::string typed;
    for (const std::string &line : split_lines(jobs))
        typed += line + "\n";
    ASSERT_TRUE(pty_send(child, typed + "\x04"));
    run_result r = pty_finish(child, 30);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.out;
    EXPECT_NE(r.out.find("job3          130         350      150       3\r\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(count(out + r.out, hint), 1u);
}

} // namespace
