// schedcheck: the answer against the run.
//
// Timelines are compared as stretches: the slices in order of their start, and a slice that
// continues the one before it (the same task, no gap) joined to it, so that a stretch written as
// one slice or as several is the same answer. The first stretch where the answer and the run part
// is shown with the run's reason (its "#" lines at that time); the answer is also searched as a
// whole for the kinds of error that a student makes: a slice before its task arrives, slices
// that overlap, a task run longer than its length or not to its end, a preemption under a policy
// that never preempts, a task missing, a name the task list does not have.
#include "check_grade.h"

#include "check_multicpu.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

// printf into a string.
static std::string say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static std::string say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<size_t>(n), '\0');
    va_start(args, format);
    vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

static void join(std::string *to, const std::string &part, const char *separator = "; ") {
    if (part.empty())
        return;
    if (!to->empty())
        *to += separator;
    *to += part;
}

// Stretches

struct stretch {
    int start, end;
    int task;
    std::string name;
    int line;           // the answer's line of its first slice
    size_t first, last; // its first and last slice
};

static std::vector<stretch> stretches_of(const std::vector<check_slice> &slices) {
    std::vector<stretch> out;
    for (size_t i = 0; i < slices.size(); ++i) {
        const check_slice &s = slices[i];
        if (!out.empty() && out.back().task == s.task && out.back().name == s.name &&
            out.back().end == s.start) {
            out.back().end = s.start + s.length;
            out.back().last = i;
        } else {
            out.push_back({s.start, s.start + s.length, s.task, s.name, s.line, i, i});
        }
    }
    return out;
}

static bool same(const stretch &a, const stretch &b) {
    return a.task >= 0 && a.task == b.task && a.start == b.start && a.end == b.end;
}

// The run's reasons

// The "#" lines printed before slice `before` with time `time`, joined.
static std::string notes_at(const check_run *run, size_t before, int time) {
    std::string text;
    for (const check_note &n : run->notes)
        if (n.before_slice == before && n.time == time)
            join(&text, n.text);
    return text;
}

// The classic run explains its whole order once, before the first slice.
static std::string classic_order(const check_run *run) {
    std::string text;
    for (const std::string &line : run->order)
        join(&text, line);
    return text;
}

// Why the run's stretch r starts: its decision.
static std::string why_runs(const check_run *run, const stretch &r) {
    if (!run->o->textbook)
        return say("%s runs (%s)", r.name.c_str(), classic_order(run).c_str());
    std::string text = notes_at(run, r.first, r.start);
    return text.empty() ? r.name + " runs" : text;
}

// Why the run's stretch r ends where it does.
static std::string why_ends(const check_run *run, const stretch &r) {
    const check_task &t = run->tasks[r.task];
    if (t.finished && r.end == t.end)
        return ", where it finishes";
    if (run->slices[r.last].io_after)
        return ", where it starts I/O";
    if (!run->o->textbook)
        return ": " + classic_order(run);
    std::string text = notes_at(run, r.first, r.start);
    join(&text, notes_at(run, r.last + 1, r.end));
    return text.empty() ? "" : ": " + text;
}

// Kinds of error

enum error_kind {
    EARLY,
    OVERLAP,
    TOO_LONG,
    NOT_TO_END,
    PREEMPTED,
    WRONG_TASK,
    WRONG_LENGTH,
    RUN_WHILE_IDLE,
    IDLE_WHILE_READY,
    STOPS_EARLY,
    MISSING,
    UNKNOWN,
    WRONG_END,
    WRONG_ARRIVAL,
    WRONG_IO,
    WRONG_IDLE,
    WRONG_CPU_FIGURES,
    KINDS
};

static const char *const kind_names[KINDS] = {
    "a slice before its task arrives",
    "slices that overlap",
    "a task run longer than its length",
    "a task not run to its end",
    "a preemption under a non-preemptive policy",
    "the wrong task chosen",
    "a stretch of the wrong length",
    "a task run while the processor idles",
    "the processor idle while a task is ready",
    "a timeline that stops too early",
    "a task missing",
    "an unknown task name",
    "a wrong end",
    "a wrong arrival",
    "a wrong I/O",
    "a wrong idle stretch",
    "a processor's wrong figures",
};

// The first case of each kind found, and how many there are.
struct findings {
    std::string first[KINDS];
    int count[KINDS];
};

static void found(findings *f, error_kind kind, const std::string &what) {
    if (f->count[kind]++ == 0)
        f->first[kind] = what;
}

