// Test support: run a program on a new pseudo-terminal, type at it and read what it prints.
#pragma once

#include "test_support.h"

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace demo_test {

struct pty_options {
    std::string cwd;         // empty: the test's own working directory
    std::string stdout_path; // empty: standard output is the terminal; else this file (created)
};

// A program running on a terminal of its own. The test keeps the terminal's slave side open too,
// so its settings can still be read after the program has ended. The destructor kills a program
// that is still running (by pid) and closes both sides.
struct pty_child {
    pid_t pid = -1;
    int master = -1;   // what the test writes is typed; what the program prints is read here
    int slave = -1;    // the program's terminal
    termios initial{}; // the terminal's settings before the program started
    pty_child() = default;
    pty_child(const pty_child &) = delete;
    pty_child &operator=(const pty_child &) = delete;
    ~pty_child();
};

// Starts argv[0] (a path) with argv as a session leader whose controlling terminal, standard
// input, output and error are a new pseudo-terminal. Returns false when that failed.
bool pty_start(pty_child &child, const std::vector<std::string> &argv,
               const pty_options &opts = {});
// Types bytes at the program. Returns false when they could not all be written.
bool pty_send(const pty_child &child, const std::string &bytes);
// Reads what the program prints: until `until` appears in what was read (when not empty) or
// the time-out passes, whichever comes first.
std::string pty_read(const pty_child &child, double timeout_seconds, const std::string &until = "");
// The terminal's current settings.
bool pty_settings(const pty_child &child, termios &settings);
// Waits until the terminal's settings satisfy `ready` (for example: line editing switched off).
bool pty_wait_settings(const pty_child &child, bool (*ready)(const termios &),
                       double timeout_seconds);
// Waits for the program to end (killing it with SIGKILL after the time-out), reads what it
// printed after the last pty_read and reaps it. `out` of the result holds that output.
run_result pty_finish(pty_child &child, double timeout_seconds);
// True when two sets of terminal settings are the same in every field.
bool same_settings(const termios &a, const termios &b);

} // namespace demo_test
