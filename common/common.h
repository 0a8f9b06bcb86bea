// Helpers that several of the suite's programs share: the one way to end after a failure, the
// check of standard output at exit, whole writes on a descriptor, the answer to -h/--help, and
// the one decimal parser.
#pragma once

#include <cstddef>

// Ends the program after a failure: flushes standard output, then writes
// "PROGRAM: WHAT: <strerror(error)>\n" on standard error (": <text>" left out when error is 0)
// and exits with status 1. WHAT is format (printf's) with its arguments. Standard output goes
// first, so that what the program printed comes before the message where both reach one place.
[[noreturn]] void fatal(const char *program, int error, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Registers a check that runs when the program exits (through exit or a return from main): it
// flushes standard output and, when anything written there was lost (a full disk, a closed
// pipe), says "PROGRAM: stdout: <system error text>" on standard error and ends with status 1.
// Output that reached the file stays. Call it first thing in main.
void check_stdout_at_exit(const char *program);

// The same check at once, for a program that goes on for ever and would never reach its exit:
// when standard output has failed, the message above and status 1.
void check_stdout_now(const char *program);

// Flushes standard output at once, for a program that must show its output before a newline
// or that must stop when its output fails. Returns false when standard output has failed (now or
// before); the error is kept for the check above, which then names it.
bool flush_stdout();

// Writes all n bytes of buf to fd, continuing after a write that took part of them and retrying
// one that a signal interrupted. Returns true when all were written, false on failure (errno set).
bool write_all(int fd, const void *buf, size_t n);

// When the first argument is -h or --help: prints usage on standard output and exits with status
// 0, doing nothing else. A file really named -h is still reachable as ./-h.
void answer_help(int argc, char **argv, const char *usage);

// For a program that takes exactly count arguments and whose usage names it as it was started:
// usage_format holds one %s for argv[0]. -h or --help print that usage on standard output (status
// 0); any other number of arguments prints it on standard error and ends with status 1.
void check_arguments(int argc, char **argv, int count, const char *usage_format)
    __attribute__((format(printf, 4, 0)));

// Reads text as a decimal number from lo to hi (an optional sign, digits, nothing else; leading
// zeros are decimal, never octal) into *value. Returns false, leaving *value alone, otherwise.
bool parse_decimal(const char *text, long lo, long hi, long *value);
