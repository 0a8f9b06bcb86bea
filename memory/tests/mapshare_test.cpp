// Runs mapshare, anonymous and with a file, and checks what parent and child report.
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace demo_test;

// Takes the line that starts with prefix (and holds a number) out of text; its value goes to value
// and its position in text is returned (npos when there is none). A child's line may fall
// anywhere, even after the parent's "end parent 10000 ", which has no newline.
size_t take_line(std::string &text, const std::string &prefix, int &value) {
    size_t at = text.find(prefix);
    if (at == std::string::npos)
        return at;
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    value = atoi(text.substr(at + prefix.size(), end - at - prefix.size()).c_str());
    text.erase(at, end - at);
    return at;
}

// Checks one run's output: the mapping's address, the child's start and its end (at 1000 or
// more), and, around the child's lines, the parent's 10000 counts in order and its last line.
void expect_shared_counting(const run_result &r) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.out, "");
    std::string rest = r.err;
    int start_value = -1, end_value = -1;
    size_t start_at = take_line(rest, "start child ", start_value);
    size_t end_at = take_line(rest, "end child ", end_value);
    ASSERT_NE(start_at, std::string::npos) << "no start child line";
    ASSERT_NE(end_at, std::string::npos) << "no end child line";
    EXPECT_LE(start_at, end_at);
    EXPECT_GE(start_value, 0);
    EXPECT_GE(end_value, 1000);
    EXPECT_LE(end_value, 10000);

    // "mapped " and the address in 8 to 16 lowercase hexadecimal digits.
    size_t nl = rest.find('\n');
    ASSERT_NE(nl, std::string::npos) << rest;
    std::string addr = rest.substr(0, nl);
    EXPECT_TRUE(addr.compare(0, 7, "mapped ") == 0 && addr.size() >= 15 && addr.size() <= 23 &&
                addr.find_first_not_of("0123456789abcdef", 7) == std::string::npos)
        << addr;
    std::string parent;
    for (int i = 1; i <= 10000; i++)
        parent += "parent " + std::to_string(i) + "\n";
    parent += "end parent 10000 10000\n";
    EXPECT_TRUE(rest.substr(nl + 1) == parent) << "the parent's lines differ:\n" << rest;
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

// When the parent dies before the count reaches 1000 (killed, or by SIGPIPE when a pager that
// reads its lines quits), the child must not spin on for ever. The test makes itself the
// orphan's new parent (a subreaper), so that it can wait for it and clean it up by pid.
TEST(Mapshare, ChildStopsWhenTheParentIsGone) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << strerror(errno);
    child_process parent = start_program({bin_path("mapshare")});
    ASSERT_GT(parent.pid, 0);
    // The parent sleeps a second before it counts: the child starts meanwhile.
    std::string err;
    auto started = [&err] {
        size_t at = err.find("start child ");
        return at != std::string::npos && err.find('\n', at) != std::string::npos;
    };
    time_t until = time(nullptr) + 30;
    while (!started() && time(nullptr) < until) {
        pollfd p = {parent.err_fd, POLLIN, 0};
        char buf[4096];
        ssize_t got = poll(&p, 1, 200) > 0 ? read(parent.err_fd, buf, sizeof buf) : 0;
        if (got > 0)
            err.append(buf, static_cast<size_t>(got));
    }
    std::string pid_text = std::to_string(parent.pid);
    std::ifstream children("/proc/" + pid_text + "/task/" + pid_text + "/children");
    pid_t child = 0;
    children >> child;
    run_result r = kill_program(parent); // the child, if any, is the test's own now
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(started()) << err;
    if (child <= 0)
        GTEST_SKIP() << "/proc does not list a process's children here";
    EXPECT_EQ(r.signal, SIGKILL) << describe(r);
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        ended = waitpid(child, nullptr, WNOHANG) == child;
        if (!ended)
            usleep(100000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the child still ran 30 seconds after its parent was killed";
}

} // namespace
