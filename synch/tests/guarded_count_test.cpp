// Runs guarded-count many times: two lines, one per thread, at least one showing 10 and the
// other from 5 to 10, whatever the interleaving, on all processors and on one.
#include "test_support.h"

#include <gtest/gtest.h>
#include <regex>
#include <sched.h>

namespace {

using namespace demo_test;

run_options twenty_seconds() {
    run_options opts;
    opts.timeout_seconds = 20;
    return opts;
}

void run_many(int runs) {
    const std::regex line_re(R"(process_([AB])\(\) done\. shared_resource == (-?\d+)\.)");
    for (int run = 0; run < runs / sanitizer_slowdown; run++) {
        run_result r = run_program({bin_path("guarded-count")}, "", twenty_seconds());
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.err, "");
        auto lines = split_lines(r.out);
        ASSERT_EQ(lines.size(), 2u) << r.out;
        ASSERT_EQ(r.out.back(), '\n');
        std::smatch a, b;
        ASSERT_TRUE(std::regex_match(lines[0], a, line_re)) << r.out;
        ASSERT_TRUE(std::regex_match(lines[1], b, line_re)) << r.out;
        EXPECT_NE(a[1], b[1]) << "one line from each thread:\n" << r.out;
        int first = std::stoi(a[2]), second = std::stoi(b[2]);
        EXPECT_EQ(std::max(first, second), 10) << r.out;
        EXPECT_GE(std::min(first, second), 5) << r.out;
    }
}

TEST(GuardedCount, NoUpdateIsLost) {
    run_many(50);
}

TEST(GuardedCount, NoUpdateIsLostOnOneProcessor) {
    one_cpu pin;
    ASSERT_TRUE(pin.pinned);
    run_many(30);
}

} // namespace
