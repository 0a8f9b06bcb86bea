// Runs spin-two and spin-three many times: each worker writes its five lines, 0 to 4 in order,
// whatever the interleaving, on all processors and on one.
#include "interleave.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

using namespace demo_test;

// Builds the expected output: one writer per name, with five steps in the order that worker must
// print them. The steps are regular expressions, hence the escaped asterisks, parentheses and full
// stop; a name goes in unescaped, so it must hold no special characters.
interleave_check workers(const std::vector<std::string> &names) {
    interleave_check c;
    for (const auto &name : names) {
        writer w{name, {}};
        for (int i = 0; i < 5; i++)
            w.steps.push_back(
                {R"(\*\*\* )" + name + R"(\(\) looped )" + std::to_string(i) + R"( times\.)"});
        c.writers.push_back(w);
    }
    return c;
}

void run_many(const std::string &program, const std::vector<std::string> &names, int runs) {
    interleave_check check = workers(names);
    // Integer division scales the count down: 50 runs with a slowdown of 10 would give 5.
    for (int run = 0; run < runs / sanitizer_slowdown; run++) {
        run_result r = run_program({bin_path(program)});
        // A failed ASSERT returns from run_many only, so a caller goes on to its next statement.
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.out, "");
        auto lines = split_lines(r.err);
        // Two names need 10 lines, three need 15; a shorter output stops here, before back() reads
        // the last character.
        ASSERT_EQ(lines.size(), 5 * names.size()) << r.err;
        ASSERT_EQ(r.err.back(), '\n');
        ASSERT_TRUE(check.explains(lines)) << "run " << run << ":\n" << r.err;
    }
}

TEST(Spin, TwoWorkersFiveLinesEach) {
    run_many("spin-two", {"process_A", "process_B"}, 50);
}

TEST(Spin, ThreeWorkersFiveLinesEach) {
    run_many("spin-three", {"process_A", "process_B", "process_C"}, 50);
}

TEST(Spin, OnOneProcessor) {
    // Named so that it lives until the test ends, across both run_many calls.
    one_cpu pin;
    ASSERT_TRUE(pin.pinned);
    run_many("spin-two", {"process_A", "process_B"}, 20);
    run_many("spin-three", {"process_A", "process_B", "process_C"}, 20);
}

TEST(Spin, CheckerRejectsAWorkerOutOfOrder) {
    interleave_check c = workers({"process_A", "process_B"});
    std::vector<std::string> lines;
    for (int i = 0; i < 5; i++)
        for (const char *w : {"A", "B"})
            lines.push_back(std::string("*** process_") + w + "() looped " + std::to_string(i) +
                            " times.");
    EXPECT_TRUE(c.explains(lines));
    std::swap(lines[0], lines[2]);
    EXPECT_FALSE(c.explains(lines));
    lines.pop_back();
    EXPECT_FALSE(c.explains(lines));
}

} // namespace