// The policies that let a task run until it finishes or starts I/O: no quantum and no slice of
// their own (cfs and eevdf take no quantum but cut slices).
static bool never_preempts(const lab_options *o) {
    const sched_policy *p = o->settings.policy;
    if (!o->textbook)
        return o->settings.quantum == 0;
    return !p->preemptive && ((p->quantum == QUANTUM_UNUSED && p->limit == nullptr) ||
                              (p->quantum == QUANTUM_OR_ZERO && o->settings.quantum == 0));
}

// The answer on its own: the slices against the task list, and with each other.
static void check_slices(const check_run *run, const std::vector<check_slice> &mine, findings *f) {
    std::vector<int64_t> ran(run->tasks.size(), 0);
    std::vector<bool> written(run->tasks.size(), false);
    const check_slice *reaching = nullptr; // the slice that reaches furthest so far
    for (const check_slice &s : mine) {
        const char *name = s.name.c_str();
        if (reaching != nullptr && s.start < reaching->start + reaching->length)
            found(f, OVERLAP,
                  say("lines %d and %d: %s runs from %d to %d, %s from %d", reaching->line, s.line,
                      reaching->name.c_str(), reaching->start, reaching->start + reaching->length,
                      name, s.start));
        if (reaching == nullptr || s.start + s.length > reaching->start + reaching->length)
            reaching = &s;
        if (s.task < 0) {
            found(f, UNKNOWN,
                  say("line %d: %s is not a task of %s", s.line, name, run->o->files[0]));
            continue;
        }
        const check_task &t = run->tasks[s.task];
        ran[s.task] += s.length;
        written[s.task] = true;
        if (s.start < t.arrival)
            found(f, EARLY,
                  say("line %d: %s runs at %d, but it arrives at %d", s.line, name, s.start,
                      t.arrival));
    }
    for (size_t i = 0; i < run->tasks.size(); ++i) {
        const check_task &t = run->tasks[i];
        std::string what = say("%s runs %" PRId64 " in your timeline; its length is %d",
                               t.name.c_str(), ran[i], t.length);
        if (ran[i] > t.length)
            found(f, TOO_LONG, what);
        else if (written[i] && ran[i] < t.length && t.finished)
            found(f, NOT_TO_END, what);
        if (!written[i] && t.first >= 0)
            found(f, MISSING,
                  say("%s never runs in your timeline; it runs first at %d", t.name.c_str(),
                      t.first));
    }
}

// The times of the run's events of one kind (and task), as "5, 12 and 30".
static std::string times_of(const check_run *run, event_kind kind, int task) {
    std::vector<std::string> times;
    for (const check_event &e : run->events)
        if (e.kind == kind && (task < 0 || e.task == task))
            times.push_back(kind == EVENT_IDLE ? say("%d to %d", e.time, e.time + e.length)
                                               : say("%d", e.time));
    std::string out;
    for (size_t i = 0; i < times.size(); ++i)
        out += (i == 0 ? "" : i + 1 == times.size() ? " and " : ", ") + times[i];
    return out;
}

// The answer's other lines, each against the run: the end, the arrivals, the I/O, the idle
// stretches.
static void check_events(const check_run *run, const check_answer *a, findings *f) {
    for (const check_event &e : a->events) {
        if ((e.kind == EVENT_ARRIVES || e.kind == EVENT_IO) && e.task < 0) {
            found(f, UNKNOWN,
                  say("line %d: %s is not a task of %s", e.line, e.name.c_str(), run->o->files[0]));
            continue;
        }
        const check_event *match = nullptr;
        for (const check_event &r : run->events)
            if (r.kind == e.kind && r.time == e.time &&
                (e.kind == EVENT_IDLE || e.kind == EVENT_CPU || r.task == e.task))
                match = &r;
        switch (e.kind) {
        case EVENT_END:
            if (e.time != run->end)
                found(f, WRONG_END,
                      say("line %d: the run ends at %d, not %d", e.line, run->end, e.time));
            break;
        case EVENT_ARRIVES:
            if (match == nullptr)
                found(f, WRONG_ARRIVAL,
                      say("line %d: %s arrives at %d, not %d", e.line, e.name.c_str(),
                          run->tasks[e.task].arrival, e.time));
            break;
        case EVENT_IO: {
            std::string when = times_of(run, EVENT_IO, e.task);
            if (match == nullptr)
                found(f, WRONG_IO,
                      say("line %d: %s does not start I/O at %d (%s)", e.line, e.name.c_str(),
                          e.time,
                          when.empty() ? "it does no I/O" : ("it starts I/O at " + when).c_str()));
            else if (match->length != e.length)
                found(f, WRONG_IO,
                      say("line %d: %s's I/O at %d lasts %d, not %d", e.line, e.name.c_str(),
                          e.time, match->length, e.length));
            break;
        }
        case EVENT_CPU:
            if (match == nullptr || match->length != e.length || match->warm != e.warm)
                found(f, WRONG_CPU_FIGURES,
                      say("line %d: cpu %d is busy %d, warm %lld; not busy %d, warm %lld", e.line,
                          e.time, match != nullptr ? match->length : 0,
                          static_cast<long long>(match != nullptr ? match->warm : 0), e.length,
                          static_cast<long long>(e.warm)));
            break;
        case EVENT_IDLE: {
            std::string when = times_of(run, EVENT_IDLE, -1);
            if (match == nullptr || match->length != e.length)
                found(f, WRONG_IDLE,
                      say("line %d: the processor is not idle from %d to %d (%s)", e.line, e.time,
                          e.time + e.length,
                          when.empty() ? "it never idles" : ("it idles from " + when).c_str()));
            break;
        }
        }
    }
}

