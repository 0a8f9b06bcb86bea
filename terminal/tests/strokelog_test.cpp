// Runs strokelog on a real pseudo-terminal with its records going to a file, and from files.
#include "cli_checks.h"
#include "pty_driver.h"
#include "stroke_test_util.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace demo_test;
using namespace stroke_test;

bool raw(const termios &t) {
    return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// Starts strokelog on a terminal with its records going to dir/keys.rec; waits for raw mode.
void start_recorder(pty_child &p, const temp_dir &dir) {
    pty_options opts;
    opts.stdout_path = dir.file("keys.rec");
    ASSERT_TRUE(pty_start(p, {bin_path("strokelog")}, opts));
    ASSERT_TRUE(pty_wait_settings(p, raw, 10)) << "the terminal did not go into raw mode";
}

TEST(StrokeRecord, TwelveBytesLittleEndianWithZeroPadding) {
    static_assert(sizeof(stroke_record) == 12);
    stroke_record r{0x01020304, -2, 0xfe, {7, 8, 9}};
    unsigned char b[STROKE_RECORD_SIZE];
    stroke_encode(&r, b);
    const unsigned char want[] = {4, 3, 2, 1, 0xfe, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0};
    EXPECT_EQ(std::string(b, b + 12), std::string(want, want + 12));
    stroke_record back{};
    stroke_decode(b, &back);
    EXPECT_EQ(back.sec, 0x01020304);
    EXPECT_EQ(back.usec, -2);
    EXPECT_EQ(back.key, 0xfe);
}

TEST(Strokelog, RecordsEachKeyWithItsTimeUntilCtrlD) {
    temp_dir dir;
    pty_child p;
    start_recorder(p, dir);
    double before = wall_now();
    ASSERT_TRUE(pty_send(p, "a"));
    usleep(300000);
    ASSERT_TRUE(pty_send(p, "b"));
    usleep(600000);
    ASSERT_TRUE(pty_send(p, "\x03")); // Ctrl-C is just a key in raw mode
    usleep(100000);
    ASSERT_TRUE(pty_send(p, "\x04"));
    run_result r = pty_finish(p, 10);
    double after = wall_now();
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.out, "ab\x03\x04"); // the program's own echo, and no echo from the terminal

    std::string stream = read_file(dir.file("keys.rec"));
    ASSERT_EQ(stream.size(), 48u);
    std::vector<stroke_record> recs = read_stream(stream);
    std::string keys;
    for (size_t i = 0; i < recs.size(); i++) {
        keys += static_cast<char>(recs[i].key);
        EXPECT_EQ(stream.substr(i * 12 + 9, 3), std::string(3, '\0')) << "padding of record " << i;
        EXPECT_GE(recs[i].usec, 0);
        EXPECT_LT(recs[i].usec, 1000000);
        EXPECT_GE(seconds_of(recs[i]), before - 0.01);
        EXPECT_LE(seconds_of(recs[i]), after + 0.01);
    }
    EXPECT_EQ(keys, "ab\x03\x04");
    EXPECT_GE(seconds_of(recs[1]) - seconds_of(recs[0]), 0.25);
    EXPECT_GE(seconds_of(recs[2]) - seconds_of(recs[1]), 0.55);
    EXPECT_GE(seconds_of(recs[3]), seconds_of(recs[2]));

    termios t{};
    ASSERT_TRUE(pty_settings(p, t));
    EXPECT_TRUE(raw(t)) << "the recorder leaves the terminal in raw mode";
}

// Reads the value of the elapsed-time line "\n\rtime: %10.6f\n\r" at the end of text.
bool elapsed_line(const std::string &text, double &value, std::string &before) {
    size_t at = text.rfind("\n\rtime: ");
    if (at == std::string::npos || text.size() - at != 8 + 10 + 2 ||
        text.compare(text.size() - 2, 2, "\n\r") != 0)
        return false;
    std::string number = text.substr(at + 8, 10);
    if (number.find('.') != 10 - 7)
        return false;
    value = std::atof(number.c_str());
    before = text.substr(0, at);
    return true;
}

