// The tree of ready_tickets.h: a Fenwick tree over blocks of 16 list positions.
#include "ready_tickets.h"

#include "engine.h"

#include <cstdlib>

static const int BLOCK = 16;

void tickets_init(ready_tickets *k, int n) {
    k->n = n;
    k->blocks = (n + BLOCK - 1) / BLOCK;
    // Every task joins at some time, so that every position is written: an array in huge pages,
    // where a draw at random among a million positions seldom misses the address cache
    // (bench/schedsim.sh, lottery's -a line).
    k->holder =
        static_cast<ticket_holder *>(filled_array(static_cast<size_t>(n), sizeof(ticket_holder)));
    k->tree =
        static_cast<int64_t *>(lab_alloc(static_cast<size_t>(k->blocks) + 1, sizeof(int64_t)));
    k->total = 0;
    k->top = 1;
    while (k->top * 2 <= k->blocks)
        k->top *= 2;
}

void tickets_free(ready_tickets *k) {
    free(k->holder);
    free(k->tree);
    k->holder = nullptr;
    k->tree = nullptr;
}

// Adds tickets (negative: takes them away) to the block of list position pos.
static void add_to_block(ready_tickets *k, int pos, int64_t tickets) {
    for (int i = pos / BLOCK + 1; i <= k->blocks; i += i & -i)
        k->tree[i] += tickets;
    k->total += tickets;
}

void tickets_join(ready_tickets *k, int pos, int task, int64_t tickets) {
    k->holder[pos] = {tickets, task};
    add_to_block(k, pos, tickets);
}

void tickets_leave(ready_tickets *k, int pos) {
    add_to_block(k, pos, -k->holder[pos].tickets);
    k->holder[pos].tickets = 0;
}

int tickets_find(const ready_tickets *k, int64_t w) {
    // The block: the tree's descent, as in any Fenwick tree.
    int64_t block = 0;
    for (int64_t step = k->top; step > 0; step /= 2)
        if (block + step <= k->blocks && k->tree[block + step] <= w) {
            block += step;
            w -= k->tree[block];
        }
    // The position within it: the plain walk (ticket w lies in this block).
    int pos = static_cast<int>(block) * BLOCK;
    for (; w >= k->holder[pos].tickets; ++pos)
        w -= k->holder[pos].tickets;
    return pos;
}

int64_t tickets_before(const ready_tickets *k, int pos) {
    int64_t sum = 0;
    for (int i = pos / BLOCK; i > 0; i -= i & -i)
        sum += k->tree[i];
    for (int p = pos / BLOCK * BLOCK; p < pos; ++p)
        sum += k->holder[p].tickets;
    return sum;
}
