// Plays hand-made record streams through strokeback, timing each key, and replays a recording
// that strokelog made on a pseudo-terminal.
#include "cli_checks.h"
#include "pty_driver.h"
#include "stroke_test_util.h"

#include <climits>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace demo_test;
using namespace stroke_test;

// strokeback writes this to standard error, the same stream as the keys, so in the expected text
// it directly follows the last key played.
const std::string incomplete = "strokeback: incomplete record at the end of the input\n";

TEST(Strokeback, WaitsTheRecordedGapBeforeEachKey) {
    struct gap_case {
        const char *what;
        stroke_record first, second;
        double gap;
    };
    // In the wrap case the seconds differ by 1 modulo 2^32 and the microseconds by -800000, which
    // leaves 0.2 seconds. A plain subtraction would give a huge negative gap and so no wait.
    const gap_case cases[] = {
        // 102.3 - 100.8: the microseconds borrow one second.
        {"borrow", {100, 800000, 'a', {}}, {102, 300000, 'b', {}}, 1.5},
        {"under a second", {5, 100000, 'a', {}}, {5, 400000, 'b', {}}, 0.3},
        {"across the 32-bit wrap", {INT_MAX, 900000, 'a', {}}, {INT_MIN, 100000, 'b', {}}, 0.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        playback p = play(make_stream({c.first, c.second}));
        EXPECT_TRUE(p.result.exited && p.result.exit_code == 0) << describe(p.result);
        // Must stop the test on a mismatch, because the lines below index p.at by the position of
        // each key.
        ASSERT_EQ(p.result.err, "ab");
        EXPECT_LT(p.at[0], 0.5) << "the first key comes at once";
        EXPECT_GE(p.at[1] - p.at[0], c.gap - 0.05);
        EXPECT_LE(p.at[1] - p.at[0], c.gap + 1.0);
    }
}

TEST(Strokeback, EndsAndStopsAsRecorded) {
    struct end_case {
        const char *what;
        std::string stream, err;
        int status;
    };
    // Readers ignore what the padding holds.
    std::string with_padding = make_stream({{50, 0, 'x', {}}, {50, 0, 'p', {}}});
    // The second record starts at byte 12 and its padding at offset 9 within it, hence 21; the
    // three bytes reach the end of the stream.
    with_padding.replace(21, 3, "\xaa\xbb\xcc");
    // The expected text "\x04" "a" is written as two literals because a hexadecimal escape takes
    // every hex digit after it: "\x04a" would be the single byte 4a.
    const end_case cases[] = {
        {"equal times", make_stream({{7, 5, 'x', {}}, {7, 5, 'y', {}}, {7, 5, 'z', {}}}), "xyz", 0},
        {"key 4 ends playback", make_stream({{7, 0, 'a', {}}, {7, 0, 4, {}}, {7, 0, 'b', {}}}),
         "a\x04", 0},
        {"a first key 4 does not", make_stream({{7, 0, 4, {}}, {7, 0, 'a', {}}}),
         "\x04"
         "a",
         0},
        {"one record", make_stream({{7, 0, 'k', {}}}), "k", 0},
        {"empty input", "", "", 0},
        {"time going back is no wait", make_stream({{100, 500000, 'a', {}}, {99, 0, 'b', {}}}),
         "ab", 0},
        {"padding ignored", with_padding, "xp", 0},
        {"partial record at the end", make_stream({{7, 0, 'a', {}}}) + "12345", "a" + incomplete,
         1},
        {"partial first record", std::string(11, 'r'), incomplete, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double started = mono_now();
        playback p = play(c.stream);
        EXPECT_TRUE(p.result.exited && p.result.exit_code == c.status) << describe(p.result);
        EXPECT_EQ(p.result.err, c.err);
        // The limit is under one second, so even the shortest whole-second sleep would show. For
        // the time going back, the computed delay is -1.5 seconds and must become 0.
        EXPECT_LT(mono_now() - started, 0.9) << "no record here asks for a wait";
    }
}

// The shell opens the directory without error, and it is the first read in strokeback that fails.
// That path returns 1 without a message, so both outputs stay empty.
TEST(Strokeback, AFirstReadThatFailsEndsWithStatusOne) {
    // A directory as standard input fails every read.
    temp_dir dir;
    run_options opts;
    opts.cwd = dir.path;
    run_result r =
        run_program({"/bin/sh", "-c", "exec \"$0\" < .", bin_path("strokeback")}, "", opts);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.out + r.err, "");
}

TEST(Strokeback, ShortReadsAreContinued) {
    std::string stream = make_stream({{7, 0, 'a', {}}, {7, 0, 'b', {}}});
    // The split falls inside the first record: strokeback gets 7 bytes, asks for the missing 5,
    // then reads the second record whole. If it took the short read as the end of the input, it
    // would report an incomplete record.
    playback p = play(stream, 7); // 7 bytes, a pause, then the remaining 17
    EXPECT_TRUE(p.result.exited && p.result.exit_code == 0) << describe(p.result);
    EXPECT_EQ(p.result.err, "ab");
}

bool raw(const termios &t) {
    return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

TEST(Strokeback, ReplaysARecordingAtItsPace) {
    temp_dir dir;
    pty_child rec;
    pty_options opts;
    opts.stdout_path = dir.file("keys.rec");
    ASSERT_TRUE(pty_start(rec, {bin_path("strokelog")}, opts));
    // Keys sent before the switch would still meet line editing and echo, so typing waits until
    // strokelog has changed the terminal.
    ASSERT_TRUE(pty_wait_settings(rec, raw, 10));
    for (const char *key : {"h", "i", "!", "\x04"}) {
        ASSERT_TRUE(pty_send(rec, key));
        // The uneven pauses give the recording a rhythm to compare, and each stays well below the
        // two seconds after which strokelog gives up.
        usleep(key[0] == 'h' ? 700000 : 300000);
    }
    run_result r = pty_finish(rec, 10);
    // Status 0 shows that Ctrl-D ended the recording; a timeout would have given 2.
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    std::string stream = read_file(dir.file("keys.rec"));
    std::vector<stroke_record> recs = read_stream(stream);
    // Ctrl-D is recorded like any other key, so four keys make four records.
    ASSERT_EQ(recs.size(), 4u);

    playback p = play(stream);
    EXPECT_TRUE(p.result.exited && p.result.exit_code == 0) << describe(p.result);
    ASSERT_EQ(p.result.err, "hi!\x04");
    for (size_t i = 1; i < recs.size(); i++) {
        // The replay is measured against the recorded times, not the pauses above, so a delay
        // while typing does not count as an error of strokeback.
        double recorded = seconds_of(recs[i]) - seconds_of(recs[i - 1]);
        double replayed = p.at[i] - p.at[i - 1];
        EXPECT_GE(replayed, recorded - 0.05) << "key " << i;
        EXPECT_LE(replayed, recorded + 0.5) << "key " << i;
    }
}

// The usage, and nothing else: no record is read (its input never ends) and no key is played.
TEST(Strokeback, HelpPrintsTheUsageOnly) {
    std::string usage = expect_help_only("strokeback");
    EXPECT_TRUE(usage.starts_with("Usage: strokeback [-h|--help]")) << usage;
    // The usage goes to standard output, so when that is full, even the help must end with status
    // 1 and say why.
    run_result r = run_with_full_stdout({bin_path("strokeback"), "--help"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "strokeback: stdout: No space left on device\n");
}

} // namespace
