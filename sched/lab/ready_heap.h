// A binary heap of tasks: the smallest key first, the smaller tie breaker on equal keys. The
// ready sets of the policies that run the smallest of something, and the engine's tasks in I/O.
//
// It is equivalent to this plain scan over a list of the entries, which costs a step per waiting
// task where the heap costs a logarithm (bench/schedsim.sh, the -a lines):
//     smallest = the entry e with the least (e.key, e.tie); remove it from the list
#pragma once

#include <cstdint>

struct heap_entry {
    int64_t key;
    uint64_t tie;
    int task;
};

struct ready_heap {
    heap_entry *entry; // entry[0] is the smallest
    int size;
};

// Room for at most n tasks at once.
void ready_heap_init(ready_heap *h, int n);
void ready_heap_free(ready_heap *h);
void ready_heap_push(ready_heap *h, int64_t key, uint64_t tie, int task);
// Takes the smallest off and returns its task (the heap is not empty).
int ready_heap_pop(ready_heap *h);
// The smallest entry, or null when the heap is empty.
inline const heap_entry *ready_heap_top(const ready_heap *h) {
    return h->size > 0 ? &h->entry[0] : nullptr;
}