// Under a policy that never preempts, a stretch that ends with its task neither finished nor
// starting I/O, and another task running next.
static void check_preemptions(const check_run *run, const std::vector<stretch> &mine, findings *f) {
    if (!never_preempts(run->o))
        return;
    std::vector<int64_t> ran(run->tasks.size(), 0);
    for (size_t i = 0; i < mine.size(); ++i) {
        const stretch &s = mine[i];
        if (s.task < 0)
            continue;
        const check_task &t = run->tasks[s.task];
        ran[s.task] += s.end - s.start;
        bool io_due = t.io_every > 0 && ran[s.task] % t.io_every == 0;
        if (i + 1 == mine.size() || mine[i + 1].task == s.task || ran[s.task] >= t.length || io_due)
            continue;
        const sched_policy *p = run->o->settings.policy;
        std::string rule = !run->o->textbook
                               ? "with quantum 0 every task runs to its end"
                               : say("%s%s runs a task until it finishes or starts I/O", p->name,
                                     p->quantum == QUANTUM_OR_ZERO ? " with quantum 0" : "");
        found(f, PREEMPTED,
              say("line %d: %s stops at %d before it finishes%s, and %s runs next; %s", s.line,
                  s.name.c_str(), s.end, t.io_every > 0 ? " or starts I/O" : "",
                  mine[i + 1].name.c_str(), rule.c_str()));
    }
}

// The first stretch where the answer and the run part, with the run's reason; "" when there is
// none.
static std::string first_difference(const check_run *run, const std::vector<stretch> &mine,
                                    const std::vector<stretch> &theirs, findings *f) {
    size_t i = 0;
    while (i < mine.size() && i < theirs.size() && same(mine[i], theirs[i]))
        ++i;
    if (i == mine.size() && i == theirs.size())
        return "";
    if (i == mine.size()) { // the answer has stopped
        const stretch &r = theirs[i];
        int last = i > 0 ? mine[i - 1].end : 0;
        found(f, STOPS_EARLY,
              say("your timeline ends at %d; %s runs at %d", last, r.name.c_str(), r.start));
        return say("at %d you ran nothing; %s", r.start, why_runs(run, r).c_str());
    }
    const stretch &a = mine[i];
    const char *name = a.name.c_str();
    if (i == theirs.size()) { // the run is over
        found(f, RUN_WHILE_IDLE,
              say("at %d you ran %s; the run is over at %d", a.start, name, run->end));
        return say("at %d you ran %s (line %d); the run is over at %d", a.start, name, a.line,
                   run->end);
    }
    const stretch &r = theirs[i];
    if (a.start == r.start && a.task != r.task) {
        found(f, WRONG_TASK, say("at %d you ran %s, not %s", a.start, name, r.name.c_str()));
        return say("at %d you ran %s (line %d); %s", a.start, name, a.line,
                   why_runs(run, r).c_str());
    }
    if (a.start == r.start) {
        found(
            f, WRONG_LENGTH,
            say("%s from %d runs for %d, not %d", name, a.start, r.end - r.start, a.end - a.start));
        return say("at %d you ran %s for %d (line %d); it runs for %d, to %d%s", a.start, name,
                   a.end - a.start, a.line, r.end - r.start, r.end, why_ends(run, r).c_str());
    }
    if (a.start > r.start) {
        found(f, IDLE_WHILE_READY,
              say("at %d your timeline runs nothing; %s runs there", r.start, r.name.c_str()));
        return say("at %d you ran nothing; %s", r.start, why_runs(run, r).c_str());
    }
    // The answer runs a task before the run's next stretch: the run idles there, or (when the
    // answer's stretches overlap) still runs the stretch before.
    int idle_from = i > 0 ? theirs[i - 1].end : 0;
    if (a.start < idle_from)
        return say("at %d you ran %s (line %d); %s runs from %d to %d", a.start, name, a.line,
                   theirs[i - 1].name.c_str(), theirs[i - 1].start, theirs[i - 1].end);
    found(f, RUN_WHILE_IDLE,
          say("at %d you ran %s; the processor idles from %d to %d", a.start, name, idle_from,
              r.start));
    std::string why = notes_at(run, r.first, idle_from);
    return say("at %d you ran %s (line %d); the processor idles from %d to %d%s%s", a.start, name,
               a.line, idle_from, r.start, why.empty() ? "" : ": ", why.c_str());
}

