// The synchronisation demos' command line: -h and --help print the usage and start no thread;
// a standard output that cannot be written is reported.
#include "cli_checks.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace demo_test;

const char *const programs[] = {"bbuf-one", "bbuf-many", "guarded-count"};

TEST(SynchCommandLine, HelpStartsNoThread) {
    for (const std::string program : programs) {
        std::string usage = expect_help_only(program);
        EXPECT_TRUE(usage.starts_with("Usage: " + program + " [-h|--help]\n")) << usage;
        // Every thread of these programs writes lines that name a function: "consumer(): ...".
        EXPECT_EQ(usage.find("()"), std::string::npos) << usage;
    }
}

TEST(SynchCommandLine, OutputThatCannotBeWrittenIsReported) {
    struct full_case {
        std::vector<std::string> args;
        int status;
        std::string err_end;
    };
    const full_case cases[] = {
        // guarded-count's two lines are its standard output.
        {{"guarded-count"}, 1, "guarded-count: stdout: No space left on device\n"},
        // The bounded buffers write only to standard error: nothing to lose on standard output.
        {{"bbuf-one"}, 0, "consumer(): get 18.\n"},
        {{"bbuf-one", "--help"}, 1, "bbuf-one: stdout: No space left on device\n"},
        {{"bbuf-many", "-h"}, 1, "bbuf-many: stdout: No space left on device\n"},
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
