// schedsim: a CPU-scheduling simulator.
//
// Reads a task list, one task per line "n <arrival> <name> <length> <priority>" (other lines are
// skipped), runs every task against a simulated clock under a scheduling policy (round robin with
// a quantum of 80 unless chosen otherwise) and prints one line per execution slice, the end time
// and the average waiting and turnaround times. The policies: fifo runs the tasks in list order,
// sjf the shortest first, pri the smallest priority number first, each for one slice of at most
// the quantum; rr gives every unfinished task one slice per round, smallest priority number first,
// until all have finished. A quantum of 0 runs each task to completion in one slice.
//
// With -a (or -p stcf, mlfq, lottery or stride) the tasks arrive at their arrival times and may do
// I/O: that textbook mode is in textbook.cpp; schedsim --help states its rules.
//
// Usage: schedsim [-p fifo|sjf|pri|rr|stcf|mlfq|lottery|stride] [-q QUANTUM] [-a] [FILE]
//        (no FILE, or -: standard input; --help for every option)
// Try:   schedsim examples/tasks.txt   then   schedsim -p sjf -q 0 examples/tasks.txt   and
//        compare who waits; or give job2 priority 0 in a copy of the list and watch it run first.
#include "common.h"
#include "explain.h"
#include "schedsim.h"
#include "schedsim_options.h"
#include "task_reader.h"
#include "textbook_list.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static int quantum = 80;
static int prev = 0;

static int by_length(QueuePtr q, QueuePtr r) {
    return q->length > r->length ? 1 : 0;
}

static int by_priority(QueuePtr q, QueuePtr r) {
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
// until none needs any. The tasks that need time are kept in an array of their own, in that
// order, and each round drops those that finish: a round then visits only unfinished tasks, so a
// long task left alone costs one step per slice, not one per task of the list (bench/schedsim.sh,
// the convoy's d/a ratio).
void rr(QueuePtr task) {
    task = sort_queue(task, by_priority);
    explain_order("rr", task, KEY_PRIORITY, quantum);
    size_t count = 0;
    for (QueuePtr q = task; q != nullptr; q = q->next)
        count += q->length != 0 ? 1 : 0;
    QueuePtr *unfinished = static_cast<QueuePtr *>(malloc((count + 1) * sizeof(QueuePtr)));
    if (unfinished == nullptr)
        die("schedsim: not enough memory for the round robin");
    count = 0;
    for (QueuePtr q = task; q != nullptr; q = q->next)
        if (q->length != 0) // finished, or given with length 0: never run
            unfinished[count++] = q;
    while (count > 0) { // one round
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            // The sorted records lie scattered in memory: ask for the records a few turns
            // ahead, and for their names a little later, so that they are in the cache when
            // their turn comes (bench/schedsim.sh: a third off the a column at 1,000,000).
            if (i + 16 < count)
                __builtin_prefetch(unfinished[i + 16]);
            if (i + 8 < count)
                __builtin_prefetch(unfinished[i + 8]->name);
            QueuePtr q = unfinished[i];
            prev += exec_task(q, quantum);
            if (q->length != 0) {
                q->prev_end = prev;
                unfinished[kept++] = q;
            }
        }
        count = kept;
    }
    free(unfinished);
}

// The classic run: every task in the list from the start, under the policy chosen by -p.
static void run(textbook_policy policy, QueuePtr task_list) {
    void (*const classic[])(QueuePtr) = {fifo, sjf, pri, rr}; // in the order TB_FIFO..TB_RR
    classic[policy](task_list);
}

int main(int argc, char **argv) {
    schedsim_options o;
    read_options(argc, argv, &o, "schedsim");
    check_stdout_at_exit("schedsim");
    open_task_list(o.file);
    if (o.file == nullptr && isatty(STDIN_FILENO))
        fputs("reading the task list from the terminal; end it with Ctrl-D\n", stderr);
    // The trace is written in large blocks unless a person watches it (bench/schedsim.sh).
    static char out_buffer[1 << 16];
    if (!isatty(STDOUT_FILENO))
        setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    if (o.textbook) {
        run_textbook_list(&o);
        return 0;
    }

    quantum = o.quantum;
    if (o.explain)
        start_explaining();
    QueuePtr task_list = nullptr, tail = nullptr;
    init_queue(100);
    task_count = 0;
    task_line t;
    while (next_task_line(&t)) {
        if (t.length < 0)
            bad_task_line(t.number, "the length must not be negative");
        // These two messages end in a newline of their own, and die adds one more: the empty
        // line after them is part of the program's output.
        char *name1 = copy_task_name(&t);
        if (name1 == nullptr)
            die("Can't allocate name\n");
        QueuePtr q = new_queue(name1, t.length, t.priority);
        if (q == nullptr)
            die("Can't allocate queue\n");
        // Appending to the last record links in constant time and builds the same list as
        // appending to the whole list.
        append_queue(tail, q);
        task_list = task_list == nullptr ? q : task_list;
        tail = q;
        ++task_count;
    }
    run(o.policy, task_list);
    report();
    return 0;
}
