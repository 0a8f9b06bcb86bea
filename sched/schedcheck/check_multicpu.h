// schedcheck with several processors (--cpus): the answer's slices, each on its processor,
// against the run's.
#pragma once

#include "check_run.h"

#include <string>
#include <vector>

// The kinds of error a timeline of several processors shows, and the first case of each.
struct multicpu_findings {
    std::vector<std::string> kinds; // "wrong processor: line 3: ..." and so on, in the kinds' order
};

// The first stretch, on any processor, where the answer (mine, in order of start) and the run
// part, with the run's reason; "" when there is none. Every kind of error found goes into
// *found, each with its first case and how many more there are.
std::string multicpu_difference(const check_run *run, const std::vector<check_slice> &mine,
                                multicpu_findings *found);
