// The Fenwick tree of ready_tickets.h.
#include "ready_tickets.h"

#include "engine.h"

#include <cstdlib>

void tickets_init(ready_tickets *k, int n) {
    k->tree = static_cast<int64_t *>(lab_alloc(static_cast<size_t>(n) + 1, sizeof(int64_t)));
    k->n = n;
    k->total = 0;
    k->top = 1;
    while (k->top * 2 <= n)
        k->top *= 2;
}

void tickets_free(ready_tickets *k) {
    free(k->tree);
    k->tree = nullptr;
}

void tickets_add(ready_tickets *k, int pos, int64_t tickets) {
    for (int i = pos + 1; i <= k->n; i += i & -i)
        k->tree[i] += tickets;
    k->total += tickets;
}

int tickets_find(const ready_tickets *k, int64_t w) {
    int64_t pos = 0;
    for (int64_t step = k->top; step > 0; step /= 2) {
        if (pos + step <= k->n && k->tree[pos + step] <= w) {
            pos += step;
            w -= k->tree[pos];
        }
    }
    return static_cast<int>(pos); // the tree's entry pos + 1 holds it
}

int64_t tickets_before(const ready_tickets *k, int pos) {
    int64_t sum = 0;
    for (int i = pos; i > 0; i -= i & -i)
        sum += k->tree[i];
    return sum;
}