TEST(Strokelog, TwoSecondsWithoutAKeyShowTheLastKeysTimeAndEnd) {
    temp_dir dir;
    pty_child p;
    double launched = mono_now();
    start_recorder(p, dir);
    usleep(1000000);
    ASSERT_TRUE(pty_send(p, "x"));
    double typed = mono_now() - launched;
    run_result r = pty_finish(p, 10);
    EXPECT_TRUE(r.exited && r.exit_code == 2) << describe(r);
    double value = -1;
    std::string echo;
    ASSERT_TRUE(elapsed_line(r.out, value, echo)) << r.out;
    EXPECT_EQ(echo, "x");
    EXPECT_GE(value, 0.5);
    EXPECT_LE(value, typed + 0.1);
    std::vector<stroke_record> recs = read_stream(read_file(dir.file("keys.rec")));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].key, 'x');
}

TEST(Strokelog, NoKeyAtAllShowsZero) {
    temp_dir dir;
    pty_child p;
    start_recorder(p, dir);
    run_result r = pty_finish(p, 10);
    EXPECT_TRUE(r.exited && r.exit_code == 2) << describe(r);
    EXPECT_EQ(r.out, "\n\rtime:   0.000000\n\r");
    EXPECT_EQ(read_file(dir.file("keys.rec")), "");
}

TEST(Strokelog, InputFromAFileIsRecordedToItsEndOrToCtrlD) {
    struct file_case {
        std::string input, keys;
        int status;
    };
    const file_case cases[] = {
        {"hello\n", "hello\n", 3},
        {"ab\x04"
         "cd",
         "ab\x04", 0},
        {"", "", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        temp_dir dir;
        write_file(dir.file("in"), c.input);
        run_options opts;
        opts.cwd = dir.path;
        run_result r = run_program(
            {"/bin/sh", "-c", "exec \"$0\" < in > keys.rec", bin_path("strokelog")}, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == c.status) << describe(r) << "\n" << r.err;
        // stty complains that a file is no terminal; the echo of the keys follows.
        EXPECT_TRUE(r.err.ends_with(c.keys)) << r.err;
        std::string stream = read_file(dir.file("keys.rec"));
        EXPECT_EQ(stream.size(), 12 * c.keys.size());
        std::string keys;
        for (const auto &rec : read_stream(stream))
            keys += static_cast<char>(rec.key);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(Strokelog, AWaitThatFailsEndsWithStatusOne) {
    // With standard input closed there is nothing to wait on: select fails. stty complains
    // first; no record is written and nothing is echoed.
    temp_dir dir;
    run_options opts;
    opts.cwd = dir.path;
    run_result r = run_program(
        {"/bin/sh", "-c", "exec \"$0\" <&- > keys.rec", bin_path("strokelog")}, "", opts);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r) << "\n" << r.err;
    EXPECT_TRUE(r.err.starts_with("stty") && r.err.ends_with("\n")) << r.err;
    EXPECT_EQ(read_file(dir.file("keys.rec")), "");
}

// The usage, and nothing else: no record, no echo, and no stty run on the terminal.
TEST(Strokelog, HelpPrintsTheUsageAndLeavesTheTerminalAlone) {
    std::string usage = expect_help_only("strokelog");
    EXPECT_TRUE(usage.starts_with("Usage: strokelog [-h|--help]")) << usage;

    temp_dir dir;
    pty_child p;
    pty_options opts;
    opts.stdout_path = dir.file("keys.rec");
    ASSERT_TRUE(pty_start(p, {bin_path("strokelog"), "-h"}, opts));
    ASSERT_TRUE(pty_send(p, "ab"));
    run_result r = pty_finish(p, 10);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(read_file(dir.file("keys.rec")), usage) << "only the usage on standard output";
    termios t{};
    ASSERT_TRUE(pty_settings(p, t));
    EXPECT_TRUE(same_settings(t, p.initial)) << "-h changed the terminal's settings";
}

// Records that cannot be written do not stop the recording, and the status still says how it
// ended; the failure is told once, at the end, on a line of its own in raw mode.
TEST(Strokelog, RecordsThatCannotBeWrittenAreReportedAtTheEnd) {
    const std::string told = "\n\rstrokelog: stdout: No space left on device\n\r";
    struct full_case {
        std::string input;
        int status;
        std::string echo;
    };
    const full_case cases[] = {{"ab\x04"
                                "cd",
                                0, "ab\x04"},
                               {"hi\n", 3, "hi\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        run_result r = run_with_full_stdout({bin_path("strokelog")}, c.input);
        EXPECT_TRUE(r.exited && r.exit_code == c.status) << describe(r);
        // stty's complaint first (no terminal), then every key echoed, then the report.
        EXPECT_TRUE(r.err.ends_with(c.echo + told)) << testing::PrintToString(r.err);
    }
}

} // namespace
