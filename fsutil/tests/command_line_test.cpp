// The file-system programs' command line: -h and --help print the usage and touch nothing, a file
// really named -h is still reached as ./-h, and a standard output that cannot be written is
// reported.
#include "cli_checks.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace demo_test;

TEST(FsutilCommandLine, HelpPrintsTheUsageLineAndNothingElse) {
    // The usage shows the name the program was started by, here its full path.
    const struct {
        std::string program, usage_after_name;
    } cases[] = {
        {"longlist", " filename \n"},     {"longlist-link", " filename \n"},
        {"longlist-dir", " filename \n"}, {"inode-find", " dirname/filename\n"},
        {"teecopy", " filename\n"},       {"passthru", "\n"},
    };
    for (const auto &c : cases) {
        std::string usage = expect_help_only(c.program);
        std::string start = c.program.starts_with("longlist") ? "Usage:% " : "Usage: ";
        EXPECT_EQ(usage, start + bin_path(c.program) + c.usage_after_name);
    }
}

TEST(FsutilCommandLine, AFileNamedDashHIsReachedAsDotSlashDashH) {
    temp_dir dir;
    write_file(dir.file("-h"), "hello\n");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("-h").c_str(), &st), 0);
    run_options opts;
    opts.cwd = dir.path;
    const std::string ino_line = "ino : " + std::to_string(st.st_ino) + "     path: -h\n";
    const struct {
        std::vector<std::string> args;
        std::string out_end; // the end of the line: the name as typed
    } cases[] = {
        {{"longlist", "./-h"}, " ./-h\n"},
        {{"longlist-link", "./-h"}, " ./-h \n"},
        {{"longlist-dir", "./-h"}, " ./-h\n"},
        {{"inode-find", "./-h"}, ino_line},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv = c.args;
        argv[0] = bin_path(argv[0]);
        run_result r = run_program(argv, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.err, "");
        if (c.args[0] == "inode-find")
            EXPECT_EQ(r.out, c.out_end);
        else // one line for a regular file of 6 bytes
            EXPECT_TRUE(r.out.starts_with("-rw") && r.out.find("       6 ") != std::string::npos &&
                        r.out.ends_with(c.out_end) && split_lines(r.out).size() == 1)
                << r.out;
    }
    run_result tee = run_program({bin_path("teecopy"), "./-h"}, "new\n", opts);
    EXPECT_TRUE(tee.exited && tee.exit_code == 0) << describe(tee) << "\n" << tee.err;
    EXPECT_EQ(tee.out, "new\n");
    EXPECT_EQ(read_file(dir.file("-h")), "new\n");
}

TEST(FsutilCommandLine, OutputThatCannotBeWrittenIsReported) {
    temp_dir dir;
    ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
    write_file(dir.file("d/file"), "x");
    // Listing lines of many entries fill the output buffer several times before the end.
    ASSERT_EQ(mkdir(dir.file("many").c_str(), 0755), 0);
    for (int i = 0; i < 300; i++)
        write_file(dir.file("many/entry-" + std::to_string(i)), "");
    const std::string full = ": stdout: No space left on device\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"longlist", "d/file"}, 1, "longlist" + full},
        {{"longlist-link", "d/file"}, 1, "longlist-link" + full},
        {{"longlist-dir", "d"}, 1, "longlist-dir" + full},
        {{"longlist-dir", "many"}, 1, "longlist-dir" + full},
        {{"inode-find", "d/file"}, 1, "inode-find" + full},
        // Nothing was written: only the failure itself is reported.
        {{"longlist", "missing"}, 1, "missing: No such file or directory\n"},
        {{"inode-find", "d/missing"}, 1, "missing: No such file or directory\n"},
        // The usage of -h/--help is output like any other.
        {{"longlist", "--help"}, 1, "longlist" + full},
        {{"longlist-link", "-h"}, 1, "longlist-link" + full},
        {{"longlist-dir", "--help"}, 1, "longlist-dir" + full},
        {{"inode-find", "-h"}, 1, "inode-find" + full},
        {{"teecopy", "--help"}, 1, "teecopy" + full},
        {{"passthru", "-h"}, 1, "passthru" + full},
    };
    run_options opts;
    opts.cwd = dir.path;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> argv = c.args;
        argv[0] = bin_path(argv[0]);
        run_result r = run_with_full_stdout(argv, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == c.status) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.err, c.err);
    }
}

} // namespace
