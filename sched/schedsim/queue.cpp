// The task queue: singly linked lists of task records, with no header object.
#include "schedsim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>

int queue_errno = 0;
const int QUEUE_MALLOC_ERROR = 10;

int init_queue(int size) {
    (void)size;
    return 1;
}

void destroy_queue() {}

// Records are cut from blocks of 2 MiB, and released ones are kept for new_queue to hand out
// again. One allocation per block instead of one per record keeps a long task list compact, each
// record in a cache line of its own; and each block is asked to be one huge page, so that visiting
// a million records in sorted (scattered) order needs few address translations. Both make sorting
// and running a long task list markedly quicker (bench/schedsim.sh, the a and b columns).
static const size_t BLOCK_BYTES = 2 << 20;
static const size_t RECORDS_PER_BLOCK = BLOCK_BYTES / sizeof(queue);
static QueuePtr block = nullptr;
static size_t block_used = RECORDS_PER_BLOCK;
static QueuePtr released = nullptr; // linked through next

QueuePtr new_queue(char *name, int length, int priority) {
    QueuePtr q;
    if (released != nullptr) {
        q = released;
        released = q->next;
    } else {
        if (block_used == RECORDS_PER_BLOCK) {
            void *more = aligned_alloc(BLOCK_BYTES, BLOCK_BYTES);
            if (more == nullptr)
                return nullptr;
            // Only a hint: where the system has no huge pages for us (EINVAL), the block works
            // the same in ordinary pages.
            if (madvise(more, BLOCK_BYTES, MADV_HUGEPAGE) != 0 && errno != EINVAL)
                perror("madvise");
            block = static_cast<QueuePtr>(more);
            block_used = 0;
        }
        q = &block[block_used++];
    }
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
    q->next = released;
    released = q;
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
