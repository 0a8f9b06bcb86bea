// Runs mapshare, anonymous and with a file, and checks what parent and child report.
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace demo_test;

// Checks one run's lines: the mapping's address, the child's start and end (at 1000 or more),
// the parent's 10000 counts in order and its last line.
void expect_shared_counting(const run_result &r) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = split_lines(r.err);
    ASSERT_GE(lines.size(), 4u) << r.err;
    // "mapped " and the address in 8 to 16 lowercase hexadecimal digits.
    std::string addr = lines[0].substr(std::min<size_t>(7, lines[0].size()));
    EXPECT_TRUE(lines[0].compare(0, 7, "mapped ") == 0 && addr.size() >= 8 && addr.size() <= 16 &&
                addr.find_first_not_of("0123456789abcdef") == std::string::npos)
        << lines[0];
    EXPECT_EQ(lines.back(), "end parent 10000 10000");
    int next = 1, start_child = -1, end_child = -1;
    for (size_t i = 1; i + 1 < lines.size(); i++) {
        int v = 0;
        if (sscanf(lines[i].c_str(), "parent %d", &v) == 1 &&
            lines[i] == "parent " + std::to_string(v)) {
            EXPECT_EQ(v, next) << "line " << i;
            next = v + 1;
        } else if (sscanf(lines[i].c_str(), "start child %d", &v) == 1 && start_child < 0) {
            start_child = static_cast<int>(i);
            EXPECT_LE(v, 1000) << lines[i];
        } else if (sscanf(lines[i].c_str(), "end child %d", &v) == 1 && end_child < 0) {
            end_child = static_cast<int>(i);
            EXPECT_GE(v, 1000) << lines[i];
            EXPECT_LE(v, 10000) << lines[i];
        } else {
            ADD_FAILURE() << "unexpected line " << i << ": " << lines[i];
        }
    }
    EXPECT_EQ(next, 10001);
    EXPECT_GT(start_child, 0);
    EXPECT_GT(end_child, start_child);
}

run_result mapshare(const std::vector<std::string> &args = {}) {
    std::vector<std::string> argv = {bin_path("mapshare")};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options opts;
    opts.timeout_seconds = 60;
    return run_program(argv, "", opts);
}

int first_int(const std::string &bytes) {
    int v = 0;
    memcpy(&v, bytes.data(), sizeof v);
    return v;
}

TEST(Mapshare, AnonymousMappingIsSharedWithTheChild) {
    expect_shared_counting(mapshare());
}

TEST(Mapshare, FileHoldsTheFinalCountAndKeepsTheRest) {
    temp_dir dir;
    std::string data(20000, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>('a' + i % 26);
    write_file(dir.file("counter"), data);
    expect_shared_counting(mapshare({dir.file("counter")}));
    std::string after = read_file(dir.file("counter"));
    ASSERT_EQ(after.size(), data.size());
    EXPECT_EQ(first_int(after), 10000);
    EXPECT_TRUE(after.substr(4) == data.substr(4));
}

TEST(Mapshare, NewOrShortFileIsGrownToHoldTheCounter) {
    for (const char *old : {"", "xy"}) {
        SCOPED_TRACE(std::string("old file \"") + old + "\"");
        temp_dir dir;
        if (*old != '\0')
            write_file(dir.file("counter"), old);
        expect_shared_counting(mapshare({dir.file("counter")}));
        std::string after = read_file(dir.file("counter"));
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(first_int(after), 10000);
    }
}

TEST(Mapshare, Failures) {
    run_result r = mapshare({"a", "b"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "Usage: " + bin_path("mapshare") + " [newfile]");
    r = mapshare({"/dev/null/counter"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "can't open /dev/null/counter\n");
    // A directory opens for reading only, so a read-write open fails too.
    temp_dir dir;
    r = mapshare({dir.path});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "can't open " + dir.path + "\n");
    // A device that cannot be grown to hold the counter.
    r = mapshare({"/dev/null"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, std::string("/dev/null: ") + strerror(EINVAL) + "\n");
}

} // namespace