// Prints what is wrong with the timeline; false when nothing is.
static bool timeline_wrong(const check_run *run, const check_answer *a) {
    std::vector<check_slice> mine = a->slices;
    // A slice of 0 at a time comes before the stretch that starts then, as in the run's trace.
    std::stable_sort(mine.begin(), mine.end(), [](const check_slice &x, const check_slice &y) {
        return x.start < y.start || (x.start == y.start && x.length < y.length && x.length == 0);
    });
    findings f = {};
    std::string difference;
    multicpu_findings several = {};
    if (!mine.empty() && run->o->settings.cpus > 1)
        difference = multicpu_difference(run, mine, &several);
    else if (!mine.empty()) { // a timeline of slices, not only its other lines
        check_slices(run, mine, &f);
        std::vector<stretch> mine_joined = stretches_of(mine);
        check_preemptions(run, mine_joined, &f);
        difference = first_difference(run, mine_joined, stretches_of(run->slices), &f);
    }
    check_events(run, a, &f);
    bool any = !difference.empty() || !several.kinds.empty();
    for (int k = 0; k < KINDS; ++k)
        any = any || f.count[k] > 0;
    if (!any)
        return false;
    printf("the timeline is wrong:\n");
    if (!difference.empty())
        printf("  %s\n", difference.c_str());
    for (const std::string &k : several.kinds)
        printf("  %s\n", k.c_str());
    for (int k = 0; k < KINDS; ++k)
        if (f.count[k] == 1)
            printf("  %s: %s\n", kind_names[k], f.first[k].c_str());
        else if (f.count[k] > 1)
            printf("  %s: %s (and %d more)\n", kind_names[k], f.first[k].c_str(), f.count[k] - 1);
    return true;
}

// The figures

static const char *const figure_names[FIGURES] = {"response", "turnaround", "waiting"};

// What waiting takes off the turnaround besides I/O: the task's length, or with several
// processors the time it ran (a warm task needs less time than its length).
static int64_t running_part(const check_run *run, const check_task &t) {
    return run->o->settings.cpus > 1 ? t.ran : t.length;
}

// The task's figure, or -1 when it has none (it never runs, or never finishes).
static int64_t right_value(const check_run *run, const check_task &t, int which) {
    if (which == RESPONSE)
        return t.first >= 0 ? t.first - t.arrival : -1;
    if (!t.finished)
        return -1;
    return which == TURNAROUND ? t.end - t.arrival
                               : t.end - t.arrival - running_part(run, t) - t.io;
}

// "it is 30 = end 40 - arrival 10", or why the figure does not exist.
static std::string how_computed(const check_run *run, const check_task &t, int which) {
    if (t.first < 0)
        return "but " + t.name + " never runs: -";
    if (which == RESPONSE)
        return say("it is %d = first run %d - arrival %d", t.first - t.arrival, t.first, t.arrival);
    if (!t.finished)
        return say("but %s does not finish (it runs %" PRId64 " of its length %d): -",
                   t.name.c_str(), t.ran, t.length);
    if (which == TURNAROUND)
        return say("it is %d = end %d - arrival %d", t.end - t.arrival, t.end, t.arrival);
    std::string io = t.io > 0 ? say(" - I/O %" PRId64, t.io) : "";
    return say("it is %" PRId64 " = turnaround %d - %s %" PRId64 "%s", right_value(run, t, WAITING),
               t.end - t.arrival, run->o->settings.cpus > 1 ? "time it ran" : "length",
               running_part(run, t), io.c_str());
}

