// Runs teecopy and passthru on real pipes and files: bytes of every value, empty input, files that
// exist or cannot be made, standard input that cannot be read and outputs that refuse bytes.
#include "test_support.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace demo_test;

std::string random_bytes(size_t n) {
    std::mt19937 gen(20240611);
    std::string s(n, '\0');
    for (auto &c : s)
        c = static_cast<char>(gen() % 256);
    return s;
}

// Runs a command line through /bin/sh in dir, with $0 the program and $1 the file name.
run_result shell(const std::string &dir, const std::string &script, const std::string &program,
                 const std::string &file, const std::string &input = "") {
    run_options opts;
    opts.cwd = dir;
    return run_program({"/bin/sh", "-c", script, bin_path(program), file}, input, opts);
}

// The command line of passthru, or of teecopy with file.
std::vector<std::string> copy_argv(const std::string &program, const std::string &file) {
    if (program == "teecopy")
        return {bin_path(program), file};
    return {bin_path(program)};
}

mode_t mode_of(const std::string &path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(StreamCopy, CopiesMegabytesOfEveryByteValueThroughPipes) {
    temp_dir dir;
    std::string input = random_bytes(5 * 1024 * 1024 + 777);
    ASSERT_NE(input.find('\0'), std::string::npos);
    run_result pass = run_program({bin_path("passthru")}, input);
    EXPECT_TRUE(pass.exited && pass.exit_code == 0) << describe(pass) << "\n" << pass.err;
    EXPECT_TRUE(pass.out == input) << "passthru changed the bytes (" << pass.out.size() << ")";
    run_result tee = run_program({bin_path("teecopy"), dir.file("copy")}, input);
    EXPECT_TRUE(tee.exited && tee.exit_code == 0) << describe(tee) << "\n" << tee.err;
    EXPECT_TRUE(tee.out == input) << "teecopy's standard output differs (" << tee.out.size() << ")";
    EXPECT_TRUE(read_file(dir.file("copy")) == input) << "teecopy's file differs";
    EXPECT_EQ(pass.err + tee.err, "");
}

TEST(StreamCopy, EmptyInputCopiesNothingAndLeavesAnEmptyFile) {
    temp_dir dir;
    // A new file gets 0666 less the creation mask.
    run_result tee = shell(dir.path, "umask 027; exec \"$0\" \"$1\"", "teecopy", "new");
    EXPECT_TRUE(tee.exited && tee.exit_code == 0) << describe(tee);
    EXPECT_EQ(tee.out + tee.err, "");
    EXPECT_TRUE(file_exists(dir.file("new")));
    EXPECT_EQ(read_file(dir.file("new")), "");
    EXPECT_EQ(mode_of(dir.file("new")), 0640u);
    run_result pass = run_program({bin_path("passthru")});
    EXPECT_TRUE(pass.exited && pass.exit_code == 0) << describe(pass);
    EXPECT_EQ(pass.out + pass.err, "");
}

TEST(StreamCopy, TeecopyOverwritesAnExistingFileAndKeepsItsMode) {
    temp_dir dir;
    write_file(dir.file("old"), std::string(5000, 'o'));
    ASSERT_EQ(chmod(dir.file("old").c_str(), 0604), 0);
    run_result r = run_program({bin_path("teecopy"), dir.file("old")}, "new text\n");
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(r.out, "new text\n");
    EXPECT_EQ(read_file(dir.file("old")), "new text\n");
    EXPECT_EQ(mode_of(dir.file("old")), 0604u);
}

TEST(StreamCopy, WrongArgumentsGiveUsageAndReadNothing) {
    temp_dir dir;
    // What the program leaves unread, cat shows.
    const std::string after = "; status=$?; cat; exit $status";
    run_result none = shell(dir.path, "\"$0\"" + after, "teecopy", "", "input\n");
    EXPECT_TRUE(none.exited && none.exit_code == 1) << describe(none);
    EXPECT_EQ(none.err, "Usage: " + bin_path("teecopy") + " filename\n");
    EXPECT_EQ(none.out, "input\n");
    run_result two = shell(dir.path, "\"$0\" a b" + after, "teecopy", "", "input\n");
    EXPECT_TRUE(two.exited && two.exit_code == 1) << describe(two);
    EXPECT_EQ(two.err, "Usage: " + bin_path("teecopy") + " filename\n");
    EXPECT_EQ(two.out, "input\n");
    EXPECT_FALSE(file_exists(dir.file("a")) || file_exists(dir.file("b")));
    run_result pass = shell(dir.path, "\"$0\" x" + after, "passthru", "", "input\n");
    EXPECT_TRUE(pass.exited && pass.exit_code == 1) << describe(pass);
    EXPECT_EQ(pass.err, "Usage: " + bin_path("passthru") + "\n");
    EXPECT_EQ(pass.out, "input\n");
}

TEST(StreamCopy, AFileThatCannotBeCreatedIsReportedBeforeAnythingIsRead) {
    temp_dir dir;
    run_result r = shell(dir.path, "\"$0\" \"$1\"; status=$?; cat; exit $status", "teecopy",
                         "/dev/null/x", "input\n");
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "/dev/null/x: Not a directory\n");
    EXPECT_EQ(r.out, "input\n");
}

