// schedsim's command line: the options record and its reader.
#pragma once

#include "schedsim.h"
#include "textbook.h"

#include <cstdint>

const int MAX_LEVELS = 64;

struct schedsim_options {
    void (*policy)(QueuePtr); // fifo, sjf, pri or rr: the classic run (null in the textbook mode)
    bool textbook;            // -a, or a policy of the textbook mode only
    textbook_policy policy_of_textbook; // the policy, for the textbook mode
    int quantum;
    bool arrivals; // -a: arrival times and I/O patterns are honoured
    int levels;
    int quanta[MAX_LEVELS];
    int allot;
    int boost;
    uint64_t seed;
    bool arrivals_first;
    bool explain;
    const char *file; // the task list; null for standard input
};

// Fills *o from the command line; a usage error ends the run with the usage on standard error,
// -h or --help with the usage on standard output.
void read_options(int argc, char **argv, schedsim_options *o);
