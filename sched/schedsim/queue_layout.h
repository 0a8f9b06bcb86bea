// The last step of sort_queue: the sorted list, laid out in memory in its order (queue_layout.cpp).
#pragma once

#include "schedsim.h"

#include <cstddef>

// The bytes of working memory that lay_out_in_order needs for n records.
size_t layout_memory(int n);

// Makes a list of the tasks of record[order[0]], record[order[1]], ..., record[order[n - 1]]
// (order a permutation of 0..n-1, n >= 1) and returns its first record. The tasks move: the k-th
// task of the list ends up in record[k]. memory is layout_memory(n) bytes, aligned as a record.
QueuePtr lay_out_in_order(QueuePtr const *record, const int *order, void *memory, int n);
