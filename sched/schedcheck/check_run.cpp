// schedcheck's reference run. schedcheck runs the problem itself, with the very code that schedsim
// runs: the lab's engine and policies for the textbook mode, schedsim's classic policies
// otherwise, with --explain on. Their trace comes to it line by line as records (a watcher of the
// trace writer): the slices, the "#" lines with the reason for each decision, the report. The
// task list gives each task's arrival and length, from which the figures follow:
//     response = first run - arrival, turnaround = end - arrival,
//     waiting = turnaround - length - time in I/O.
#include "check_run.h"

#include "engine.h"
#include "explain.h"
#include "schedsim.h"
#include "task_list.h"
#include "trace.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void check_failed(const char *format, ...) {
    fflush(stdout);
    fputs("schedcheck: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    exit(2);
}

std::string shown(const std::string &name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

static int task_of(check_run *run, const std::string &name) {
    auto found = run->by_name.find(name);
    if (found == run->by_name.end())
        check_failed("the run names a task that is not in the list: %s", shown(name).c_str());
    return found->second;
}

// One line of the run's trace: a "#" line, a slice, an arrival, an I/O, an idle stretch, the end
// or an average.
static void take_line(void *context, const trace_line *l) {
    check_run *run = static_cast<check_run *>(context);
    std::string name(l->name != nullptr ? l->name : "", l->name_length);
    switch (l->kind) {
    case TRACE_NOTE:
        run->notes.push_back(
            {static_cast<int>(l->time), run->slices.size(), std::string(l->text, l->text_length)});
        break;
    case TRACE_COMMENT:
        run->order.push_back(std::string(l->text, l->text_length));
        break;
    case TRACE_AVERAGE_WAIT:
        run->average_wait = l->value;
        break;
    case TRACE_AVERAGE_TURNAROUND:
        run->average_turnaround = l->value;
        break;
    case TRACE_END:
        run->end = static_cast<int>(l->time);
        break;
    case TRACE_IO: {
        int t = task_of(run, name);
        run->tasks[t].io += l->value;
        if (!run->slices.empty() && run->slices.back().task == t)
            run->slices.back().io_after = true;
        run->events.push_back({EVENT_IO, static_cast<int>(l->time), static_cast<int>(l->value), t,
                               shown(name), 0, 0});
        break;
    }
    case TRACE_SLICE:
        run->slices.push_back({static_cast<int>(l->time), static_cast<int>(l->value),
                               task_of(run, name), shown(name), 0, false, l->cpu});
        break;
    case TRACE_ARRIVES:
        run->events.push_back(
            {EVENT_ARRIVES, static_cast<int>(l->time), 0, task_of(run, name), shown(name), 0, 0});
        break;
    case TRACE_IDLE:
        run->events.push_back(
            {EVENT_IDLE, static_cast<int>(l->time), static_cast<int>(l->value), -1, "", 0, 0});
        break;
    case TRACE_CPU:
        run->events.push_back({EVENT_CPU, l->cpu, static_cast<int>(l->value), -1, "", 0, l->warm});
        break;
    case TRACE_BLANK:
        break;
    }
}

// Each task's figures from the slices, and the sums of the averages.
static void add_figures(check_run *run) {
    for (const check_slice &s : run->slices) {
        check_task &t = run->tasks[s.task];
        if (t.first < 0)
            t.first = s.start;
        t.ran += s.length;
        t.end = s.start + s.length;
    }
    // With several processors a warm task needs less time than its length: every task that runs
    // has finished (round robin runs every task to its end), and its waiting is counted from the
    // time it ran.
    bool several = run->o->settings.cpus > 1;
    for (check_task &t : run->tasks) {
        t.finished = t.first >= 0 && (several || t.ran == t.length);
        if (t.first >= 0) {
            ++run->ran_count;
            run->total_response += t.first - t.arrival;
        }
        if (t.finished) {
            ++run->finished_count;
            run->total_turnaround += t.end - t.arrival;
            run->total_wait += t.end - t.arrival - (several ? t.ran : t.length) - t.io;
        }
    }
}

// The classic run, as schedsim's driver makes it: the records in list order, then the policy.
static void run_classic_list(const lab_options *o, const task_list *list, trace_out *out) {
    start_trace(out);
    start_explaining(out);
    QueuePtr task_list = nullptr, tail = nullptr;
    init_queue(100);
    task_count = 0;
    for (size_t i = 0; i < list->count; ++i) {
        QueuePtr q = new_queue(const_cast<char *>(list->task[i].name), list->task[i].length,
                               list->task[i].priority);
        if (q == nullptr)
            check_failed("not enough memory for the task list");
        append_queue(tail, q);
        task_list = task_list == nullptr ? q : task_list;
        tail = q;
        ++task_count;
    }
    run_classic(o->settings.policy->name, task_list, o->settings.quantum);
    report();
}

void make_reference(const lab_options *o, check_run *run) {
    run->o = o;
    task_list_rules rules;
    list_rules(o, "schedcheck", 2, true, &rules);
    task_list list;
    read_task_list(o->files[0], &rules, &list);
    for (size_t i = 0; i < list.count; ++i) {
        const lab_task &k = list.task[i];
        check_task t = {
            shown(k.name), k.arrival, k.length, k.io_every, static_cast<int>(k.line), 0, -1, 0, 0,
            false};
        run->by_name.emplace(k.name, static_cast<int>(run->tasks.size()));
        run->tasks.push_back(t);
    }

    trace_watcher watch = {take_line, run};
    trace_out out;
    trace_open_watched(&out, &watch);
    lab_settings settings = o->settings;
    settings.explain = true;
    if (o->textbook)
        run_lab(list.task, list.count, &settings, &out);
    else
        run_classic_list(o, &list, &out);
    trace_close(&out);
    free(list.task);

    add_figures(run);
    // The sums above follow the rules; the run's report must agree with them.
    long count = static_cast<long>(run->tasks.size());
    if (count > 0 && (run->total_wait / count != run->average_wait ||
                      run->total_turnaround / count != run->average_turnaround))
        check_failed("the run's averages (%ld, %ld) are not those of its trace (%ld, %ld)",
                     run->average_wait, run->average_turnaround,
                     static_cast<long>(run->total_wait / count),
                     static_cast<long>(run->total_turnaround / count));
}
