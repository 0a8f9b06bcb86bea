// schedcheck with several processors. Each processor's timeline is compared on its own, as
// stretches (a task's slices back to back on one processor joined); the first stretch where any
// processor's timeline and the run's part is shown with the run's reasons at that time. The
// answer is also searched for the kinds of error that a student makes with several processors:
// a task on the wrong processor, one task on two processors at once, a processor running two
// tasks at once, a slice that runs on across the timer, a task run at the wrong rate (as if never
// warm, or faster than its cache allows); and, as with one processor, a slice before its task
// arrives, a task missing, a name the task list does not have.
#include "check_multicpu.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

static std::string say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static std::string say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *text = nullptr;
    int n = vasprintf(&text, format, args);
    va_end(args);
    std::string out = n >= 0 ? text : "";
    free(text);
    return out;
}

struct mp_stretch {
    int start, end, task, cpu, line;
    std::string name;
};

// The slices of one processor joined into stretches, in order of start.
static std::vector<mp_stretch> stretches_on(const std::vector<check_slice> &slices, int cpu) {
    std::vector<mp_stretch> out;
    for (const check_slice &s : slices) {
        if (s.cpu != cpu)
            continue;
        if (!out.empty() && out.back().task == s.task && out.back().name == s.name &&
            out.back().end == s.start)
            out.back().end = s.start + s.length;
        else
            out.push_back({s.start, s.start + s.length, s.task, cpu, s.line, s.name});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const mp_stretch &a, const mp_stretch &b) { return a.start < b.start; });
    return out;
}

// The run's reasons for processor cpu at time: its "#" lines that begin "cpu K " then, joined.
static std::string reasons(const check_run *run, int cpu, int time) {
    std::string prefix = say("cpu %d ", cpu), out;
    for (const check_note &n : run->notes)
        if (n.time == time && n.text.compare(0, prefix.size(), prefix) == 0)
            out += (out.empty() ? "" : "; ") + n.text;
    return out.empty() ? "" : ": " + out;
}

enum kind { WRONG_CPU, TWO_CPUS, CPU_TWO_TASKS, TIMER, RATE, EARLY, MISSING, UNKNOWN, KINDS };
static const char *const kind_names[KINDS] = {
    "a task on the wrong processor",
    "a task on two processors at once",
    "a processor running two tasks at once",
    "a slice that runs on across the timer",
    "a task run at the wrong rate",
    "a slice before its task arrives",
    "a task missing",
    "an unknown task name",
};

struct tally {
    std::string first[KINDS];
    int count[KINDS];
};

static void found(tally *f, kind k, const std::string &what) {
    if (f->count[k]++ == 0)
        f->first[k] = what;
}

// The task the run has on processor cpu at time t, or -1.
static int run_task_at(const std::vector<mp_stretch> &theirs, int t) {
    for (const mp_stretch &r : theirs)
        if (r.start <= t && t < r.end)
            return r.task;
    return -1;
}

