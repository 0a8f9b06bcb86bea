// fatal: what a program prints before a failure comes first, then one line on standard error in
// the suite's form "PROGRAM: what failed: system error text" (without the last part when there
// is no error number), and the program ends with status 1.
#include "common.h"
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Fatal, FlushesOutputThenWritesTheMessageAndEndsWithStatusOne) {
    struct fatal_case {
        int error;
        std::string bytes; // standard output and error together, as the pipe received them
    };
    const fatal_case cases[] = {
        {0, "listed so far; demo: can't open missing\n"},
        {ENOENT,
         std::string("listed so far; demo: can't open missing: ") + strerror(ENOENT) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.error));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0) << strerror(errno);
        fflush(stdout); // nothing of the test's own output may wait in the child's copy
        pid_t pid = fork();
        ASSERT_GE(pid, 0) << strerror(errno);
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            printf("listed so far; "); // no newline: it waits in the buffer until a flush
            fatal("demo", c.error, "can't open %s", "missing");
        }
        close(fds[1]);
        std::string bytes;
        char buf[256];
        ssize_t got;
        while ((got = read(fds[0], buf, sizeof buf)) > 0)
            bytes.append(buf, static_cast<size_t>(got));
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
        EXPECT_EQ(bytes, c.bytes);
    }
}

} // namespace
