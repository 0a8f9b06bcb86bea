// Linking the sorted list with its tasks moved into place. For a caller that follows the list it
// returns, it equals linking the records where they lie:
//
//     for (int k = 0; k + 1 < n; ++k)
//         record[order[k]]->next = record[order[k + 1]];
//     record[order[n - 1]]->next = nullptr;
//     return record[order[0]];
//
// and differs only in which record holds which task. The records of a long list come from
// new_queue's blocks in list order, side by side; linked where they lie, the sorted list jumps
// about 64 MiB of them at random, and each step along it (every walk of the policies, each of a
// round robin's rounds) waits for memory. Instead the k-th task of the sorted list is moved into
// the k-th record of the list as it came, so that the sorted list runs through memory in order
// (bench/schedsim.sh, the a, b and d columns at 100,000 and 1,000,000 tasks).
//
// Moving a million tasks to places at random would itself wait for memory at every step, so they
// move in two passes that each stay within the cache: the first deals the tasks out to groups of
// 1024 records by where they belong, each group's next free record asked for early, so that no
// step waits for it; the second copies each group, now in the cache, aside and back in order.
#include "queue_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Groups of 1024 records (64 KiB) fit the cache; a list of more than 4M tasks has at most
// MOST_GROUPS larger groups. A group is 2^group_shift(n) records.
static const int MOST_GROUPS = 4096;

static int group_shift(int n) {
    int shift = 10;
    while ((static_cast<int64_t>(MOST_GROUPS) << shift) < n)
        ++shift;
    return shift;
}

size_t layout_memory(int n) {
    int group = std::min(n, 1 << group_shift(n));
    return static_cast<size_t>(group) * sizeof(queue) + static_cast<size_t>(n) * sizeof(int);
}

QueuePtr lay_out_in_order(QueuePtr const *record, const int *order, void *memory, int n) {
    int shift = group_shift(n);
    int group = 1 << shift;
    int groups = static_cast<int>((static_cast<int64_t>(n) + group - 1) >> shift);
    queue *aside = static_cast<queue *>(memory);                      // one group's tasks
    int *place = reinterpret_cast<int *>(aside + std::min(n, group)); // where record[p]'s task goes
    for (int k = 0; k < n; ++k)
        place[order[k]] = k;
    int next[MOST_GROUPS]; // per group: its first record not yet dealt a task of its own
    for (int g = 0; g < groups; ++g)
        next[g] = g * group;
    for (int g = 0; g < groups; ++g) {
        int start = g * group, end = std::min(n, start + group);
        while (next[g] < end) {
            int p = next[g];
            int d = place[p] >> shift;
            if (d == g) {
                ++next[g];
                continue;
            }
            // Skip what group d holds of its own at its front, then trade with its next record.
            while (place[next[d]] >> shift == d)
                ++next[d];
            int q = next[d]++;
            queue t = *record[p];
            *record[p] = *record[q];
            *record[q] = t;
            std::swap(place[p], place[q]);
            if (next[d] + 16 < n) {
                __builtin_prefetch(record[next[d]]);
                __builtin_prefetch(&record[next[d] + 8]);
                __builtin_prefetch(&place[next[d] + 16]);
            }
        }
        // The group holds its own tasks now, and is in the cache: aside, back in order, linked.
        for (int p = start; p < end; ++p)
            aside[p - start] = *record[p];
        for (int p = start; p < end; ++p)
            *record[place[p]] = aside[p - start];
        for (int p = start; p < end; ++p)
            record[p]->next = p + 1 < n ? record[p + 1] : nullptr;
    }
    return record[0];
}
