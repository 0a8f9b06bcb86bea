// Reading schedsim's task list: one task a line, "n <arrival> <name> <length> <priority>",
// optionally followed by "<io every> <io time>"; every line that does not begin with 'n' is
// skipped.
#pragma once

#include <cstddef>

// One task line as read.
struct task_line {
    long number;      // the line's number in the input, from 1
    int arrival;      // the second field
    const char *name; // not terminated: name_length bytes, valid until the next line is read
    size_t name_length;
    int length;
    int priority;
    int io_numbers;        // how many numbers followed the priority: 0, 1 or 2
    int io_every, io_time; // those two numbers, or 0
};

// Opens the task list: the named file, or standard input when file is null. A file that cannot
// be opened ends the run with "schedsim: FILE: <reason>".
void open_task_list(const char *file);

// Reads the next task line into *t; false at the end of the input. A task line whose fields
// cannot be read ends the run with "schedsim: line N: ..." (the reader does not judge values).
bool next_task_line(task_line *t);

// Ends the run with "schedsim: line N: what".
[[noreturn]] void bad_task_line(long number, const char *what);

// A copy of the line's name with its terminating NUL; null when no memory is left.
char *copy_task_name(const task_line *t);
