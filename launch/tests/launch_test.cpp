// Runs the launchers and compares what comes out with the started programs run directly.
#include "cli_checks.h"
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace demo_test;

bool have_cal() {
    return access("/usr/bin/cal", X_OK) == 0;
}

void expect_success(const run_result &r) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
}

TEST(Launchers, LaunchCalPrintsWhatCalPrints) {
    if (!have_cal())
        GTEST_SKIP() << "/usr/bin/cal is missing (Debian package ncal)";
    run_result direct = run_program({"/usr/bin/cal", "5", "1995"});
    ASSERT_NE(direct.out.find("May 1995"), std::string::npos) << direct.out;
    run_result r = run_program({bin_path("launch-cal"), "ignored", "arguments"});
    expect_success(r);
    EXPECT_EQ(r.out, direct.out);
    EXPECT_EQ(r.err, "");
}

TEST(Launchers, LaunchLsCalListsTheWorkingDirectoryThenPrintsTheCalendar) {
    if (!have_cal())
        GTEST_SKIP() << "/usr/bin/cal is missing (Debian package ncal)";
    run_result cal = run_program({"/usr/bin/cal", "12", "2006"});
    ASSERT_NE(cal.out.find("December 2006"), std::string::npos) << cal.out;
    temp_dir dir;
    run_options in_dir;
    in_dir.cwd = dir.path;
    in_dir.env = {"LC_ALL=C", "TZ=UTC"};

    run_result empty = run_program({bin_path("launch-ls-cal")}, "", in_dir);
    expect_success(empty);
    EXPECT_EQ(empty.out, "total 0\n" + cal.out);

    write_file(dir.file("notes.txt"), "some text\n");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    run_result ls = run_program({"/bin/ls", "-l"}, "", in_dir);
    ASSERT_NE(ls.out.find("notes.txt"), std::string::npos) << ls.out;
    run_result r = run_program({bin_path("launch-ls-cal")}, "", in_dir);
    expect_success(r);
    EXPECT_EQ(r.out, ls.out + cal.out);
    EXPECT_EQ(r.err, "");
}

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Reaps every child and adopted orphan; those still running after the time-out are killed by
// pid (the kernel lists this process's children) and false is returned.
bool reap_all(double timeout_seconds) {
    double deadline = now() + timeout_seconds;
    for (;;) {
        pid_t p = waitpid(-1, nullptr, WNOHANG);
        if (p < 0 && errno == ECHILD)
            return true;
        if (p == 0 && now() > deadline)
            break;
        if (p == 0)
            usleep(10000);
    }
    std::string children = read_file("/proc/self/task/" + std::to_string(gettid()) + "/children");
    for (const std::string &pid : split_lines(children + " ")) {
        size_t at = 0;
        while (at < pid.size()) {
            size_t end = pid.find(' ', at);
            if (end == std::string::npos)
                end = pid.size();
            if (end > at)
                kill(std::stoi(pid.substr(at, end - at)), SIGKILL);
            at = end + 1;
        }
    }
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    return false;
}

TEST(Launchers, LaunchWhoPsEndsWithStatusZeroAndTheListStillComesOut) {
    // Adopt the launcher's orphans so that they can be waited for here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    temp_dir dir;
    int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    fflush(stdout);
    pid_t launcher = fork();
    if (launcher == 0) {
        dup2(out, 1);
        dup2(out, 2);
        execl(bin_path("launch-who-ps").c_str(), "launch-who-ps", nullptr);
        _exit(127);
    }
    close(out);
    ASSERT_GT(launcher, 0);
    int status = 0;
    ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(reap_all(20)) << "the started programs did not end";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    // The header of the long process list, whatever else came out around it.
    std::string text = read_file(dir.file("out"));
    EXPECT_NE(text.find("UID"), std::string::npos) << text;
    EXPECT_NE(text.find("PPID"), std::string::npos) << text;
    EXPECT_NE(text.find("WCHAN"), std::string::npos) << text;
}

TEST(Launchers, FailedForkIsReportedAndEndsWithStatusOne) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the launcher as another user with no processes left";
    temp_dir dir;
    int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        // An unprivileged user whose process limit is already reached cannot fork.
        dup2(out, 1);
        dup2(out, 2);
        rlimit none{0, 0};
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
            setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(125);
        execl(bin_path("launch-cal").c_str(), "launch-cal", nullptr);
        _exit(126);
    }
    close(out);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 125 || WEXITSTATUS(status) == 126)
        GTEST_SKIP() << "could not run the launcher as user 65534 (status " << WEXITSTATUS(status)
                     << ")";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(dir.file("out")), "fork: Resource temporarily unavailable\n");
}

// -h and --help print the usage and start nothing: no line of ls, cal, who or ps comes out.
TEST(Launchers, HelpStartsNoProgram) {
    for (const std::string program : {"launch-cal", "launch-ls-cal", "launch-who-ps"}) {
        std::string usage = expect_help_only(program);
        EXPECT_TRUE(usage.starts_with("Usage: " + program + " [-h|--help]\n")) << usage;
        for (const char *started : {"total ", "Su Mo Tu", "PID"})
            EXPECT_EQ(usage.find(started), std::string::npos) << usage;
    }
}

// The launchers write nothing to standard output themselves, and the programs they start report
// their own failures; the usage, which is theirs, is checked like any output.
TEST(Launchers, AUsageThatCannotBeWrittenIsReported) {
    for (const std::string program : {"launch-cal", "launch-ls-cal", "launch-who-ps"}) {
        run_result r = run_with_full_stdout({bin_path(program), "--help"});
        EXPECT_TRUE(r.exited && r.exit_code == 1) << program << ": " << describe(r);
        EXPECT_EQ(r.err, program + ": stdout: No space left on device\n");
    }
}

} // namespace
