// schedreal's task list, read by the lab's reader (lab/task_list.h) under schedreal's rules.
#include "schedreal.h"

#include "task_list.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

void read_real_tasks(const char *file, bool nice, size_t max_tasks, std::vector<real_task> &tasks) {
    // Every task runs over time: arrivals and I/O are honoured and a negative arrival refused;
    // the trace and its figures are keyed on names, so no name twice.
    const task_list_rules rules = {.program = "schedreal",
                                   .status = 1,
                                   .arrivals = true,
                                   .textbook = true,
                                   .unique_names = true,
                                   .priority_range = nice,
                                   .priority_lo = -20,
                                   .priority_hi = 19,
                                   .priority_why =
                                       "the nice value (the priority) must be from -20 to 19"};
    task_list list;
    read_task_list(file, &rules, &list);
    if (list.count > max_tasks) {
        char what[80];
        snprintf(what, sizeof what, "more than %zu tasks", max_tasks);
        bad_task_line(&rules, list.task[max_tasks].line, what);
    }
    for (size_t i = 0; i < list.count; ++i) {
        const lab_task &t = list.task[i];
        tasks.push_back({t.name, t.arrival, t.length, t.priority, t.io_every, t.io_time, 0});
    }
    free(list.task);
}
