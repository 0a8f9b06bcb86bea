// Sorting the task queue.
//
// sort_queue's order is the order of this plain quicksort on the linked list, ties included; that
// order is part of what the simulator prints:
//
//     QueuePtr quicksort_queue(QueuePtr q, comparator comp)   (below, word for word)
//       1. a list of 0 or 1 records is sorted;
//       2. the first record is the pivot; every other record r, in list order, is pushed at the
//          front of "high" when comp(pivot, r) (the pivot belongs after r), else at the front of
//          "low" (equal keys included);
//       3. the result is sorted high, the pivot, sorted low.
//
// Taken literally it needs time proportional to n squared, and recursion as deep as the list, on
// lists already in order or with few distinct keys (priorities 1 to 10). sort_queue computes the
// very same order another way, in n log n time (ranked_sort below; bench/schedsim.sh, the b/a and
// c/a ratios), in three steps: a stable sort (by the key itself for the classic policies'
// comparators, sort_by_key.cpp), the quicksort's order of the ties, and the list laid out in
// memory in that order (queue_layout.cpp). It needs working memory for that; when that cannot be
// had, schedsim ends with a message. The tests check one against the other.
#include "schedsim.h"

#include "big_memory.h"
#include "queue_layout.h"
#include "sort_by_key.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

typedef int (*comparator)(QueuePtr, QueuePtr);

QueuePtr quicksort_queue(QueuePtr q, comparator comp) {
    if (q == nullptr || q->next == nullptr)
        return q;
    QueuePtr high = nullptr, low = nullptr;
    for (QueuePtr r = q->next; r != nullptr;) {
        QueuePtr saved = r->next;
        QueuePtr &side = comp(q, r) != 0 ? high : low;
        r->next = side;
        side = r;
        r = saved;
    }
    high = quicksort_queue(high, comp);
    low = quicksort_queue(low, comp);
    q->next = low;
    if (high == nullptr)
        return q;
    QueuePtr last = high;
    while (last->next != nullptr)
        last = last->next;
    last->next = q;
    return high;
}

// The fast way to the same order.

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

// The generic first step, for any comparator: a stable merge sort of the records by comp. (For
// by_length and by_priority, sort_by_key.cpp gives the same result without comparing records.)

// A record with its position in the list, so that the sort reaches the record's key directly.
struct placed {
    QueuePtr record;
    int position;
};

// Sorts the runs of RUN consecutive entries of a (the last one may be shorter) by insertion, which
// is stable: an entry moves only past entries that belong after it.
static const int RUN = 32;

static void sort_runs(placed *a, int n, comparator comp) {
    for (int start = 0; start < n; start += RUN) {
        int end = std::min(n, start + RUN);
        for (int i = start + 1; i < end; ++i) {
            placed x = a[i];
            int j = i;
            for (; j > start && comp(a[j - 1].record, x.record) != 0; --j)
                a[j] = a[j - 1];
            a[j] = x;
        }
    }
}

// Merges the sorted runs [a, a_end) and [b, b_end) into out. On equal keys the entry of a comes
// first, so the merge is stable.
static void merge(const placed *a, const placed *a_end, const placed *b, const placed *b_end,
                  placed *out, comparator comp) {
    while (a < a_end && b < b_end) {
        if (comp(a->record, b->record) != 0)
            *out++ = *b++;
        else
            *out++ = *a++;
    }
    out = std::copy(a, a_end, out);
    std::copy(b, b_end, out);
}

// The positions of record[0..n) into sorted, ascending by comp and stable, with rank[i] the
// number of distinct keys below that of record[sorted[i]]. Returns the number of distinct keys,
// or -1 when the working memory cannot be allocated.
static int merge_sort(QueuePtr const *record, int n, comparator comp, int *sorted, int *rank) {
    size_t count = static_cast<size_t>(n);
    placed *a = static_cast<placed *>(big_alloc(count * sizeof(placed)));
    placed *spare = static_cast<placed *>(big_alloc(count * sizeof(placed)));
    if (a == nullptr || spare == nullptr) {
        free(a);
        free(spare);
        return -1;
    }
    placed *first = a, *first_spare = spare;
    for (int i = 0; i < n; ++i)
        a[i] = {record[i], i};
    sort_runs(a, n, comp);
    for (int width = RUN; width < n; width *= 2) {
        for (int start = 0; start < n; start += 2 * width) {
            int middle = std::min(n, start + width);
            int end = std::min(n, start + 2 * width);
            merge(a + start, a + middle, a + middle, a + end, spare + start, comp);
        }
        std::swap(a, spare);
    }
    int ranks = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && comp(a[i].record, a[i - 1].record) != 0)
            ++ranks;
        sorted[i] = a[i].position;
        rank[i] = ranks;
    }
    free(first);
    free(first_spare);
    return ranks + 1;
}

struct sort_memory {
    char *block;       // record, scratch, layout, sorted and rank, in one allocation
    QueuePtr *record;  // by position
    uint64_t *scratch; // 2n entries for sort_by_key
    void *layout;      // layout_memory(n) bytes for lay_out_in_order
    int *sorted;       // positions by key, ascending; equal keys by position
    int *rank;         // of each entry of sorted
    int *order;        // positions in the quicksort's order
    int *rank_of;      // by position
    int *first, *last; // per rank: the cursors into sorted (inclusive)
    int *lowest, *highest;
    walk_step *stack;
};

static void release(sort_memory *m) {
    free(m->block);
    free(m->order);
    free(m->rank_of);
    free(m->first);
    free(m->last);
    free(m->lowest);
    free(m->highest);
    free(m->stack);
}

