// The task record, the task queue and the task accounting of the scheduling simulator.
#pragma once

#include <cstdint>

struct queue;
typedef queue *QueuePtr;

// One task. A list is a pointer to its first record; null is the empty list.
struct queue {
    QueuePtr next; // next record of the list, null in the last
    int priority;  // smaller runs earlier under pri and rr
    int length;    // remaining execution time; 0 means finished
    char *name;    // not owned: the record keeps the pointer it was given
    int invoke;    // arrival time, always 0
    int waiting;   // waiting time so far
    int start;     // clock when the first slice began
    int end;       // clock when the task finished
    int prev_end;  // clock when the latest unfinished slice ended; 0 until then
    // Declared by the record's layout, which these four complete; nothing sets or reads them.
    int type;
    int period;
    int next_time;
    int task_length;
};

// queue module. queue_errno, QUEUE_MALLOC_ERROR, destroy_queue and init_queue's size are the
// module's interface as it was laid down; nothing in schedsim reads or sets them.
extern int queue_errno;
extern const int QUEUE_MALLOC_ERROR;

int init_queue(int size);
void destroy_queue();
QueuePtr new_queue(char *name, int length, int priority);
void free_queue(QueuePtr q);
QueuePtr insert_queue(QueuePtr list, QueuePtr q);
QueuePtr append_queue(QueuePtr list, QueuePtr q);
QueuePtr dequeue(QueuePtr list, QueuePtr *q);
QueuePtr remove_queue(QueuePtr list, QueuePtr q);
// Sorts ascending: comp(a, b) returns non-zero when a belongs after b. comp must be a consistent
// ordering, as by_length and by_priority are: "a after b" compares some key of a with the same
// key of b, so that it is never true both ways and equal keys are interchangeable (a strict weak
// order). The sorted list is made of the list's own records, in the places they had: the tasks
// move from record to record, so that the sorted list lies in memory as the list did (see
// queue_layout.cpp); follow the list that sort_queue returns, not a record kept from before.
// sort_queue allocates working memory in proportion to the list; when it cannot, schedsim ends
// with "schedsim: not enough memory to sort N tasks" and status 1.
QueuePtr sort_queue(QueuePtr q, int (*comp)(QueuePtr, QueuePtr));
// The classic policies' orders: a belongs after b when its length (by_length) or its priority
// number (by_priority) is the larger. sort_queue reads their key straight from the records.
int by_length(QueuePtr a, QueuePtr b);
int by_priority(QueuePtr a, QueuePtr b);
// The plain recursive quicksort whose order sort_queue gives (see queue_sort.cpp). Its time and
// recursion depth grow with n squared and n on sorted lists: the tests use it as the reference.
QueuePtr quicksort_queue(QueuePtr q, int (*comp)(QueuePtr, QueuePtr));

// task module
struct trace_out;
extern int task_clock;
extern int task_count;

int exec_task(QueuePtr q, int quantum);
// The writer that the trace lines and the report go to (the classic run's output).
void start_trace(trace_out *out);
void print_task(QueuePtr q, int exec_time);
void report_dead_line_miss(QueuePtr q);
void report();
[[noreturn]] void die(const char *err);

// The four scheduling policies of the classic run (classic.cpp), and the one of them chosen by its
// name run with a quantum (0: each task to its end).
void fifo(QueuePtr task);
void sjf(QueuePtr task);
void pri(QueuePtr task);
void rr(QueuePtr task);
void run_classic(const char *policy, QueuePtr task_list, int quantum);
