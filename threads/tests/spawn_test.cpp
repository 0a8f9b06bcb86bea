// Runs thread-spawn and prio-rouse many times and checks every line, each thread's order and
// the identifiers and addresses they print; runs frame-trio, their plain-call counterpart.
#include "interleave.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>

namespace {

using namespace demo_test;

const std::string ready = R"(thread ([1-9][0-9]*) active\.)";
const std::string address = R"(&x == 0x([1-9a-f][0-9a-f]*))";

// main_0's lines up to its ready_print line.
std::vector<step> creating() {
    std::vector<step> s;
    for (const char *w : {"A", "B", "C"}) {
        s.push_back({std::string(R"(creating process_)") + w + R"(\(\) \.\.\.)"});
        s.push_back({R"(done\.)"});
    }
    s.push_back({ready, 'i'});
    return s;
}

writer worker(const std::string &name, const std::string &args, bool with_address) {
    writer w{name, {{name + R"(\( )" + args + R"( \) created\.)"}}};
    if (with_address)
        w.steps.push_back({address, 'x'});
    w.steps.push_back({ready, 'i'});
    w.steps.push_back({name + R"(\(\) exit\.)"});
    return w;
}

interleave_check spawn_check() {
    writer main_0{"main_0", creating()};
    main_0.steps.push_back({R"(mp_user_main\(\) exit\.)"});
    return {{main_0, worker("process_A", "0,1,2", true), worker("process_B", "1,3,5", true),
             worker("process_C", "2,3,5", true)},
            true};
}

interleave_check rouse_check() {
    writer main_0{"main_0", creating()};
    main_0.steps.push_back({R"(prio_rouse C, B, A\. )"});
    main_0.steps.push_back({ready, 'i'});
    main_0.steps.push_back({R"(mp_user_main\(\) exit\.)"});
    return {{main_0, worker("process_A", "0,1,2", false), worker("process_B", "1,3,5", false),
             worker("process_C", "2,3,5", false)}};
}

// Identifiers and addresses are printed whole: on a 64-bit system they need more than 32 bits.
void expect_full_width(const std::string &text) {
    if (sizeof(void *) < 8)
        return;
    std::smatch m;
    for (const auto &line : split_lines(text)) {
        if (std::regex_match(line, m, std::regex(ready))) {
            EXPECT_GT(std::stoul(m[1]), 0xfffffffful) << line;
        }
        if (std::regex_match(line, m, std::regex(address))) {
            EXPECT_GT(std::stoul(m[1], nullptr, 16), 0xfffffffful) << line;
        }
    }
}

// The address checks need each worker's x on its thread's real stack. AddressSanitizer, when it
// looks for uses of locals after their function returned (detect_stack_use_after_return, on by
// default in newer runtimes), moves locals into frames of its own away from the stacks: the
// programs run here with that option off, after whatever options the caller set.
run_options locals_on_real_stacks() {
    const char *asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    run_options opts;
    opts.env.push_back("ASAN_OPTIONS=" + options + "detect_stack_use_after_return=0");
    return opts;
}

// Runs the program (after the command in front, if any) and checks each run's trace.
void run_many(const std::string &program, const interleave_check &check, size_t lines, int runs,
              std::vector<std::string> front = {}) {
    front.push_back(bin_path(program));
    for (int run = 0; run < runs / sanitizer_slowdown; run++) {
        run_result r = run_program(front, "", locals_on_real_stacks());
        ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.out, "");
        auto got = split_lines(r.err);
        ASSERT_EQ(got.size(), lines) << r.err;
        ASSERT_EQ(r.err.back(), '\n');
        EXPECT_EQ(got.back(), "mp_user_main() exit.") << r.err;
        ASSERT_TRUE(check.explains(got)) << "run " << run << ":\n" << r.err;
        expect_full_width(r.err);
        std::set<std::string> xs;
        for (const auto &line : got)
            if (line.rfind("&x == ", 0) == 0)
                xs.insert(line);
        // thread-spawn's workers, alive together, have their x in three different stacks.
        EXPECT_EQ(xs.size(), check.x_below_own_id ? 3u : 0u) << r.err;
    }
}

TEST(ThreadSpawn, WorkersPrintRecordsAddressesAndTheirOwnIdentifiers) {
    run_many("thread-spawn", spawn_check(), 20, 50);
}

TEST(PrioRouse, RunsToItsEndWithTheDefaultScheduling) {
    // The requested priorities are refused or ignored here (see the program's comment).
    run_many("prio-rouse", rouse_check(), 19, 50);
}

