// Runs heapwalk with small rings and checks its listing against a model of the ring walk.
#include "test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace demo_test;

// True when s is "0x" and from min to max lowercase hexadecimal digits.
bool is_hex_field(const std::string &s, size_t min, size_t max) {
    if (s.size() < 2 + min || s.size() > 2 + max || s.compare(0, 2, "0x") != 0)
        return false;
    return s.find_first_not_of("0123456789abcdef", 2) == std::string::npos;
}

struct sizes {
    int min = 400, max = 4000, unit = 1;
};

// The sizes that the listing must show, in record order: the ring walk replayed with the same
// unseeded random() sequence (seed 1), starting at the last record and passing the head (0).
std::vector<unsigned> expected_sizes(int active, int count, sizes s = {}) {
    srandom(1);
    std::vector<long> held(static_cast<size_t>(active < 0 ? 1 : active + 1), -1);
    size_t at = held.size() - 1;
    for (int i = 0; i < count; i++) {
        int r = static_cast<int>(random());
        held[at] = static_cast<long>(r % (s.max - s.min) + s.min) * s.unit;
        at = at + 1 == held.size() ? 0 : at + 1;
    }
    std::vector<unsigned> out;
    for (size_t i = 1; i < held.size(); i++)
        if (held[i] >= 0)
            out.push_back(static_cast<unsigned>(held[i]));
    return out;
}

// Checks the line format and returns the listed sizes.
std::vector<unsigned> listed_sizes(const run_result &r) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<unsigned> out;
    for (const auto &l : split_lines(r.out)) {
        size_t blank = l.find(' ');
        std::string addr = l.substr(0, blank);
        std::string size = blank == std::string::npos ? "" : l.substr(blank + 1);
        if (!is_hex_field(addr, 8, 16) || !is_hex_field(size, 8, 8)) {
            ADD_FAILURE() << "bad line: " << l;
            continue;
        }
        EXPECT_NE(std::stoull(addr, nullptr, 16), 0u) << l;
        out.push_back(static_cast<unsigned>(std::stoul(size, nullptr, 16)));
    }
    return out;
}

run_result heapwalk(std::vector<std::string> args) {
    args.insert(args.begin(), bin_path("heapwalk"));
    return run_program(args);
}

TEST(Heapwalk, ListingFollowsTheRingWalk) {
    struct walk_case {
        std::vector<std::string> args;
        int active, count;
        sizes s;
        size_t lines;
    };
    const walk_case cases[] = {
        {{"-a", "0", "-c", "50"}, 0, 50, {}, 0},
        {{"-a", "1", "-c", "1"}, 1, 1, {}, 1},
        {{"-a", "3", "-c", "2"}, 3, 2, {}, 1}, // the third record's block; the head's is not listed
        {{"-a", "5", "-c", "100"}, 5, 100, {}, 5},
        {{"-a", "4", "-c", "0"}, 4, 0, {}, 0},
        {{"-a", "10", "-c", "1000", "-m", "500", "-l", "100", "-u", "8"},
         10,
         1000,
         {100, 500, 8},
         10},
        {{"-a", "300", "-c", "250"}, 300, 250, {}, 249},
        // The later value wins; -x selects nothing and 7 is a plain word: both are skipped.
        {{"-a", "9", "-c", "30", "-a", "2", "-xyz", "7", "-active", "6"}, 6, 30, {}, 6},
    };
    for (const auto &c : cases) {
        std::string label;
        for (const auto &a : c.args)
            label += a + " ";
        SCOPED_TRACE(label);
        std::vector<unsigned> got = listed_sizes(heapwalk(c.args));
        EXPECT_EQ(got.size(), c.lines);
        EXPECT_EQ(got, expected_sizes(c.active, c.count, c.s));
        for (unsigned size : got) {
            EXPECT_GE(size, static_cast<unsigned>(c.s.min * c.s.unit));
            EXPECT_LT(size, static_cast<unsigned>(c.s.max * c.s.unit));
            EXPECT_EQ(size % static_cast<unsigned>(c.s.unit), 0u);
        }
    }
}

TEST(Heapwalk, BadSettingsAreRefused) {
    struct bad_case {
        std::vector<std::string> args;
        const char *err;
    };
    const bad_case cases[] = {
        {{"-l", "500", "-m", "500"},
         "heapwalk: MAXSIZE (-m 500) must be greater than MINSIZE (-l 500)\n"},
        {{"-m", "10"}, "heapwalk: MAXSIZE (-m 10) must be greater than MINSIZE (-l 400)\n"},
        {{"-m", "many"}, "heapwalk: MAXSIZE (-m 0) must be greater than MINSIZE (-l 400)\n"},
        {{"-u", "0"}, "heapwalk: MIN_UNIT (-u 0) must be greater than 0\n"},
        {{"-u", "-4"}, "heapwalk: MIN_UNIT (-u -4) must be greater than 0\n"},
        {{"-u", "600000"},
         "heapwalk: block sizes from 240000000 to 2399400000 bytes overflow an int\n"},
        {{"-l", "-2000000000", "-m", "2000000000"},
         "heapwalk: block sizes from -2000000000 to 1999999999 bytes overflow an int\n"},
        {{"-a", "1", "-c"}, "heapwalk: option -c needs a value\n"},
        {{"-active"}, "heapwalk: option -active needs a value\n"},
        {{"-a", "3000000000"}, "heapwalk: value 3000000000 of option -a does not fit in an int\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        run_result r = heapwalk(c.args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Runs heapwalk with an address-space limit of 128 MiB, so that no run can take the machine's
// memory whatever it asks for.
run_result heapwalk_limited(const std::string &args) {
    return run_program(
        {"/bin/sh", "-c", "ulimit -v 131072 && exec " + bin_path("heapwalk") + args});
}

TEST(Heapwalk, AllocationFailureIsAnErrorNotSuccess) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so the address-space "
                    "limit that keeps these runs safe cannot be set";
#endif
    // The default ring of a thousand million records runs out of memory while it is built.
    run_result r = heapwalk_limited("");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "malloc error\n");
    EXPECT_EQ(r.out, "");
    // A block that cannot be had (about 2 GB): nothing is listed.
    r = heapwalk_limited(" -a 2 -c 3 -l 2000000000 -m 2000000001");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "malloc error\n");
    EXPECT_EQ(r.out, "");
}

// Run with no address-space limit, heapwalk sets one itself (at most 512 MiB), so that a ring
// too big for memory ends in "malloc error" instead of taking the machine's memory. Thirty
// million records (about 960 MB) are over that. A data-size limit of 2 GiB, which heapwalk leaves
// alone, keeps the run bounded even if its own limit were missing.
TEST(Heapwalk, SetsItsOwnAddressSpaceLimitWhenThereIsNone) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "heapwalk sets no address-space limit under AddressSanitizer";
#endif
    run_options opts;
    opts.timeout_seconds = 300;
    run_result r = run_program({"/bin/sh", "-c",
                                "ulimit -v unlimited && ulimit -d 2097152 && exec " +
                                    bin_path("heapwalk") + " -a 30000000 -c 0"},
                               "", opts);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "malloc error\n");
    EXPECT_EQ(r.out, "");
}

} // namespace
