// The tickets of the ready tasks by their place in the list, for a policy that draws a winning
// ticket: the ticket numbers are counted over the ready tasks in list order.
//
// It is equivalent to this plain walk over the list, which costs a step per task where the tree
// costs a logarithm (bench/schedsim.sh, lottery's line):
//     for (pos = 0; ; ++pos) { if (ready[pos]) { if (w < tickets[pos]) return pos; w -=
//     tickets[pos]; } }
// The positions are grouped in blocks of 16: a Fenwick tree of the blocks' tickets finds the
// block that holds a ticket, and a walk over its 16 positions finds the position. The tree of a
// million tasks is then small enough for the cache, and a search waits for memory once or twice
// where a tree of the positions waits at nearly every level.
#pragma once

#include <cstdint>

// The ready task at a list position and its tickets (0: none is ready there). The two lie side by
// side, so that the search that finds a position has its task at hand.
struct ticket_holder {
    int64_t tickets;
    int task;
};

struct ready_tickets {
    ticket_holder *holder; // holder[pos]: list position pos
    int64_t *tree;         // tree[1..blocks]: the Fenwick tree of the blocks' tickets
    int n, blocks;
    int64_t top;   // the largest power of 2 not above blocks: the first step of a search
    int64_t total; // the tickets of all ready tasks
};

void tickets_init(ready_tickets *k, int n);
void tickets_free(ready_tickets *k);
// Task `task`, at list position pos, joins with its tickets (1 or more).
void tickets_join(ready_tickets *k, int pos, int task, int64_t tickets);
// The task at list position pos leaves, and its tickets with it.
void tickets_leave(ready_tickets *k, int pos);
// The list position whose tickets hold ticket number w (0 <= w < total).
int tickets_find(const ready_tickets *k, int64_t w);
// The tickets of the ready tasks before list position pos.
int64_t tickets_before(const ready_tickets *k, int pos);
