// Test support: run the suite's programs as a student would and capture what they do.
#pragma once

#include <sched.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace demo_test {

// Full path of a program built into the build tree's bin/ folder.
std::string bin_path(const std::string &program);
// Full path of a test-only program built into the build tree's tests/ folder.
std::string test_bin_path(const std::string &program);
// Full path of a file of the source tree, e.g. "examples/tasks.txt".
std::string source_path(const std::string &relative);

struct run_options {
    std::string cwd;                    // empty: the test's own working directory
    std::vector<std::string> env;       // "NAME=value" entries set or replaced in the child
    std::vector<std::string> unset_env; // names removed from the child's environment
    double timeout_seconds = 30;        // the child is killed (SIGKILL) when it runs longer
    bool stdin_closed = false;          // true: standard input is /dev/null-like (closed pipe)
    bool stdin_held_open = false; // true: standard input is a pipe never written to nor closed
};

struct run_result {
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
    bool exited = false;    // ended through exit
    int exit_code = -1;     // its status when exited
    int signal = 0;         // the signal that ended it, when not exited
    bool timed_out = false; // killed by the time-out
};

// A program started in the background; finish or kill it by pid.
struct child_process {
    pid_t pid = -1;
    int in_fd = -1;  // write end of its standard input
    int out_fd = -1; // read end of its standard output
    int err_fd = -1; // read end of its standard error
};

// Starts argv[0] (a path) with argv; stdin, stdout and stderr are pipes.
child_process start_program(const std::vector<std::string> &argv, const run_options &opts = {});
// Writes input to the child's standard input (then closes it), collects its output until it
// ends or the time-out passes (then kills it), and reaps it.
run_result finish_program(child_process &child, const std::string &input = "",
                          double timeout_seconds = 30);
// Kills a background child with SIGKILL and reaps it; what it wrote is returned.
run_result kill_program(child_process &child);
// start_program followed by finish_program.
run_result run_program(const std::vector<std::string> &argv, const std::string &input = "",
                       const run_options &opts = {});

// Describes how a child ended, for assertion messages: "exit 0", "signal 9", "timed out".
std::string describe(const run_result &r);

// A fresh directory under TMPDIR (or /tmp), removed with all its contents at scope exit.
struct temp_dir {
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    std::string path;
    std::string file(const std::string &name) const {
        return path + "/" + name;
    }
};

// Whole-file helpers for fixtures.
void write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

// Tests built with a sanitizer run every program several times slower; tests that repeat a run
// many times to catch races repeat it this many times fewer (the sanitizers find races from the
// order of events, not from luck).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int sanitizer_slowdown = 5;
#else
constexpr int sanitizer_slowdown = 1;
#endif

// Pins the calling thread, and so the programs it starts, to its first allowed processor while in
// scope, so that the programs' threads take turns on one processor.
struct one_cpu {
    one_cpu();
    ~one_cpu();
    one_cpu(const one_cpu &) = delete;
    one_cpu &operator=(const one_cpu &) = delete;
    cpu_set_t saved;
    bool pinned = false;
};

// Splits text into lines without their newlines (a last line without newline counts too).
std::vector<std::string> split_lines(const std::string &text);

} // namespace demo_test
