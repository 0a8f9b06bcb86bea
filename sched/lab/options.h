// The command line of the lab's simulating programs (schedsim, and schedcheck, which takes the
// same options): the options record and its reader. The usage text, the list of policies, which
// options belong to which policy and which policies need a quantum all come from the registry of
// policies (policies/policy.h).
#pragma once

#include "engine.h"
#include "task_list.h"

#include <cstdio>

struct lab_options {
    lab_settings settings; // the policy and its settings
    bool textbook;         // -a, or a policy of the textbook mode only; else the classic run
    bool arrivals;         // -a: arrival times and I/O patterns are honoured
    const char *files[2];  // the files named (schedsim: the task list or null; schedcheck: two)
};

// How a program takes these options: its name, the lines of usage before the options, how many
// files follow them (schedsim: at most one, the task list; schedcheck: exactly two; taskgen's
// question: none), the status of a usage error; or, for a program that checks options it does
// not run (taskgen), what to do with a refusal instead of the usage.
struct options_form {
    const char *program;
    const char *usage_head; // ends in a newline
    const char *files_help; // the usage line of the files, or null
    int files;              // 0: none; 1: an optional task list; 2: two files, both needed
    int usage_status;
    void (*refuse)(const char *message); // does not return; null: the message and the usage
};

// Fills *o from the command line. A usage error ends the run with the message and the usage on
// standard error (status form->usage_status), -h or --help with the usage on standard output
// (status 0).
void read_options(int argc, char **argv, const options_form *form, lab_options *o);

// The rules by which a program that runs o reads the task list (task_list.h): arrivals and I/O
// with -a, the textbook mode's checks, the range that the policy gives the priority field; names
// must differ in the textbook mode, and always when keyed is set (a program that keys on names).
void list_rules(const lab_options *o, const char *program, int status, bool keyed,
                task_list_rules *rules);

// The rules of the textbook mode, the policies' own included, as --help prints them.
void print_rules(FILE *out);
