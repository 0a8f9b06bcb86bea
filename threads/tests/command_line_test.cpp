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
    struct full_case {
        std::vector<std::string> args;
        int status;
        std::string err_end;
    };
    const full_case cases[] = {
        // frame-trio's twelve lines are its standard output.
        {{"frame-trio"}, 1, "frame-trio: stdout: No space left on device\n"},
        // The others write only to standard error: nothing to lose on standard output.
        {{"thread-spawn"}, 0, "mp_user_main() exit.\n"},
        {{"thread-spawn", "--help"}, 1, "thread-spawn: stdout: No space left on device\n"},
        {{"prio-rouse", "--help"}, 1, "prio-rouse: stdout: No space left on device\n"},
        {{"spin-two", "-h"}, 1, "spin-two: stdout: No space left on device\n"},
        {{"spin-three", "-h"}, 1, "spin-three: stdout: No space left on device\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<std::string> argv = c.args;
        argv[0] = bin_path(argv[0]);
        run_result r = run_with_full_stdout(argv);
        EXPECT_TRUE(r.exited && r.exit_code == c.status) << describe(r) << "\n" << r.err;
        EXPECT_TRUE(r.err.ends_with(c.err_end)) << r.err;
    }
}

} // namespace
