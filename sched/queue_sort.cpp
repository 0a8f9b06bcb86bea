// Sorting the task queue.
//
// sort_queue is a quicksort on the linked list whose first record is the pivot: the records the
// pivot belongs after are pushed at the front of a "high" list, the others (equal keys included)
// at the front of a "low" list, and the result is sorted high, pivot, sorted low. That order, ties
// included, is part of what the simulator prints, so it must be kept exactly; but taken literally
// the algorithm needs time proportional to n squared on lists already in order or with few
// distinct keys (priorities 1 to 10). sort_queue therefore computes the very same order another
// way, in n log n time (see ranked_sort below), and keeps the literal algorithm only for when the
// working memory for that cannot be had.
#include "schedsim.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

typedef int (*comparator)(QueuePtr, QueuePtr);

// Splits the records after the pivot: those the pivot belongs after go to high, the rest (equal
// keys included) to low. Each record is pushed at the front, so each side ends up in the reverse
// of its list order; that reversal is what fixes the order of equal keys.
static void partition(QueuePtr pivot, comparator comp, QueuePtr *high, long *high_count,
                      QueuePtr *low, long *low_count) {
    *high = *low = nullptr;
    *high_count = *low_count = 0;
    QueuePtr r = pivot->next;
    while (r != nullptr) {
        QueuePtr saved = r->next;
        if (comp(pivot, r) != 0) {
            r->next = *high;
            *high = r;
            ++*high_count;
        } else {
            r->next = *low;
            *low = r;
            ++*low_count;
        }
        r = saved;
    }
}

// The quicksort with the first record as pivot: the result is the sorted high side, the pivot,
// then the sorted low side. Only the smaller side is sorted by a recursive call and the larger
// one by the loop, so the stack depth stays below log2(n) whatever the input; the result is the
// same as that of the plain recursion because the two sides are sorted independently.
// Returns the first record and stores the last one in *last.
static QueuePtr sort_part(QueuePtr q, comparator comp, QueuePtr *last) {
    QueuePtr head = nullptr;
    QueuePtr *tail = &head; // where the next record of the front part is linked
    QueuePtr front_last = nullptr;
    QueuePtr suffix = nullptr; // records that must follow everything the loop still sorts
    QueuePtr suffix_last = nullptr;
    while (q != nullptr && q->next != nullptr) {
        QueuePtr high, low;
        long high_count, low_count;
        partition(q, comp, &high, &high_count, &low, &low_count);
        QueuePtr pivot = q;
        if (high_count <= low_count) {
            QueuePtr sorted_last = nullptr;
            QueuePtr sorted = sort_part(high, comp, &sorted_last);
            if (sorted != nullptr) {
                *tail = sorted;
                tail = &sorted_last->next;
            }
            *tail = pivot;
            tail = &pivot->next;
            front_last = pivot;
            q = low;
        } else {
            QueuePtr sorted_last = nullptr;
            QueuePtr sorted = sort_part(low, comp, &sorted_last);
            if (sorted != nullptr) {
                pivot->next = sorted;
                sorted_last->next = suffix;
            } else {
                pivot->next = suffix;
            }
            if (suffix == nullptr)
                suffix_last = sorted != nullptr ? sorted_last : pivot;
            suffix = pivot;
            q = high;
        }
    }
    if (q != nullptr) {
        *tail = q;
        tail = &q->next;
        front_last = q;
    }
    *tail = suffix;
    *last = suffix != nullptr ? suffix_last : front_last;
    return head;
}

// Why the order can be computed without running the quicksort: the comparators order records by
// a key (a strict weak order). Number the distinct keys 0..K-1 in ascending order (their ranks)
// and the records 0..n-1 in list order (their positions). Each partition reverses the records it
// passes on, so every sub-list of the quicksort holds exactly the records whose ranks lie in some
// range [lo, hi) and that have not yet been pivots, in list order at even depths and in reverse
// order at odd depths. Its pivot, its first record, is thus the remaining record of the range with
// the smallest position (even depth) or the largest (odd depth); high is [lo, pivot rank) and low
// is [pivot rank, hi), both one level deeper. A pivot is always the first or the last remaining
// record of its own rank, so each rank keeps its positions in order with a cursor at either end,
// and a tree over the ranks gives the smallest and largest remaining position of a range in
// O(log K). The sorted list is the in-order walk of the sub-lists: high, pivot, low.

struct rank_tree {
    int size;     // leaves: a power of two >= the number of ranks
    int *lowest;  // per node: smallest remaining position below it, INT_MAX when none
    int *highest; // per node: largest remaining position below it, -1 when none
};

static void tree_set(rank_tree *t, int rank, int lowest, int highest) {
    int node = rank + t->size;
    t->lowest[node] = lowest;
    t->highest[node] = highest;
    for (node /= 2; node >= 1; node /= 2) {
        t->lowest[node] = std::min(t->lowest[2 * node], t->lowest[2 * node + 1]);
        t->highest[node] = std::max(t->highest[2 * node], t->highest[2 * node + 1]);
    }
}

// The smallest (or largest) remaining position among the ranks [lo, hi); INT_MAX (or -1) if none.
static int tree_query(const rank_tree *t, int lo, int hi, bool largest) {
    int best = largest ? -1 : INT_MAX;
    for (lo += t->size, hi += t->size; lo < hi; lo /= 2, hi /= 2) {
        if (lo & 1) {
            best = largest ? std::max(best, t->highest[lo]) : std::min(best, t->lowest[lo]);
            ++lo;
        }
        if (hi & 1) {
            --hi;
            best = largest ? std::max(best, t->highest[hi]) : std::min(best, t->lowest[hi]);
        }
    }
    return best;
}

