// The first step of sort_queue for the classic policies' orders: a stable sort by a key read once
// from each record (sort_by_key.cpp).
#pragma once

#include "schedsim.h"

#include <cstdint>

// When comp is by_length or by_priority: puts the positions 0..n-1 of the records record[0..n)
// into sorted, ascending by comp with equal keys in ascending position (a stable sort), sets
// rank[i] to the number of distinct keys below that of record[sorted[i]], and returns the number
// of distinct keys. scratch is working memory of 2n entries. Returns -1, with nothing written, for
// any other comp.
int sort_by_key(QueuePtr const *record, int n, int (*comp)(QueuePtr, QueuePtr), int *sorted,
                int *rank, uint64_t *scratch);
