// Asking early for the names of the tasks a few places ahead in a list. Nothing changes by it but
// the time a walk takes: it equals
//
//     void names_ahead_start(names_ahead *, QueuePtr) {}
//     void names_ahead_step(names_ahead *) {}
//
// The records of a sorted list lie in its order (queue_layout.cpp), but their names lie where the
// task list put them, in the order of the file: at random for the walk, each in a cache line of
// its own. A round robin that waits for each name as it prints its slice takes three times as
// long as one that asks for it eight records ahead (bench/schedsim.sh, the a, b and d columns at
// 1,000,000 tasks).
#include "names_ahead.h"

static const int AHEAD = 8;

void names_ahead_start(names_ahead *a, QueuePtr list) {
    a->at = list;
    for (int i = 0; i < AHEAD && a->at != nullptr; ++i)
        a->at = a->at->next;
}

void names_ahead_step(names_ahead *a) {
    if (a->at != nullptr) {
        __builtin_prefetch(a->at->name);
        a->at = a->at->next;
    }
}
