// The thread demos' command line: -h and --help print the usage and start no thread; a standard
// output that cannot be written is reported.
#include "cli_checks.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace demo_test;

const char *const programs[] = {"thread-spawn", "prio-rouse", "spin-two", "spin-three",
                                "frame-trio"};

TEST(ThreadsCommandLine, HelpStartsNoThread) {
    for (const std::string program : programs) {
        std::string usage = expect_help_only(program);
        EXPECT_TRUE(usage.starts_with("Usage: " + program + " [-h|--help]\n")) << usage;
        // Every line that these programs' threads and functions write names one: "process_A()".
        EXPECT_EQ(usage.find("()"), std::string::npos) << usage;
    }
}

TEST(ThreadsCommandLine, OutputThatCannotBeWrittenIsReported) {
    const full_stdout_case cases[] = {
        // frame-trio's twelve lines are its standard output.
        {{"frame-trio"}, 1, "frame-trio: stdout: No space left on device\n"},
        // The others write only to standard error: nothing to lose on standard output.
        {{"thread-spawn"}, 0, "mp_user_main() exit.\n"},
        {{"thread-spawn", "--help"}, 1, "thread-spawn: stdout: No space left on device\n"},
        {{"prio-rouse", "--help"}, 1, "prio-rouse: stdout: No space left on device\n"},
        {{"spin-two", "-h"}, 1, "spin-two: stdout: No space left on device\n"},
        {{"spin-three", "-h"}, 1, "spin-three: stdout: No space left on device\n"},
    };
    for (const auto &c : cases)
        expect_full_stdout(c);
}

} // namespace
