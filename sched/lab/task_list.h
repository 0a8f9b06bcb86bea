// The scheduling lab's task list, read the same way by every program of the lab (schedsim,
// schedcheck, schedview --tasks, schedreal). One task a line:
//     n ARRIVAL NAME LENGTH PRIORITY [FREQ TIME]
// Every line that does not begin with 'n' is skipped (comments "#", blank lines, anything else).
// The fields are read as "%c %d %s %d %d": white space of any length between them (none needed
// after the n), a name of any bytes but white space. A line is read in pieces of 1023 bytes, as a
// 1024-byte fgets buffer would hand it out, and each piece is judged as a line of its own by its
// first byte; a NUL byte ends a line. The rules, each refused with "PROGRAM: line N: what":
// - every line that begins with 'n' holds the five fields, with numbers that fit an int;
// - the length is 0 or more;
// - in the textbook mode (and every program that runs tasks over time) the arrival is 0 or more;
// - with arrivals (-a, and those programs): what follows the priority is nothing or FREQ TIME, two
// numbers of 0 or
//   more (FREQ 0: no I/O); without arrivals every task arrives at 0 and does no I/O, and
//   anything after the priority is ignored;
// - with unique_names (every program that keys its figures on names, and the textbook mode): no
//   name twice; the classic run of schedsim runs a name given twice as two tasks;
// - with a priority range (tickets, nice values): the priority field lies in it (a nice value
//   outside it is named in the message).
#pragma once

#include "engine.h"

#include <cstddef>

struct task_list_rules {
    const char *program; // the messages' first word
    int status;          // the exit status of a refused list
    bool arrivals;       // arrivals and I/O are honoured
    bool textbook;       // the textbook mode: a negative arrival is refused even when ignored
    bool unique_names;
    bool priority_range; // the priority field must lie in priority_lo..priority_hi
    int priority_lo, priority_hi;
    const char *priority_why; // the message for one outside it
    // When set, the message instead: a printf format in which %d stands for the value.
    const char *priority_value_why = nullptr;
};

struct task_list {
    lab_task *task; // in list order; the names are kept until the program ends
    size_t count;
};

// Reads the task list from file (null or "-": standard input) under rules into *list. A file that
// cannot be read ends the program with "PROGRAM: FILE: <reason>"; a line that breaks a rule, with
// "PROGRAM: line N: what". Both with rules->status.
void read_task_list(const char *file, const task_list_rules *rules, task_list *list);

// Ends the program with "PROGRAM: line N: what" and rules->status.
[[noreturn]] void bad_task_line(const task_list_rules *rules, long number, const char *what);
