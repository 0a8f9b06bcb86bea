// Checks that every program's command line shares: -h and --help answered without side effects,
// and standard output on a full device.
#pragma once

#include "test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace demo_test {

// The names in a folder, "." and ".." left out.
inline std::vector<std::string> folder_entries(const std::string &path) {
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr)
        return {"(cannot open " + path + ")"};
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    return names;
}

// Runs the program with --help and with -h, each in an empty folder of its own, with a standard
// input that never ends and is never written to (a program that reads it is killed by the
// time-out): both must end with status 0, the same usage on standard output, nothing on
// standard error, and leave the folder empty. Returns the usage.
inline std::string expect_help_only(const std::string &program) {
    std::string usage;
    for (const char *flag : {"--help", "-h"}) {
        SCOPED_TRACE(program + " " + flag);
        temp_dir dir;
        run_options opts;
        opts.cwd = dir.path;
        opts.stdin_held_open = true;
        opts.timeout_seconds = 10;
        run_result r = run_program({bin_path(program), flag}, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
        EXPECT_NE(r.out, "") << "no usage";
        EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(folder_entries(dir.path), std::vector<std::string>{});
        if (usage.empty())
            usage = r.out;
        else
            EXPECT_EQ(r.out, usage) << "-h and --help differ";
    }
    return usage;
}

// Runs argv (argv[0] a path) with its standard output on /dev/full, opened by a shell that then
// becomes the program.
inline run_result run_with_full_stdout(const std::vector<std::string> &argv,
                                       const std::string &input = "",
                                       const run_options &opts = {}) {
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return run_program(shell, input, opts);
}

// One run with standard output on /dev/full: the arguments (the program's name first), the
// status it must end with, and how its standard error must end.
struct full_stdout_case {
    std::vector<std::string> args;
    int status;
    std::string err_end;
};

inline void expect_full_stdout(const full_stdout_case &c) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> argv = c.args;
    argv[0] = bin_path(argv[0]);
    run_result r = run_with_full_stdout(argv);
    EXPECT_TRUE(r.exited && r.exit_code == c.status) << describe(r) << "\n" << r.err;
    EXPECT_TRUE(r.err.ends_with(c.err_end)) << r.err;
}

} // namespace demo_test
