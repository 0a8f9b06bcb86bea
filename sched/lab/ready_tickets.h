// The tickets of the ready tasks by their place in the list, for a policy that draws a winning
// ticket: the ticket numbers are counted over the ready tasks in list order.
//
// It is equivalent to this plain walk over the list, which costs a step per task where the tree
// (a Fenwick tree of the tickets) costs a logarithm (bench/schedsim.sh, lottery's line):
//     for (pos = 0; ; ++pos) { if (ready[pos]) { if (w < tickets[pos]) return pos; w -=
//     tickets[pos]; } }
#pragma once

#include <cstdint>

struct ready_tickets {
    int64_t *tree; // tree[1..n]
    int n;
    int64_t top;   // the largest power of 2 not above n: the first step of a search
    int64_t total; // the tickets of all ready tasks
};

void tickets_init(ready_tickets *k, int n);
void tickets_free(ready_tickets *k);
// Adds tickets (negative: takes them away) at list position pos.
void tickets_add(ready_tickets *k, int pos, int64_t tickets);
// The list position whose tickets hold ticket number w (0 <= w < total).
int tickets_find(const ready_tickets *k, int64_t w);
// The tickets of the ready tasks before list position pos.
int64_t tickets_before(const ready_tickets *k, int pos);