static std::string written(long value) {
    return value < 0 ? "-" : say("%ld", value);
}

// Each wrong value of the figures and averages, with the right one.
static std::vector<std::string> wrong_figures(const check_run *run, const check_answer *a) {
    std::vector<std::string> wrong;
    std::vector<bool> given(run->tasks.size(), false);
    for (const check_figures &g : a->figures) {
        if (g.task < 0) {
            wrong.push_back(
                say("line %d: %s is not a task of %s", g.line, g.name.c_str(), run->o->files[0]));
            continue;
        }
        given[g.task] = true;
        const check_task &t = run->tasks[g.task];
        for (int which = 0; which < FIGURES; ++which)
            if (g.value[which] != right_value(run, t, which))
                wrong.push_back(say("%s %s: you wrote %s, %s", t.name.c_str(), figure_names[which],
                                    written(g.value[which]).c_str(),
                                    how_computed(run, t, which).c_str()));
    }
    for (size_t i = 0; i < run->tasks.size(); ++i)
        if (!a->figures.empty() && !given[i])
            wrong.push_back(run->tasks[i].name + ": no figures in your answer");

    // The averages: over all tasks, truncated toward zero; a task without the figure adds
    // nothing to the sum but still counts.
    static const char *const average_names[FIGURES] = {
        "average response time", "average turn around time", "average waiting time"};
    int64_t count = static_cast<int64_t>(run->tasks.size());
    int64_t totals[FIGURES] = {run->total_response, run->total_turnaround, run->total_wait};
    int64_t counted[FIGURES] = {run->ran_count, run->finished_count, run->finished_count};
    for (int which : {WAITING, TURNAROUND, RESPONSE}) { // in the order of schedsim's report
        if (a->average_line[which] == 0)
            continue;
        if (count == 0) {
            wrong.push_back(say("%s: the task list holds no task", average_names[which]));
            continue;
        }
        int64_t right = totals[which] / count;
        if (a->average[which] == right)
            continue;
        int64_t left = count - counted[which];
        std::string left_out;
        if (left == 1)
            left_out = which == RESPONSE ? " (1 task that never runs adds nothing)"
                                         : " (1 task that does not finish adds nothing)";
        else if (left > 1)
            left_out = say(" (%" PRId64 " tasks that %s add nothing)", left,
                           which == RESPONSE ? "never run" : "do not finish");
        wrong.push_back(say("%s: you wrote %ld, it is %" PRId64 " = %" PRId64 " / %" PRId64
                            " task%s, truncated%s",
                            average_names[which], a->average[which], right, totals[which], count,
                            count == 1 ? "" : "s", left_out.c_str()));
    }
    return wrong;
}

int grade(const check_run *run, const check_answer *a) {
    bool timeline = !a->slices.empty() || !a->events.empty();
    bool averages = a->average_line[RESPONSE] != 0 || a->average_line[TURNAROUND] != 0 ||
                    a->average_line[WAITING] != 0;
    bool figures = !a->figures.empty() || averages;
    const char *figures_are = !a->figures.empty() ? "the figures are" : "the averages are";

    bool timeline_bad = timeline && timeline_wrong(run, a);
    std::vector<std::string> wrong = figures ? wrong_figures(run, a) : std::vector<std::string>();
    if (timeline_bad || !wrong.empty()) {
        if (timeline && !timeline_bad)
            printf("the timeline is right\n");
        if (figures && wrong.empty())
            printf("%s right\n", figures_are);
        if (!wrong.empty())
            printf("%s wrong:\n", figures_are);
        for (const std::string &w : wrong)
            printf("  %s\n", w.c_str());
        return 1;
    }
    std::string parts;
    if (timeline)
        join(&parts, "the timeline", ", ");
    if (!a->figures.empty())
        join(&parts,
             say("the figures of %zu task%s", a->figures.size(), a->figures.size() == 1 ? "" : "s"),
             ", ");
    if (averages)
        join(&parts, "the averages", ", ");
    size_t last = parts.rfind(", ");
    if (last != std::string::npos)
        parts.replace(last, 2, " and ");
    printf("all right: %s\n", parts.c_str());
    return 0;
}
