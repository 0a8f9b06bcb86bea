// Runs keypoll on a real pseudo-terminal (typing at it through the master side) and from a pipe.
#include "cli_checks.h"
#include "pty_driver.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace demo_test;

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool polling(const termios &t) {
    return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && t.c_cc[VMIN] == 0 && t.c_cc[VTIME] == 0;
}

std::string without_dots(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
    return s;
}

TEST(Keypoll, PollsTheTerminalOnceASecondAndRestoresItsSettings) {
    pty_child k;
    ASSERT_TRUE(pty_start(k, {bin_path("keypoll")}));
    ASSERT_TRUE(pty_wait_settings(k, polling, 10)) << "the terminal was not switched";
    termios t{};
    ASSERT_TRUE(pty_settings(k, t));
    // Only the local modes and the two control characters change: output processing stays.
    EXPECT_EQ(t.c_lflag, k.initial.c_lflag & ~static_cast<tcflag_t>(ICANON | ECHO | ISIG));
    EXPECT_EQ(t.c_iflag, k.initial.c_iflag);
    EXPECT_EQ(t.c_oflag, k.initial.c_oflag);
    EXPECT_EQ(t.c_cflag, k.initial.c_cflag);

    std::string idle = pty_read(k, 3.5);
    EXPECT_EQ(without_dots(idle), "");
    EXPECT_GE(idle.size(), 2u) << "dots while idle: '" << idle << "'";
    EXPECT_LE(idle.size(), 4u) << "dots while idle: '" << idle << "'";

    // A key typed after empty polls is seen, and is not echoed.
    ASSERT_TRUE(pty_send(k, "a"));
    EXPECT_EQ(without_dots(pty_read(k, 5, "you hit : a\r\n")), "you hit : a\r\n");

    // Keys typed faster than the polls wait their turn and come out one a second, in order:
    // Ctrl-C arrives as a byte, an arrow key's escape sequence as three keys, Return as a
    // newline (the input modes turn it into one), "Q" does not end the program.
    double sent = now();
    ASSERT_TRUE(pty_send(k, "\x03\x1b[AQ\xff\r"));
    EXPECT_EQ(pty_read(k, 20, "[0a]\r\n"), "you hit : [03]\r\nyou hit : [1b]\r\nyou hit : [\r\n"
                                           "you hit : A\r\nyou hit : Q\r\nyou hit : [ff]\r\n"
                                           "you hit : [0a]\r\n");
    EXPECT_GE(now() - sent, 5.5) << "seven keys took less than six polls";

    ASSERT_TRUE(pty_send(k, "q"));
    run_result r = pty_finish(k, 10);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(without_dots(r.out), "you hit : q\r\n");
    ASSERT_TRUE(pty_settings(k, t));
    EXPECT_TRUE(same_settings(t, k.initial)) << "the terminal's settings were not restored";
}

TEST(Keypoll, ASettingsRestoreThatFailsEndsWithStatusOne) {
    // The terminal hangs up while "q" waits in keypoll's input buffer: the report of "q" goes
    // nowhere and putting the settings back fails, which the status must say. The hang-up
    // signal is ignored so that keypoll lives on to the next poll.
    pty_child k;
    ASSERT_TRUE(pty_start(k, {"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", bin_path("keypoll")}));
    ASSERT_TRUE(pty_wait_settings(k, polling, 10)) << "the terminal was not switched";
    // Just after a poll, type two keys at once: the next poll reads both and reports the first.
    std::string dots = pty_read(k, 5, ".");
    ASSERT_TRUE(!dots.empty() && without_dots(dots).empty()) << dots;
    ASSERT_TRUE(pty_send(k, "xq"));
    ASSERT_EQ(without_dots(pty_read(k, 5, "you hit : x\r\n")), "you hit : x\r\n");
    close(k.master);
    k.master = -1;
    run_result r = pty_finish(k, 10);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
}

TEST(Keypoll, FromAPipeReportsEachByteAndEndsWithTheInput) {
    // A NUL byte cannot be told from an empty poll: a dot. Nothing after "q" is read.
    run_result r = run_program({bin_path("keypoll")}, std::string("a\0\x03q tail", 9));
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.out, "you hit : a\n.you hit : [03]\nyou hit : q\n");
    EXPECT_EQ(r.err, "");

    r = run_program({bin_path("keypoll")}, "xy");
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.out, "you hit : x\nyou hit : y\n");
    EXPECT_EQ(r.err, "");
}

// The same text, as a terminal with output processing shows it.
std::string on_terminal(const std::string &text) {
    std::string shown;
    for (char c : text)
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return shown;
}

// The usage, and nothing else: no poll, and at a terminal its settings are never touched.
TEST(Keypoll, HelpPrintsTheUsageAndLeavesTheTerminalAlone) {
    std::string usage = expect_help_only("keypoll");
    EXPECT_TRUE(usage.starts_with("Usage: keypoll [-h|--help]\n")) << usage;
    EXPECT_EQ(usage.find("you hit"), std::string::npos) << usage;

    pty_child k;
    ASSERT_TRUE(pty_start(k, {bin_path("keypoll"), "--help"}));
    run_result r = pty_finish(k, 10);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.out, on_terminal(usage));
    termios t{};
    ASSERT_TRUE(pty_settings(k, t));
    EXPECT_TRUE(same_settings(t, k.initial)) << "--help changed the terminal's settings";
}

TEST(Keypoll, ReportsThatCannotBeWrittenEndItWithStatusOne) {
    // From a pipe: four keys, but the first report already fails, so the run ends at once.
    double started = now();
    run_result r = run_with_full_stdout({bin_path("keypoll")}, "abcq");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "keypoll: stdout: No space left on device\n");
    EXPECT_LT(now() - started, 3.5) << "went on polling after its output had failed";

    // At a terminal: the first dot fails; the settings are put back before the report.
    pty_child k;
    pty_options opts;
    opts.stdout_path = "/dev/full";
    ASSERT_TRUE(pty_start(k, {bin_path("keypoll")}, opts));
    run_result t = pty_finish(k, 10);
    EXPECT_TRUE(t.exited && t.exit_code == 1) << describe(t);
    EXPECT_EQ(t.out, "keypoll: stdout: No space left on device\r\n");
    termios now_set{};
    ASSERT_TRUE(pty_settings(k, now_set));
    EXPECT_TRUE(same_settings(now_set, k.initial)) << "the terminal's settings were not restored";
}

} // namespace
