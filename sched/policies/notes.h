// --explain lines that several policies share: why the first of a queue runs, or why the
// smallest of a heap does.
#pragma once

#include "engine.h"
#include "ready_heap.h"
#include "ready_queue.h"

// After t has been taken off q: "t RUNS: first in the ready queue (...)", RUNS being "runs" or
// "runs for at most Q".
void say_first(const run_view *run, const ready_queue *q, int t, const char *runs);
// After t (whose key was key) has been taken off h: t's key against the next best, and the
// tie's rule when they are equal.
void say_smallest(const run_view *run, const ready_heap *h, int t, const char *rule, int64_t key);
