// The task queue: singly linked lists of task records, with no header object.
#include "schedsim.h"

#include <cstdlib>

int queue_errno = 0;
const int QUEUE_MALLOC_ERROR = 10;

int init_queue(int size) {
    (void)size;
    return 1;
}

void destroy_queue() {}

QueuePtr new_queue(char *name, int length, int priority) {
    QueuePtr q = static_cast<QueuePtr>(malloc(sizeof(queue)));
    if (q == nullptr)
        return nullptr;
    q->next = nullptr;
    q->priority = priority;
    q->length = length;
    q->name = name;
    q->invoke = 0;
    q->waiting = 0;
    q->start = 0;
    q->end = 0;
    q->prev_end = 0;
    q->type = 0;
    q->period = 0;
    q->next_time = 0;
    q->task_length = 0;
    return q;
}

void free_queue(QueuePtr q) {
    free(q);
}

QueuePtr insert_queue(QueuePtr list, QueuePtr q) {
    q->next = list;
    return q;
}

QueuePtr append_queue(QueuePtr list, QueuePtr q) {
    if (list == nullptr)
        return q;
    QueuePtr last = list;
    while (last->next != nullptr)
        last = last->next;
    last->next = q;
    return list;
}

QueuePtr dequeue(QueuePtr list, QueuePtr *q) {
    if (list == nullptr)
        return nullptr;
    *q = list;
    QueuePtr rest = list->next;
    list->next = nullptr;
    return rest;
}

QueuePtr remove_queue(QueuePtr list, QueuePtr q) {
    if (list == nullptr)
        return nullptr;
    for (QueuePtr prev = list; prev->next != nullptr; prev = prev->next) {
        if (prev->next == q) {
            prev->next = q->next;
            break;
        }
    }
    return list;
}

// Splits the records after the pivot: those the pivot belongs after go to high, the rest (equal
// keys included) to low. Each record is pushed at the front, so each side ends up in the reverse
// of its list order; that reversal is what fixes the order of equal keys.
static void partition(QueuePtr pivot, int (*comp)(QueuePtr, QueuePtr), QueuePtr *high,
                      long *high_count, QueuePtr *low, long *low_count) {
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
static QueuePtr sort_part(QueuePtr q, int (*comp)(QueuePtr, QueuePtr), QueuePtr *last) {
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

QueuePtr sort_queue(QueuePtr q, int (*comp)(QueuePtr, QueuePtr)) {
    if (q == nullptr || q->next == nullptr)
        return q;
    QueuePtr last = nullptr;
    return sort_part(q, comp, &last);
}
