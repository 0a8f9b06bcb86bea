// The classic run of schedsim: the four policies of the main module, each given the whole task
// list at once (every task present from the start). fifo runs the tasks in list order, sjf the
// shortest first, pri the smallest priority number first, each for one slice of at most the
// quantum; rr gives every unfinished task one slice per round, smallest priority number first,
// until all have finished. They live apart from main.cpp's driver so that schedcheck runs the
// very same code to grade an answer.
#include "explain.h"
#include "names_ahead.h"
#include "schedsim.h"

#include <cstring>

static int quantum = 80;
static int prev = 0;

int by_length(QueuePtr q, QueuePtr r) {
    return q->length > r->length ? 1 : 0;
}

int by_priority(QueuePtr q, QueuePtr r) {
    return q->priority > r->priority ? 1 : 0;
}

// One slice of at most the quantum for every task, in list order.
static void each_once(QueuePtr task) {
    while (task != nullptr) {
        QueuePtr q = nullptr;
        task = dequeue(task, &q);
        exec_task(q, quantum);
    }
}

void fifo(QueuePtr task) {
    explain_order("fifo", task, KEY_NONE, quantum);
    each_once(task);
}

void sjf(QueuePtr task) {
    task = sort_queue(task, by_length);
    explain_order("sjf", task, KEY_LENGTH, quantum);
    each_once(task);
}

void pri(QueuePtr task) {
    task = sort_queue(task, by_priority);
    explain_order("pri", task, KEY_PRIORITY, quantum);
    each_once(task);
}

// Round robin: every task that still needs time gets one slice per round, in priority order,
// until none needs any. Each round takes the tasks that finish out of the list (and those given
// with length 0, which never run): a round then visits only unfinished tasks, so a long task left
// alone costs one step per slice, not one per task of the list (bench/schedsim.sh, the convoy's
// d/a ratio).
void rr(QueuePtr task) {
    task = sort_queue(task, by_priority);
    explain_order("rr", task, KEY_PRIORITY, quantum);
    while (task != nullptr) { // one round
        QueuePtr *link = &task;
        names_ahead ahead;
        names_ahead_start(&ahead, task);
        for (QueuePtr q = task; q != nullptr; q = *link) {
            names_ahead_step(&ahead);
            if (q->length != 0)
                prev += exec_task(q, quantum);
            if (q->length != 0) {
                q->prev_end = prev;
                link = &q->next;
            } else {
                *link = q->next;
            }
        }
    }
}

// Runs the list under the classic policy of that name, with that quantum (0: each task to its end).
void run_classic(const char *policy, QueuePtr task_list, int slice) {
    static const struct {
        const char *name;
        void (*run)(QueuePtr);
    } classic[] = {{"fifo", fifo}, {"sjf", sjf}, {"pri", pri}, {"rr", rr}};
    quantum = slice;
    for (const auto &c : classic)
        if (strcmp(c.name, policy) == 0)
            return c.run(task_list);
}