static void search(const check_run *run, const std::vector<check_slice> &mine,
                   const std::vector<std::vector<mp_stretch>> &ours,
                   const std::vector<std::vector<mp_stretch>> &theirs, tally *f) {
    int cpus = run->o->settings.cpus, quantum = run->o->settings.quantum;
    std::vector<int64_t> time(run->tasks.size(), 0);
    std::vector<bool> written(run->tasks.size(), false);
    for (const check_slice &s : mine) {
        if (s.task < 0) {
            found(f, UNKNOWN,
                  say("line %d: %s is not a task of %s", s.line, s.name.c_str(), run->o->files[0]));
            continue;
        }
        time[s.task] += s.length;
        written[s.task] = true;
        const check_task &t = run->tasks[s.task];
        if (s.start < t.arrival)
            found(f, EARLY,
                  say("line %d: %s runs at %d, but it arrives at %d", s.line, s.name.c_str(),
                      s.start, t.arrival));
        for (int c = 0; c < cpus && s.length > 0; ++c)
            if (c != s.cpu && run_task_at(theirs[c], s.start) == s.task &&
                run_task_at(theirs[s.cpu], s.start) != s.task)
                found(f, WRONG_CPU,
                      say("line %d: %s runs on cpu %d at %d, not on cpu %d", s.line, s.name.c_str(),
                          c, s.start, s.cpu));
    }
    for (size_t i = 0; i < mine.size(); ++i)
        for (size_t j = i + 1; j < mine.size(); ++j) {
            const check_slice &a = mine[i], &b = mine[j];
            bool overlap = a.start < b.start + b.length && b.start < a.start + a.length;
            if (!overlap)
                continue;
            if (a.cpu == b.cpu)
                found(f, CPU_TWO_TASKS,
                      say("lines %d and %d: cpu %d runs %s and %s at %d", a.line, b.line, a.cpu,
                          a.name.c_str(), b.name.c_str(), std::max(a.start, b.start)));
            else if (a.task == b.task && a.task >= 0)
                found(f, TWO_CPUS,
                      say("lines %d and %d: %s runs on cpu %d and cpu %d at %d", a.line, b.line,
                          a.name.c_str(), a.cpu, b.cpu, std::max(a.start, b.start)));
        }
    // A stretch across a timer instant where the run's processor ran the same task up to it and
    // then
    // does not go on with it.
    for (int c = 0; c < cpus; ++c)
        for (const mp_stretch &s : ours[c]) {
            if (s.task < 0)
                continue;
            int t = (s.start / quantum + 1) * quantum;
            for (; t < s.end; t += quantum)
                if (run_task_at(theirs[c], t - 1) == s.task &&
                    run_task_at(theirs[c], t) != s.task) {
                    int other = run_task_at(theirs[c], t);
                    found(f, TIMER,
                          say("line %d: %s runs on cpu %d across the timer at %d; there cpu %d %s",
                              s.line, s.name.c_str(), c, t, c,
                              other < 0 ? "takes no task"
                                        : ("takes " + run->tasks[other].name).c_str()));
                    break;
                }
        }
    for (size_t i = 0; i < run->tasks.size(); ++i) {
        const check_task &t = run->tasks[i];
        if (!written[i]) {
            if (t.first >= 0)
                found(f, MISSING,
                      say("%s never runs in your timeline; it runs first at %d", t.name.c_str(),
                          t.first));
            continue;
        }
        if (time[i] == t.ran)
            continue;
        std::string why =
            time[i] >= t.length && t.ran < t.length
                ? say("%s runs %" PRId64 " units in your timeline, its length, as if never warm; "
                      "warm it does %d units of work a unit of time and runs %" PRId64 " in all",
                      t.name.c_str(), time[i], run->o->settings.warm_rate, t.ran)
                : say("%s runs %" PRId64
                      " units in your timeline; with its warm-ups it needs %" PRId64,
                      t.name.c_str(), time[i], t.ran);
        found(f, RATE, why);
    }
}

std::string multicpu_difference(const check_run *run, const std::vector<check_slice> &mine,
                                multicpu_findings *out) {
    int cpus = run->o->settings.cpus;
    std::vector<std::vector<mp_stretch>> ours, theirs;
    for (int c = 0; c < cpus; ++c) {
        ours.push_back(stretches_on(mine, c));
        theirs.push_back(stretches_on(run->slices, c));
    }
    // The earliest time, over the processors, where the answer and the run part.
    std::string difference;
    int earliest = -1;
    for (int c = 0; c < cpus; ++c) {
        const std::vector<mp_stretch> &a = ours[c], &r = theirs[c];
        size_t i = 0;
        while (i < a.size() && i < r.size() && a[i].task == r[i].task && a[i].task >= 0 &&
               a[i].start == r[i].start && a[i].end == r[i].end)
            ++i;
        if (i == a.size() && i == r.size())
            continue;
        int at = i == a.size()   ? r[i].start
                 : i == r.size() ? a[i].start
                                 : std::min(a[i].start, r[i].start);
        if (earliest >= 0 && at >= earliest)
            continue;
        earliest = at;
        if (i == a.size())
            difference = say("at %d on cpu %d you ran nothing; it runs %s%s", at, c,
                             r[i].name.c_str(), reasons(run, c, at).c_str());
        else if (i == r.size())
            difference = say("at %d on cpu %d you ran %s (line %d); cpu %d has no task then", at, c,
                             a[i].name.c_str(), a[i].line, c);
        else if (a[i].start == r[i].start && a[i].task == r[i].task)
            difference = say("at %d on cpu %d you ran %s for %d (line %d); it runs for %d, to %d",
                             at, c, a[i].name.c_str(), a[i].end - a[i].start, a[i].line,
                             r[i].end - r[i].start, r[i].end);
        else if (a[i].start == r[i].start)
            difference =
                say("at %d on cpu %d you ran %s (line %d); it runs %s%s", at, c, a[i].name.c_str(),
                    a[i].line, r[i].name.c_str(), reasons(run, c, at).c_str());
        else if (a[i].start < r[i].start)
            difference = say("at %d on cpu %d you ran %s (line %d); cpu %d has no task then", at, c,
                             a[i].name.c_str(), a[i].line, c);
        else
            difference = say("at %d on cpu %d you ran nothing; it runs %s%s", at, c,
                             r[i].name.c_str(), reasons(run, c, at).c_str());
    }
    tally f = {};
    search(run, mine, ours, theirs, &f);
    for (int k = 0; k < KINDS; ++k)
        if (f.count[k] == 1)
            out->kinds.push_back(say("%s: %s", kind_names[k], f.first[k].c_str()));
        else if (f.count[k] > 1)
            out->kinds.push_back(
                say("%s: %s (and %d more)", kind_names[k], f.first[k].c_str(), f.count[k] - 1));
    return difference;
}
