// The lab's model of several processors: round robin on N processors with one shared queue or a
// queue each, caches that make a task run faster where it is warm, and work stealing. The rules
// are in multicpu.cpp and in schedsim --help.
#pragma once

#include "engine.h"

// Runs tasks[0..count) on s->cpus processors (2 or more) and writes the trace to out: the slice
// lines with " cpu K", the end, the averages, then a "cpu K: busy B, warm W" line per processor.
// A task whose cpus= names a processor the run does not have ends the program with its line.
void run_multicpu(const lab_task *tasks, size_t count, const lab_settings *s, trace_out *out);

// The model's rules, as --help prints them.
extern const char multicpu_rules[];
