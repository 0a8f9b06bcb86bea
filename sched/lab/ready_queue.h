// A queue of tasks in order of joining, for the policies that run the first that joined. The
// links are an array of the policy's own (next[t]: the task after t), so that putting a task in
// or taking one out costs one step and no memory.
#pragma once

struct ready_queue {
    int head, tail; // -1 when empty
};

const ready_queue EMPTY_QUEUE = {-1, -1};

inline bool queue_empty(const ready_queue *q) {
    return q->head < 0;
}

// t at the tail / at the head; the first off (the queue is not empty).
inline void queue_push(ready_queue *q, int *next, int t) {
    next[t] = -1;
    if (q->head < 0)
        q->head = t;
    else
        next[q->tail] = t;
    q->tail = t;
}

inline void queue_push_front(ready_queue *q, int *next, int t) {
    next[t] = q->head;
    q->head = t;
    if (q->tail < 0)
        q->tail = t;
}

inline int queue_pop(ready_queue *q, const int *next) {
    int t = q->head;
    q->head = next[t];
    if (q->head < 0)
        q->tail = -1;
    return t;
}

// All of from at the tail of q; from is left empty.
inline void queue_append(ready_queue *q, int *next, ready_queue *from) {
    if (from->head < 0)
        return;
    if (q->head < 0)
        q->head = from->head;
    else
        next[q->tail] = from->head;
    q->tail = from->tail;
    *from = EMPTY_QUEUE;
}
