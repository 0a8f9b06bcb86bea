// Runs guarded-count many times: two lines, one per thread, at least one showing 10 and the
// other from 5 to 10, whatever the interleaving, on all processors and on one.
#include "test_support.h"

#include <gtest/gtest.h>
#include <regex>
#include <sched.h>

namespace {

using namespace demo_test;

// Under the sanitizers every run is several times slower; a fifth of the runs keeps the test
// quick, and the sanitizers find a race from the order of events, not from luck.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
const int slowdown = 5;
#else
const int slowdown = 1;
#endif

run_options twenty_seconds() {
    run_options opts;
    opts.timeout_seconds = 20;
    return opts;
}

void run_many(int runs) {
    const std::regex line_re(R"(process_([AB])\(\) done\. shared_resource == (-?\d+)\.)");
    for (int run = 0; run < runs / slowdown; run++) {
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
    cpu_set_t saved, one;
    sched_getaffinity(0, sizeof saved, &saved);
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        first++;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    run_many(30);
    sched_setaffinity(0, sizeof saved, &saved);
}

} // namespace
