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
    const full_stdout_case cases[] = {
        // guarded-count's two lines are its standard output.
        {{"guarded-count"}, 1, "guarded-count: stdout: No space left on device\n"},
        // The bounded buffers write only to standard error: nothing to lose on standard output.
        {{"bbuf-one"}, 0, "consumer(): get 18.\n"},
        {{"bbuf-one", "--help"}, 1, "bbuf-one: stdout: No space left on device\n"},
        {{"bbuf-many", "-h"}, 1, "bbuf-many: stdout: No space left on device\n"},
    };
    for (const auto &c : cases)
        expect_full_stdout(c);
}

} // namespace
