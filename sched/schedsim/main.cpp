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
// With -a (or a policy of the textbook mode alone, such as stcf or mlfq) the tasks arrive at their
// arrival times and may do I/O: that textbook mode is the lab's engine (lab/engine.cpp) under a
// policy of policies/, or with --cpus the model of several processors (lab/multicpu.cpp);
// schedsim --help states their rules.
//
// Usage: schedsim [-p POLICY] [-q QUANTUM] [-a] [--cpus N] [FILE]
//        (no FILE, or -: standard input; --help for every option)
// Try:   schedsim examples/tasks.txt   then   schedsim -p sjf -q 0 examples/tasks.txt   and
//        compare who waits; or give job2 priority 0 in a copy of the list and watch it run first.
#include "common.h"
#include "engine.h"
#include "explain.h"
#include "options.h"
#include "policy.h"
#include "schedsim.h"
#include "task_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const options_form schedsim_form = {
    "schedsim",
    "usage: schedsim [-p POLICY] [-q QUANTUM] [-a] [--arrivals-first] [--explain]\n"
    "                [--levels N] [--quanta Q0,Q1,...] [--allot K] [--boost S]\n"
    "                [--seed N] [--latency L] [--min-slice G] [--slice S]\n"
    "                [--cpus N [--per-cpu] [--peek P] [--cache SIZE] [--warmup T]\n"
    "                 [--warm-rate R]] [FILE]\n",
    "  FILE        the task list (default, or -: standard input)\n",
    1,
    1,
    nullptr,
};

int main(int argc, char **argv) {
    lab_options o;
    read_options(argc, argv, &schedsim_form, &o);
    check_stdout_at_exit("schedsim");
    if (o.files[0] == nullptr && isatty(STDIN_FILENO))
        fputs("reading the task list from the terminal; end it with Ctrl-D\n", stderr);
    const sched_policy *p = o.settings.policy;
    task_list_rules rules;
    list_rules(&o, "schedsim", 1, false, &rules);
    task_list list;
    read_task_list(o.files[0], &rules, &list);

    trace_out out;
    trace_open(&out, STDOUT_FILENO);
    if (o.textbook) {
        run_lab(list.task, list.count, &o.settings, &out);
    } else {
        if (o.settings.explain)
            start_explaining(&out);
        start_trace(&out);
        QueuePtr task_list = nullptr, tail = nullptr;
        init_queue(100);
        task_count = 0;
        for (size_t i = 0; i < list.count; ++i) {
            QueuePtr q = new_queue(const_cast<char *>(list.task[i].name), list.task[i].length,
                                   list.task[i].priority);
            // The message ends in a newline of its own, and die adds one more: the empty line
            // after it is part of the program's output.
            if (q == nullptr)
                die("Can't allocate queue\n");
            // Appending to the last record links in constant time and builds the same list as
            // appending to the whole list.
            append_queue(tail, q);
            task_list = task_list == nullptr ? q : task_list;
            tail = q;
            ++task_count;
        }
        run_classic(p->name, task_list, o.settings.quantum);
        report();
    }
    if (!trace_flush(&out))
        fatal("schedsim", out.error, "stdout");
    return 0;
}
