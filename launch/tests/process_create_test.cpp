// Calls both forms of process_create_l directly: the argument lists that reach the new program,
// the environment it inherits, and the child's report when the program cannot be run.
#include "process_create.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace demo_test;

struct child_run {
    pid_t pid = -1;
    pid_t reaped = -1;
    int status = 0;
    std::string out, err;
};

// Runs start() with standard output and error sent to files, then waits for the child it made.
template <typename F> child_run capture(F start) {
    temp_dir dir;
    child_run r;
    fflush(stdout);
    fflush(stderr);
    int saved_out = dup(1), saved_err = dup(2);
    int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved_out < 0 || saved_err < 0 || out < 0 || err < 0)
        return r;
    dup2(out, 1);
    dup2(err, 2);
    r.pid = start();
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    for (int fd : {saved_out, saved_err, out, err})
        close(fd);
    if (r.pid > 0)
        r.reaped = waitpid(r.pid, &r.status, 0);
    r.out = read_file(dir.file("out"));
    r.err = read_file(dir.file("err"));
    return r;
}

bool exited_with(const child_run &r, int code) {
    return r.reaped == r.pid && WIFEXITED(r.status) && WEXITSTATUS(r.status) == code;
}

TEST(ProcessCreate, MissingProgramIsReportedByTheChildWithItsPath) {
    child_run list = capture([] { return process_create_l("/nonexistent/prog", "prog", nullptr); });
    EXPECT_TRUE(exited_with(list, 1)) << list.status;
    EXPECT_EQ(list.err, "/nonexistent/prog: No such file or directory\n");
    EXPECT_EQ(list.out, "");

    child_run counted =
        capture([] { return process_create_l("/dev/null/prog", 1, "prog", nullptr); });
    EXPECT_TRUE(exited_with(counted, 1)) << counted.status;
    EXPECT_EQ(counted.err, "/dev/null/prog: Not a directory\n");
}

// A child whose exec failed ends without flushing the copy of the parent's stdio buffers that
// the fork gave it: what the parent had buffered is written once, by the parent.
TEST(ProcessCreate, FailedExecLeavesTheParentsBufferedOutputAlone) {
    for (bool counted : {false, true}) {
        SCOPED_TRACE(counted ? "counted form" : "list form");
        temp_dir dir;
        FILE *f = fopen(dir.file("buffered").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("written once\n", f); // still in f's buffer at the fork
        child_run r =
            counted ? capture([] { return process_create_l("/nonexistent", 1, "x", nullptr); })
                    : capture([] { return process_create_l("/nonexistent", "x", nullptr); });
        EXPECT_EQ(fclose(f), 0);
        EXPECT_TRUE(exited_with(r, 1)) << r.status;
        EXPECT_EQ(read_file(dir.file("buffered")), "written once\n");
    }
}

// The shell prints its $0, its arguments and a variable of the inherited environment.
const char *script = "printf '%s|' \"$0\" \"$@\"; printf '%s\\n' \"$LAUNCH_TEST_VALUE\"";

TEST(ProcessCreate, ListFormPassesAtMostTenStringsAndTheEnvironment) {
    setenv("LAUNCH_TEST_VALUE", "inherited", 1);
    child_run r = capture([] {
        return process_create_l("/bin/sh", "sh", "-c", script, "zero", "1", "2", "3", "4", "5", "6",
                                "7", "8", nullptr);
    });
    unsetenv("LAUNCH_TEST_VALUE");
    EXPECT_TRUE(exited_with(r, 0)) << r.status << " " << r.err;
    // sh, -c, the script, then seven strings: $0 and six arguments; "7" and "8" are dropped.
    EXPECT_EQ(r.out, "zero|1|2|3|4|5|6|inherited\n");

    child_run few =
        capture([] { return process_create_l("/bin/sh", "sh", "-c", script, nullptr); });
    EXPECT_TRUE(exited_with(few, 0));
    EXPECT_EQ(few.out, "sh|\n");
}

TEST(ProcessCreate, CountedFormPassesExactlyCountStrings) {
    setenv("LAUNCH_TEST_VALUE", "inherited", 1);
    child_run r = capture([] {
        return process_create_l("/bin/sh", 5, "sh", "-c", script, "zero", "one", "two", nullptr);
    });
    unsetenv("LAUNCH_TEST_VALUE");
    EXPECT_TRUE(exited_with(r, 0)) << r.status << " " << r.err;
    EXPECT_EQ(r.out, "zero|one|inherited\n");
}

} // namespace
