// The memory programs' -h/--help (the usage, and nothing else done) and their output on a full
// device (an error, never success).
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <time.h>

namespace {

using namespace demo_test;

const char *const programs[] = {"heapwalk", "mapcopy", "mapcopy-advise", "mapshare", "lockpool"};

// The names in a folder, "." and ".." left out.
std::vector<std::string> names_in(const std::string &path) {
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr)
        return {"(cannot be read)"};
    while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

// Each program, asked for help in an empty folder (also after other words, for heapwalk, whose
// options may come in any order), prints its usage on standard output at once and ends with
// status 0: no file made (mapshare would make one named --help), no endless loop (lockpool), no
// ring built (heapwalk would end in "malloc error" seconds later).
TEST(MemoryPrograms, HelpPrintsTheUsageAndDoesNothingElse) {
    std::vector<std::vector<std::string>> runs;
    for (const char *program : programs)
        for (const char *help : {"-h", "--help"})
            runs.push_back({program, help});
    runs.push_back({"heapwalk", "-a", "5", "--help"});
    runs.push_back({"heapwalk", "-c", "10", "-help"}); // only the letter after '-' counts
    runs.push_back({"mapcopy", "--help", "from", "to"});
    for (const auto &args : runs) {
        std::string label;
        for (const auto &a : args)
            label += a + " ";
        SCOPED_TRACE(label);
        temp_dir dir;
        std::vector<std::string> argv = args;
        argv[0] = bin_path(args[0]);
        run_options opts;
        opts.cwd = dir.path;
        opts.timeout_seconds = 10;
        timespec start{}, end{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        run_result r = run_program(argv, "", opts);
        clock_gettime(CLOCK_MONOTONIC, &end);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
        EXPECT_EQ(r.out.rfind("Usage: " + args[0] + " ", 0), 0u) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(names_in(dir.path).empty()) << "a file was made: " << names_in(dir.path)[0];
        EXPECT_LT(end.tv_sec - start.tv_sec, 2 * sanitizer_slowdown) << "help took seconds";
    }
}

// A file really named -h is still a file to the programs that take a path, as ./-h.
TEST(MemoryPrograms, FileNamedHelpIsReachableAsDotSlash) {
    temp_dir dir;
    write_file(dir.file("-h"), "data\n");
    run_options opts;
    opts.cwd = dir.path;
    opts.timeout_seconds = 60;
    for (const char *program : {"mapcopy", "mapcopy-advise"}) {
        SCOPED_TRACE(program);
        run_result r = run_program({bin_path(program), "./-h", "./--help"}, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << r.err;
        EXPECT_EQ(read_file(dir.file("--help")), "data\n");
    }
    run_result r = run_program({bin_path("mapshare"), "./-h"}, "", opts);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    std::string after = read_file(dir.file("-h"));
    ASSERT_EQ(after.size(), 5u);
    int counter = 0;
    memcpy(&counter, after.data(), sizeof counter);
    EXPECT_EQ(counter, 10000) << "mapshare counted in another file";
}

// With standard output on /dev/full, whatever a program printed there is lost: it says so as
// "NAME: stdout: <system error text>" and ends with status 1, for a few lines that wait in the
// buffer until the exit as for a listing that fills the buffer on the way.
TEST(MemoryPrograms, OutputOnAFullDeviceIsAnError) {
    const std::vector<std::vector<std::string>> runs = {
        {"heapwalk", "-a", "5", "-c", "100"},
        {"heapwalk", "-a", "3000", "-c", "5000"},
        {"heapwalk", "--help"},
        {"mapcopy", "--help"},
        {"mapcopy-advise", "-h"},
        {"mapshare", "--help"},
        {"lockpool", "--help"},
    };
    for (const auto &args : runs) {
        std::string command = "exec " + bin_path(args[0]);
        for (size_t i = 1; i < args.size(); i++)
            command += " " + args[i];
        SCOPED_TRACE(command);
        temp_dir dir;
        run_options opts;
        opts.cwd = dir.path;
        run_result r = run_program({"/bin/sh", "-c", command + " >/dev/full"}, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.err, args[0] + ": stdout: " + strerror(ENOSPC) + "\n");
    }
}

} // namespace
