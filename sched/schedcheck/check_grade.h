// schedcheck: the answer against the run, and the verdict.
#pragma once

#include "check_answer.h"
#include "check_run.h"

// Compares what the answer holds (the timeline, the figures, the averages) with the run and
// prints the verdict on standard output: one line when all is right, else for the timeline the
// first stretch that differs with the run's reason and the kind of each error found, and for the
// figures each wrong value with the right one and how it is computed. Returns the exit status:
// 0 when all is right, 1 when something is wrong.
int grade(const check_run *run, const check_answer *a);
