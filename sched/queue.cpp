// The task queue: singly linked lists of task records, with no header object.
#include "schedsim.h"

#include <cstdlib>

// A list is just a pointer to its first record, null when empty, so functions that change a list
// return its head for the caller to store. Records are linked through their own next field, so
// each can be in only one list at a time.
int queue_errno = 0;
const int QUEUE_MALLOC_ERROR = 10;

int init_queue(int size) {
    (void)size;
    return 1;
}

void destroy_queue() {}

// Returns null when malloc fails. The name is kept as a pointer, not copied, so it must outlive
// the record.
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

// An empty list leaves *q unset, so check the list before using it.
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
            // From A, B, C, taking out B leaves A, C; B is not freed and still points to C.
            prev->next = q->next;
            break;
        }
    }
    return list;
}
