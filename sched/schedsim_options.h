// schedsim's command line: the options record and its reader.
#pragma once

#include "textbook.h"

#include <cstdint>

const int MAX_LEVELS = 64;

struct schedsim_options {
    textbook_policy policy; // -p
    bool textbook;          // -a, or a policy of the textbook mode only; else the classic run
    int quantum;
    bool arrivals; // -a: arrival times and I/O patterns are honoured
    int levels;
    int quanta[MAX_LEVELS];
    int allot;
    int boost;
    uint64_t seed;
    bool arrivals_first;
    bool explain;
    const char *file;   // the task list; null for standard input
    const char *answer; // schedcheck: the answer to check
};

// Fills *o from the command line of program ("schedsim", or "schedcheck": then two files, the
// task list and the answer). A usage error ends the run with the usage on standard error (status
// 1, for schedcheck 2), -h or --help with the usage on standard output (status 0).
void read_options(int argc, char **argv, schedsim_options *o, const char *program);