// The quicksort's order of the positions into m->order, from the stable order m->sorted and its
// ranks m->rank, of which there are fewer than n (some keys are equal). False when the working
// memory cannot be allocated.
static bool walk_ties(sort_memory *m, int n, int ranks) {
    size_t count = static_cast<size_t>(n);
    int leaves = 1;
    while (leaves < ranks)
        leaves *= 2;
    m->order = static_cast<int *>(big_alloc(count * sizeof(int)));
    m->rank_of = static_cast<int *>(big_alloc(count * sizeof(int)));
    m->first = static_cast<int *>(big_alloc(static_cast<size_t>(ranks) * sizeof(int)));
    m->last = static_cast<int *>(big_alloc(static_cast<size_t>(ranks) * sizeof(int)));
    m->lowest = static_cast<int *>(big_alloc(2 * static_cast<size_t>(leaves) * sizeof(int)));
    m->highest = static_cast<int *>(big_alloc(2 * static_cast<size_t>(leaves) * sizeof(int)));
    m->stack = static_cast<walk_step *>(big_alloc((2 * count + 1) * sizeof(walk_step)));
    if (!m->order || !m->rank_of || !m->first || !m->last || !m->lowest || !m->highest || !m->stack)
        return false;
    for (int i = 0; i < n; ++i) {
        int r = m->rank[i];
        if (i == 0 || r != m->rank[i - 1])
            m->first[r] = i;
        m->last[r] = i;
        m->rank_of[m->sorted[i]] = r;
    }

    rank_tree tree = {leaves, m->lowest, m->highest};
    std::fill(tree.lowest, tree.lowest + 2 * leaves, INT_MAX);
    std::fill(tree.highest, tree.highest + 2 * leaves, -1);
    for (int r = 0; r < ranks; ++r) {
        tree.lowest[leaves + r] = m->sorted[m->first[r]];
        tree.highest[leaves + r] = m->sorted[m->last[r]];
    }
    for (int node = leaves - 1; node >= 1; --node) {
        tree.lowest[node] = std::min(tree.lowest[2 * node], tree.lowest[2 * node + 1]);
        tree.highest[node] = std::max(tree.highest[2 * node], tree.highest[2 * node + 1]);
    }

    int out = 0;
    int depth = 0;
    m->stack[depth++] = {0, ranks, 0};
    while (depth > 0) {
        walk_step step = m->stack[--depth];
        if (step.lo < 0) {
            m->order[out++] = step.hi;
            continue;
        }
        int pivot = tree_query(&tree, step.lo, step.hi, step.odd != 0);
        if (pivot < 0 || pivot == INT_MAX)
            continue;
        int rank = m->rank_of[pivot];
        if (step.odd)
            --m->last[rank];
        else
            ++m->first[rank];
        if (m->first[rank] > m->last[rank])
            tree_set(&tree, rank, INT_MAX, -1);
        else
            tree_set(&tree, rank, m->sorted[m->first[rank]], m->sorted[m->last[rank]]);
        // Pushed in reverse: high is walked first, then the pivot, then low.
        m->stack[depth++] = {rank, step.hi, !step.odd};
        m->stack[depth++] = {-1, pivot, 0};
        m->stack[depth++] = {step.lo, rank, !step.odd};
    }
    return true;
}

// Sorts the n records of list q (n >= 2) as the quicksort would. Returns null, with the list
// untouched, when the working memory cannot be allocated.
static QueuePtr ranked_sort(QueuePtr q, int n, comparator comp) {
    size_t count = static_cast<size_t>(n);
    sort_memory m = {};
    // One block, so that a list of some thousand tasks costs one huge page (big_memory.cpp).
    m.block = static_cast<char *>(big_alloc(
        count * (sizeof(QueuePtr) + 2 * sizeof(uint64_t) + 2 * sizeof(int)) + layout_memory(n)));
    if (m.block == nullptr)
        return nullptr;
    m.record = reinterpret_cast<QueuePtr *>(m.block);
    m.scratch = reinterpret_cast<uint64_t *>(m.record + count);
    m.layout = m.scratch + 2 * count;
    m.sorted = reinterpret_cast<int *>(static_cast<char *>(m.layout) + layout_memory(n));
    m.rank = m.sorted + count;
    int position = 0;
    for (QueuePtr r = q; r != nullptr; r = r->next)
        m.record[position++] = r;
    // Ascending keys; stable, so each key's positions stay ascending.
    int ranks = sort_by_key(m.record, n, comp, m.sorted, m.rank, m.scratch);
    if (ranks < 0)
        ranks = merge_sort(m.record, n, comp, m.sorted, m.rank);
    if (ranks < 0) {
        release(&m);
        return nullptr;
    }
    // When no two keys are equal, the ascending order is the one order and there is no tie order
    // to work out.
    if (ranks < n && !walk_ties(&m, n, ranks)) {
        release(&m);
        return nullptr;
    }
    QueuePtr head = lay_out_in_order(m.record, ranks < n ? m.order : m.sorted, m.layout, n);
    release(&m);
    return head;
}

QueuePtr sort_queue(QueuePtr q, comparator comp) {
    if (q == nullptr || q->next == nullptr)
        return q;
    long n = 0;
    for (QueuePtr r = q; r != nullptr; r = r->next)
        ++n;
    // Positions are ints, and the walk needs room for 2n + 1 steps.
    QueuePtr sorted = n <= INT_MAX / 2 ? ranked_sort(q, static_cast<int>(n), comp) : nullptr;
    if (sorted == nullptr) {
        char message[100];
        snprintf(message, sizeof message, "schedsim: not enough memory to sort %ld tasks", n);
        die(message);
    }
    return sorted;
}
