// A stable sort of the records by the one int field that by_length or by_priority compares. It
// equals this merge sort by the comparator (queue_sort.cpp's generic path):
//
//     placed entries[n] = {record[i], i} for each position i;
//     std::stable_sort(entries, entries + n,
//                      [](placed a, placed b) { return comp(b.record, a.record) != 0; });
//     sorted[i] = entries[i].position; rank[i] = number of i' <= i where the key goes up.
//
// A comparison sort asks for two records per comparison, and a million records sorted by
// pointer lie scattered over 64 MiB: nearly every comparison waits for memory. Here each record
// is read once, in list order, into an array of 8-byte entries (the key above the position), and
// those are sorted by the key's bytes, least significant first (radix sort, stable by
// construction), never touching a record again (bench/schedsim.sh, the a column at 1,000,000
// tasks).
#include "sort_by_key.h"

#include <cstddef>

// The field that comp compares, or null for a comparator that is not one of the two.
static int queue::*key_field(int (*comp)(QueuePtr, QueuePtr)) {
    if (comp == by_priority)
        return &queue::priority;
    if (comp == by_length)
        return &queue::length;
    return nullptr;
}

int sort_by_key(QueuePtr const *record, int n, int (*comp)(QueuePtr, QueuePtr), int *sorted,
                int *rank, uint64_t *scratch) {
    int queue::*field = key_field(comp);
    if (field == nullptr)
        return -1;
    size_t count = static_cast<size_t>(n);
    uint64_t *entry = scratch, *spare = scratch + count;
    // The key with its sign bit flipped orders as an unsigned number the way the int does.
    static const int DIGITS = 4;
    size_t histogram[DIGITS][256] = {};
    for (size_t i = 0; i < count; ++i) {
        uint32_t key = static_cast<uint32_t>(record[i]->*field) ^ 0x80000000u;
        entry[i] = static_cast<uint64_t>(key) << 32 | i;
        for (int d = 0; d < DIGITS; ++d)
            ++histogram[d][key >> (8 * d) & 0xff];
    }
    for (int d = 0; d < DIGITS; ++d) {
        int shift = 32 + 8 * d;
        if (histogram[d][entry[0] >> shift & 0xff] == count) // one value: nothing to move
            continue;
        size_t start[256];
        size_t at = 0;
        for (int b = 0; b < 256; ++b) {
            start[b] = at;
            at += histogram[d][b];
        }
        for (size_t i = 0; i < count; ++i)
            spare[start[entry[i] >> shift & 0xff]++] = entry[i];
        uint64_t *t = entry;
        entry = spare;
        spare = t;
    }
    int ranks = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && entry[i] >> 32 != entry[i - 1] >> 32)
            ++ranks;
        sorted[i] = static_cast<int>(entry[i] & 0xffffffffu);
        rank[i] = ranks;
    }
    return ranks + 1;
}