// Only the program runs under the real-time policy, never this test process, and it is not
// pinned to one processor: a real-time thread that keeps a processor busy would starve the
// kernel's own work there.
TEST(PrioRouse, RunsToItsEndUnderARealTimePolicy) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "real-time runs are left to the plain build (the sanitizers' start-up and "
                    "exit are heavy work to do at real-time priority)";
#endif
    const std::vector<std::string> fifo = {"/usr/bin/chrt", "-f", "1"};
    if (!file_exists(fifo[0]))
        GTEST_SKIP() << fifo[0] << " is missing";
    run_result probe = run_program({fifo[0], fifo[1], fifo[2], "/bin/true"});
    if (!probe.exited || probe.exit_code != 0)
        GTEST_SKIP() << "a real-time policy is not permitted here: " << probe.err;
    run_many("prio-rouse", rouse_check(), 19, 20, fifo);
    run_many("thread-spawn", spawn_check(), 20, 10, fifo);
}

TEST(PrioRouse, OnOneProcessor) {
    one_cpu pin;
    ASSERT_TRUE(pin.pinned);
    run_many("prio-rouse", rouse_check(), 19, 20);
    run_many("thread-spawn", spawn_check(), 20, 20);
}

// The checker must catch a line out of its thread's order and an identifier that is not the
// writer's own.
TEST(PrioRouse, CheckerRejectsBrokenTraces) {
    std::vector<std::string> good = {"creating process_A() ...", "done.",
                                     "creating process_B() ...", "done.",
                                     "creating process_C() ...", "done.",
                                     "thread 1000000 active.",   "process_A( 0,1,2 ) created.",
                                     "thread 2000000 active.",   "process_B( 1,3,5 ) created.",
                                     "process_A() exit.",        "thread 3000000 active.",
                                     "process_B() exit.",        "prio_rouse C, B, A. ",
                                     "thread 1000000 active.",   "process_C( 2,3,5 ) created.",
                                     "thread 4000000 active.",   "process_C() exit.",
                                     "mp_user_main() exit."};
    EXPECT_TRUE(rouse_check().explains(good));
    auto swapped = good;
    std::swap(swapped[7], swapped[10]); // process_A exits before it is created
    EXPECT_FALSE(rouse_check().explains(swapped));
    auto other_id = good;
    other_id[14] = "thread 4000000 active."; // main_0's second line with a worker's identifier
    EXPECT_FALSE(rouse_check().explains(other_id));
    auto torn = good;
    torn[13] = "prio_rouse C, B, A.";
    EXPECT_FALSE(rouse_check().explains(torn));
}

// In thread-spawn each worker's x must lie just below its own identifier.
TEST(ThreadSpawn, CheckerRejectsAnAddressFarFromItsThread) {
    auto hex = [](unsigned long v) {
        char text[32];
        std::snprintf(text, sizeof text, "&x == 0x%lx", v);
        return std::string(text);
    };
    std::vector<std::string> lines = {
        "creating process_A() ...", "done.", "creating process_B() ...",  "done.",
        "creating process_C() ...", "done.", "thread 68719476736 active."};
    const char *workers[][2] = {{"A", "0,1,2"}, {"B", "1,3,5"}, {"C", "2,3,5"}};
    unsigned long id = 1ul << 32;
    for (const auto &w : workers) {
        std::string name = std::string("process_") + w[0];
        lines.push_back(name + "( " + w[1] + " ) created.");
        lines.push_back(hex(id - 0x100)); // just below its own identifier
        lines.push_back("thread " + std::to_string(id) + " active.");
        lines.push_back(name + "() exit.");
        id += 1ul << 24;
    }
    lines.push_back("mp_user_main() exit.");
    EXPECT_TRUE(spawn_check().explains(lines));
    lines[8] = hex((1ul << 32) + (1ul << 24) - 0x100); // process_A's x below process_B's id
    EXPECT_FALSE(spawn_check().explains(lines));
}

TEST(FrameTrio, CallsTheThreeFunctionsInTurn) {
    run_result r = run_program({bin_path("frame-trio")});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.err, "");
    auto lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 12u) << r.out;
    const char *calls[][2] = {{"A", "0,1,2"}, {"B", "1,3,5"}, {"C", "2,3,5"}};
    for (int f = 0; f < 3; f++) {
        std::string name = std::string("function_") + calls[f][0];
        EXPECT_EQ(lines[4 * f], "calling " + name + "() ...");
        EXPECT_EQ(lines[4 * f + 1], name + "( " + calls[f][1] + " ) called.");
        EXPECT_TRUE(std::regex_match(lines[4 * f + 2], std::regex(address))) << lines[4 * f + 2];
        EXPECT_EQ(lines[4 * f + 3], "done.");
    }
    expect_full_width(r.out);
}

} // namespace
