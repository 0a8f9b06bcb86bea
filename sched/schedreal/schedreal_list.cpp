// schedreal's reader of the task list: fgets for each line, sscanf for its fields.
#include "schedreal.h"

#include <climits>
#include <cstdio>
#include <cstring>

static bool refuse(list_error *error, long line, const char *what) {
    error->line = line;
    snprintf(error->what, sizeof error->what, "%s", what);
    return false;
}

static bool fits_int(long v) {
    return v >= INT_MIN && v <= INT_MAX;
}

bool read_real_tasks(FILE *in, bool nice, size_t max_tasks, std::vector<real_task> &tasks,
                     list_error *error) {
    static const char want[] =
        "want \"n <arrival> <name> <length> <priority>\" with numbers that fit an int";
    char line[1024];
    static char name[sizeof line];
    for (long number = 1; fgets(line, sizeof line, in) != nullptr; ++number) {
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] != '\n' && !feof(in)) { // longer than the buffer: drop the rest
            int c;
            while ((c = getc(in)) != EOF && c != '\n') {
            }
            if (line[0] == 'n')
                return refuse(error, number, "the line is longer than 1022 characters");
        }
        if (line[0] != 'n')
            continue;
        long arrival, length, priority, every = 0, time = 0;
        int used = 0;
        if (sscanf(line, "n%ld%1023s%ld%ld%n", &arrival, name, &length, &priority, &used) < 4 ||
            !fits_int(arrival) || !fits_int(length) || !fits_int(priority))
            return refuse(error, number, want);
        // Anything after the priority is ignored unless it is the two numbers of an I/O pattern.
        int more = sscanf(line + used, "%ld%ld", &every, &time);
        if (more == 1)
            return refuse(error, number, "want two numbers after the priority (FREQ TIME) or none");
        if (more == 2 && (!fits_int(every) || !fits_int(time)))
            return refuse(error, number, want);
        if (more < 2)
            every = time = 0;
        if (arrival < 0)
            return refuse(error, number, "the arrival time must not be negative");
        if (length < 0)
            return refuse(error, number, "the length must not be negative");
        if (every < 0 || time < 0)
            return refuse(error, number, "the I/O numbers (FREQ TIME) must not be negative");
        if (nice && (priority < -20 || priority > 19))
            return refuse(error, number, "the nice value (the priority) must be from -20 to 19");
        if (tasks.size() == max_tasks) {
            char what[80];
            snprintf(what, sizeof what, "more than %zu tasks", max_tasks);
            return refuse(error, number, what);
        }
        tasks.push_back({name, static_cast<int>(arrival), static_cast<int>(length),
                         static_cast<int>(priority), static_cast<int>(every),
                         static_cast<int>(time), 0});
    }
    return true;
}
