// Runs bbuf-one and bbuf-many many times and checks each trace against what a bounded buffer
// of three slots promises, whatever the interleaving: the lines themselves, each thread's
// order, at most three items in the ring, first in first out, every item put and taken once.
#include "test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sched.h>

namespace {

using namespace demo_test;

run_options twenty_seconds() {
    run_options opts;
    opts.timeout_seconds = 20;
    return opts;
}

struct cast {
    std::vector<std::string> producers;
    std::vector<std::string> consumers;
};

// Checks one run's standard error; returns an empty string or what is wrong with it.
std::string check_trace(const std::string &err, const cast &who) {
    const std::regex line_re(R"(([a-z_A-Z]+)\(\): (started\.|put (\d+)\.|get (\d+)\.))");
    std::map<std::string, std::vector<std::string>> lines_of; // each thread's lines in order
    std::map<std::string, std::vector<int>> values_of;        // each thread's items in order
    std::vector<int> puts, gets;                              // all items, in order
    if (!err.empty() && err.back() != '\n')
        return "the last line has no newline";
    auto lines = split_lines(err);
    for (size_t n = 0; n < lines.size(); n++) {
        std::smatch m;
        const std::string &line = lines[n];
        std::string at = "line " + std::to_string(n + 1) + " \"" + line + "\": ";
        if (!std::regex_match(line, m, line_re))
            return at + "not a trace line";
        std::string name = m[1];
        bool producer = std::count(who.producers.begin(), who.producers.end(), name) > 0;
        bool consumer = std::count(who.consumers.begin(), who.consumers.end(), name) > 0;
        if (!producer && !consumer)
            return at + "unknown thread";
        if (lines_of[name].empty() != (m[2] == "started."))
            return at + "a thread's first line, and only that, is its start line";
        lines_of[name].push_back(line);
        if (m[3].matched) {
            if (!producer)
                return at + "a consumer put an item";
            puts.push_back(std::stoi(m[3]));
            values_of[name].push_back(puts.back());
        } else if (m[4].matched) {
            if (!consumer)
                return at + "a producer took an item";
            gets.push_back(std::stoi(m[4]));
            values_of[name].push_back(gets.back());
            if (gets.size() > puts.size() || gets.back() != puts[gets.size() - 1])
                return at + "not the oldest item in the ring";
        }
        if (puts.size() > gets.size() + 3)
            return at + "more than three items in the ring";
    }
    std::vector<int> ten;
    for (int i = 0; i < 10; i++)
        ten.push_back(2 * i);
    for (const auto &p : who.producers)
        if (values_of[p] != ten)
            return p + " did not put 0, 2, ..., 18 in order";
    for (const auto &c : who.consumers) {
        if (lines_of[c].empty())
            return c + " wrote no start line";
        if (values_of[c].size() > 10)
            return c + " took more than ten items";
    }
    if (gets.size() != puts.size())
        return std::to_string(puts.size()) + " items put but " + std::to_string(gets.size()) +
               " taken";
    size_t threads = who.producers.size() + who.consumers.size();
    if (lines.size() != threads + 2 * puts.size())
        return "wrong number of lines";
    return "";
}

void run_many(const std::string &program, const cast &who, int runs) {
    for (int run = 0; run < runs / sanitizer_slowdown; run++) {
        run_result r = run_program({bin_path(program)}, "", twenty_seconds());
        ASSERT_TRUE(r.exited && r.exit_code == 0) << "run " << run << ": " << describe(r) << "\n"
                                                  << r.err;
        EXPECT_EQ(r.out, "");
        std::string fault = check_trace(r.err, who);
        ASSERT_EQ(fault, "") << "run " << run << ":\n" << r.err;
    }
}

const cast one_pair = {{"producer"}, {"consumer"}};
const cast many = {{"producer_A", "producer_B"}, {"consumer_A", "consumer_B", "consumer_C"}};

TEST(BoundedBuffer, OneProducerOneConsumer) {
    run_many("bbuf-one", one_pair, 50);
    // 22 lines, the puts and the gets each 0, 2, ..., 18: the checker's promises in full.
    run_result r = run_program({bin_path("bbuf-one")});
    EXPECT_EQ(split_lines(r.err).size(), 22u);
}

TEST(BoundedBuffer, TwoProducersThreeConsumersEndAfterTwentyItems) {
    run_many("bbuf-many", many, 50);
}

TEST(BoundedBuffer, OnOneProcessorToo) {
    one_cpu pin;
    ASSERT_TRUE(pin.pinned);
    run_many("bbuf-one", one_pair, 20);
    run_many("bbuf-many", many, 20);
}

// The checker itself must catch the faults it is there for.
TEST(BoundedBuffer, CheckerRejectsBrokenTraces) {
    std::string good;
    good += "consumer(): started.\nproducer(): started.\n";
    for (int i = 0; i < 10; i++)
        good += "producer(): put " + std::to_string(2 * i) + ".\nconsumer(): get " +
                std::to_string(2 * i) + ".\n";
    EXPECT_EQ(check_trace(good, one_pair), "");
    const std::pair<std::string, std::string> broken[] = {
        {"get 0.\n", "get 2.\n"},                                         // out of order
        {"put 18.\nconsumer(): get 18.\n", "put 18.\nconsumer(): get 1"}, // torn line
        {"consumer(): get 18.\n", ""},                                    // item left behind
        {"consumer(): started.\n", ""},                                   // no start line
        {"get 18.\n", "get 18."},                                         // unfinished line
    };
    for (const auto &[from, to] : broken) {
        std::string bad = good;
        bad.replace(bad.find(from), from.size(), to);
        EXPECT_NE(check_trace(bad, one_pair), "") << bad;
    }
    std::string ahead = "consumer(): started.\nproducer(): started.\n";
    for (int i = 0; i < 4; i++)
        ahead += "producer(): put " + std::to_string(2 * i) + ".\n";
    EXPECT_NE(check_trace(ahead, one_pair).find("more than three"), std::string::npos);
}

} // namespace