// A pending step of the in-order walk: a sub-list [lo, hi) at some depth, or (lo < 0) the record
// at position hi, whose turn in the output has come.
struct walk_step {
    int lo, hi, odd;
};

struct sort_memory {
    QueuePtr *record;  // by position
    int *by_rank;      // positions grouped by rank, ascending within each rank
    int *rank_of;      // by position
    int *first, *last; // per rank: the cursors into by_rank (inclusive)
    int *lowest, *highest;
    walk_step *stack;
};

static void release(sort_memory *m) {
    free(m->record);
    free(m->by_rank);
    free(m->rank_of);
    free(m->first);
    free(m->last);
    free(m->lowest);
    free(m->highest);
    free(m->stack);
}

// Sorts the n records of list q (n >= 2) as the quicksort would. Returns null, with the list
// untouched, when the working memory cannot be allocated.
static QueuePtr ranked_sort(QueuePtr q, long n, comparator comp) {
    size_t count = static_cast<size_t>(n);
    sort_memory m = {};
    m.record = static_cast<QueuePtr *>(malloc(count * sizeof(QueuePtr)));
    m.by_rank = static_cast<int *>(malloc(count * sizeof(int)));
    m.rank_of = static_cast<int *>(malloc(count * sizeof(int)));
    m.first = static_cast<int *>(malloc(count * sizeof(int)));
    m.last = static_cast<int *>(malloc(count * sizeof(int)));
    m.stack = static_cast<walk_step *>(malloc((2 * count + 1) * sizeof(walk_step)));
    int leaves = 1;
    while (leaves < n)
        leaves *= 2;
    m.lowest = static_cast<int *>(malloc(2 * static_cast<size_t>(leaves) * sizeof(int)));
    m.highest = static_cast<int *>(malloc(2 * static_cast<size_t>(leaves) * sizeof(int)));
    if (!m.record || !m.by_rank || !m.rank_of || !m.first || !m.last || !m.stack || !m.lowest ||
        !m.highest) {
        release(&m);
        return nullptr;
    }

    int position = 0;
    for (QueuePtr r = q; r != nullptr; r = r->next) {
        m.record[position] = r;
        m.by_rank[position] = position;
        ++position;
    }
    // Ascending keys; stable, so each key's positions stay ascending.
    std::stable_sort(m.by_rank, m.by_rank + n,
                     [&](int a, int b) { return comp(m.record[b], m.record[a]) != 0; });
    int ranks = 0;
    for (int i = 0; i < n; ++i) {
        if (i == 0 || comp(m.record[m.by_rank[i]], m.record[m.by_rank[i - 1]]) != 0) {
            m.first[ranks] = i;
            ++ranks;
        }
        m.last[ranks - 1] = i;
        m.rank_of[m.by_rank[i]] = ranks - 1;
    }

    rank_tree tree = {leaves, m.lowest, m.highest};
    std::fill(tree.lowest, tree.lowest + 2 * leaves, INT_MAX);
    std::fill(tree.highest, tree.highest + 2 * leaves, -1);
    for (int r = 0; r < ranks; ++r) {
        tree.lowest[leaves + r] = m.by_rank[m.first[r]];
        tree.highest[leaves + r] = m.by_rank[m.last[r]];
    }
    for (int node = leaves - 1; node >= 1; --node) {
        tree.lowest[node] = std::min(tree.lowest[2 * node], tree.lowest[2 * node + 1]);
        tree.highest[node] = std::max(tree.highest[2 * node], tree.highest[2 * node + 1]);
    }

    QueuePtr head = nullptr;
    QueuePtr *tail = &head;
    int depth = 0;
    m.stack[depth++] = {0, ranks, 0};
    while (depth > 0) {
        walk_step step = m.stack[--depth];
        if (step.lo < 0) {
            *tail = m.record[step.hi];
            tail = &m.record[step.hi]->next;
            continue;
        }
        int pivot = tree_query(&tree, step.lo, step.hi, step.odd != 0);
        if (pivot < 0 || pivot == INT_MAX)
            continue;
        int rank = m.rank_of[pivot];
        if (step.odd)
            --m.last[rank];
        else
            ++m.first[rank];
        if (m.first[rank] > m.last[rank])
            tree_set(&tree, rank, INT_MAX, -1);
        else
            tree_set(&tree, rank, m.by_rank[m.first[rank]], m.by_rank[m.last[rank]]);
        // Pushed in reverse: high is walked first, then the pivot, then low.
        m.stack[depth++] = {rank, step.hi, !step.odd};
        m.stack[depth++] = {-1, pivot, 0};
        m.stack[depth++] = {step.lo, rank, !step.odd};
    }
    *tail = nullptr;
    release(&m);
    return head;
}

QueuePtr sort_queue(QueuePtr q, comparator comp) {
    if (q == nullptr || q->next == nullptr)
        return q;
    long n = 0;
    for (QueuePtr r = q; r != nullptr; r = r->next)
        ++n;
    if (n <= INT_MAX / 2) {
        QueuePtr sorted = ranked_sort(q, n, comp);
        if (sorted != nullptr)
            return sorted;
    }
    QueuePtr last = nullptr;
    return sort_part(q, comp, &last);
}
