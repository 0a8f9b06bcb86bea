// The binary heap of ready_heap.h.
#include "ready_heap.h"

#include "engine.h"

#include <cstdlib>

// Keeps a binary heap in one array, where the children of i sit at 2i+1 and 2i+2. Push and pop
// shift entries along one path and store the moved entry once, at its end. The array never grows,
// so at most n tasks may wait.
void ready_heap_init(ready_heap *h, int n) {
    h->entry = static_cast<heap_entry *>(lab_alloc(n, sizeof(heap_entry)));
    h->size = 0;
}

void ready_heap_free(ready_heap *h) {
    free(h->entry);
    h->entry = nullptr;
}

static bool before(heap_entry a, heap_entry b) {
    return a.key < b.key || (a.key == b.key && a.tie < b.tie);
}

void ready_heap_push(ready_heap *h, int64_t key, uint64_t tie, int task) {
    heap_entry e = {key, tie, task};
    int i = h->size++;
    // A push at index 5 looks at index 2, then 0, while it comes before them.
    while (i > 0 && before(e, h->entry[(i - 1) / 2])) {
        h->entry[i] = h->entry[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    h->entry[i] = e;
}

int ready_heap_pop(ready_heap *h) {
    int top = h->entry[0].task;
    heap_entry last = h->entry[--h->size];
    int i = 0, n = h->size;
    for (;;) {
        int child = 2 * i + 1;
        if (child >= n)
            break;
        if (child + 1 < n && before(h->entry[child + 1], h->entry[child]))
            ++child;
        if (!before(h->entry[child], last))
            break;
        h->entry[i] = h->entry[child];
        i = child;
    }
    // When n is 0, last was the top itself and nothing needs placing.
    if (n > 0)
        h->entry[i] = last;
    return top;
}