TEST(StreamCopy, StandardInputThatCannotBeReadIsReported) {
    temp_dir dir;
    // A directory opened as standard input fails every read.
    run_result tee = shell(dir.path, "exec \"$0\" \"$1\" < .", "teecopy", "out");
    EXPECT_TRUE(tee.exited && tee.exit_code == 1) << describe(tee);
    EXPECT_EQ(tee.err, "stdin: Is a directory\n");
    EXPECT_EQ(tee.out, "");
    EXPECT_TRUE(file_exists(dir.file("out")));
    run_result pass = shell(dir.path, "exec \"$0\" < .", "passthru", "");
    EXPECT_TRUE(pass.exited && pass.exit_code == 1) << describe(pass);
    EXPECT_EQ(pass.err, "stdin: Is a directory\n");
}

TEST(StreamCopy, AFailedWriteIsReportedWithItsDestination) {
    temp_dir dir;
    std::string input = random_bytes(3000);
    // Standard output refuses: the block does not reach the file either.
    run_result out = shell(dir.path, "exec \"$0\" \"$1\" > /dev/full", "teecopy", "f", input);
    EXPECT_TRUE(out.exited && out.exit_code == 1) << describe(out);
    EXPECT_EQ(out.err, "stdout: No space left on device\n");
    EXPECT_EQ(read_file(dir.file("f")), "");
    run_result pass = shell(dir.path, "exec \"$0\" > /dev/full", "passthru", "", input);
    EXPECT_TRUE(pass.exited && pass.exit_code == 1) << describe(pass);
    EXPECT_EQ(pass.err, "stdout: No space left on device\n");
    // The file refuses: the first block has gone to standard output already.
    run_result file = run_program({bin_path("teecopy"), "/dev/full"}, input);
    EXPECT_TRUE(file.exited && file.exit_code == 1) << describe(file);
    EXPECT_EQ(file.err, "/dev/full: No space left on device\n");
    EXPECT_TRUE(file.out == input.substr(0, 1024)) << file.out.size() << " bytes";
}

// Runs argv with standard input from in, standard output to out and standard error to err, under
// a file size limit with SIGXFSZ ignored: a write that crosses the limit is cut short, and the
// next one fails with EFBIG. Returns the wait status.
int run_with_file_limit(const std::vector<std::string> &argv, const std::string &in,
                        const std::string &out, const std::string &err, rlim_t limit) {
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit rl = {limit, limit};
        signal(SIGXFSZ, SIG_IGN);
        int i = open(in.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
            setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

TEST(StreamCopy, AWriteCutShortIsContinuedNotDroppedSilently) {
    // 2048 bytes against a limit of 1536: the second block's write takes 512 bytes; the rest of
    // the block must be written too, and that write fails, so the copy cannot end as a success.
    temp_dir dir;
    write_file(dir.file("in"), random_bytes(2048));
    for (const char *program : {"passthru", "teecopy"}) {
        SCOPED_TRACE(program);
        int status = run_with_file_limit(copy_argv(program, dir.file("copy")), dir.file("in"),
                                         dir.file("out"), dir.file("err"), 1536);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(read_file(dir.file("err")), "stdout: File too large\n");
        EXPECT_EQ(read_file(dir.file("out")), read_file(dir.file("in")).substr(0, 1536));
    }
}

TEST(StreamCopy, EachBlockIsPassedOnAsSoonAsItIsRead) {
    temp_dir dir;
    for (const char *program : {"passthru", "teecopy"}) {
        SCOPED_TRACE(program);
        child_process child = start_program(copy_argv(program, dir.file("copy")));
        ASSERT_GT(child.pid, 0);
        ASSERT_EQ(write(child.in_fd, "one line\n", 9), 9);
        // The line must come out while the input is still open.
        pollfd p = {child.out_fd, POLLIN, 0};
        std::string got;
        char buf[64];
        ssize_t n = 1;
        for (int waited = 0; got.size() < 9 && n > 0 && waited < 100; waited++) {
            if (poll(&p, 1, 100) > 0 && (n = read(child.out_fd, buf, sizeof buf)) > 0)
                got.append(buf, static_cast<size_t>(n));
        }
        EXPECT_EQ(got, "one line\n");
        if (std::string(program) == "teecopy") {
            // The file gets the block just after standard output does.
            std::string copied;
            for (int waited = 0; copied.size() < 9 && waited < 100; waited++) {
                copied = read_file(dir.file("copy"));
                if (copied.size() < 9)
                    usleep(100000);
            }
            EXPECT_EQ(copied, "one line\n");
        }
        run_result r = finish_program(child, "two\n");
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
        EXPECT_EQ(r.out, "two\n");
    }
}

} // namespace
