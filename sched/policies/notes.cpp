// The --explain lines of notes.h.
#include "notes.h"

// Both functions explain a choice already made. The chosen task must be off the queue or heap by
// then, so what is left in front is the runner-up to compare with, and nothing left means it was
// the only ready task.
void say_first(const run_view *run, const ready_queue *q, int t, const char *runs) {
    const run_task *k = &run->task[t];
    if (queue_empty(q))
        say(run, run->now, "%s %s: the only ready task", k->name, runs);
    else
        say(run, run->now, "%s %s: first in the ready queue (queued at %d; next %s, queued at %d)",
            k->name, runs, k->joined, run->task[q->head].name, run->task[q->head].joined);
}

void say_smallest(const run_view *run, const ready_heap *h, int t, const char *rule, int64_t key) {
    const run_task *k = &run->task[t];
    const heap_entry *next = ready_heap_top(h);
    if (next == nullptr) {
        say(run, run->now, "%s runs: the only ready task", k->name);
        return;
    }
    const run_task *other = &run->task[next->task];
    // int64_t need not be long long, which %lld expects, so both keys are converted first.
    long long a = key, b = next->key;
    // Keys 3 and 5 print "3 < 5"; keys 3 and 3 with arrivals 0 and 2 print "arrived at 0 < 2".
    if (key < next->key)
        say(run, run->now, "%s runs: %s (%lld < %lld of %s)", k->name, rule, a, b, other->name);
    else if (k->arrival < other->arrival)
        say(run, run->now, "%s runs: %s (%lld = %lld of %s; arrived at %d < %d)", k->name, rule, a,
            b, other->name, k->arrival, other->arrival);
    else
        say(run, run->now, "%s runs: %s (%lld = %lld of %s; earlier in the list)", k->name, rule, a,
            b, other->name);
}
