// schedcheck: reading the student's answer, a line at a time, each line split into the words
// between its blanks.
#include "check_answer.h"

#include "common.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

// Turns the text of an answer into slices, events, figures and averages for the grader to compare
// with the run. The whole input is read first, then cut into lines and words, and each line is
// offered to one reader after another. A reader returns false to pass the line on, stores it and
// returns true, or ends the program when the form is right but the content cannot stand. A name
// that is not in the task list is no reading error: it is stored with task -1, and the grader
// reports it.
static const char want[] = "want START NAME LENGTH or NAME RESPONSE TURNAROUND WAITING";

// Callers put no return after this call and rely on its not coming back; otherwise they would go
// on to store the rejected line.
[[noreturn]] static void bad_line(const check_answer *a, int line, const char *what) {
    check_failed("%s line %d: %s", a->file.c_str(), line, what);
}

static std::string read_whole(const char *file) {
    bool standard_input = strcmp(file, "-") == 0;
    FILE *f = standard_input ? stdin : fopen(file, "r");
    if (f == nullptr)
        check_failed("%s: %s", file, strerror(errno));
    std::string text;
    char buf[1 << 16];
    size_t got;
    // fread gives 0 both at the end and on an error, so only the ferror test below tells a
    // complete text from a cut one.
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    if (ferror(f))
        check_failed("%s: %s", file, strerror(errno));
    if (!standard_input)
        fclose(f);
    return text;
}

static std::vector<std::string> words_of(const std::string &line) {
    std::vector<std::string> words;
    // The carriage return counts as a blank, so lines ending in CR LF give the same words. The
    // newline is not needed here because read_answer has already cut it off.
    static const char blanks[] = " \t\r\v\f";
    size_t at = line.find_first_not_of(blanks);
    while (at != std::string::npos) {
        size_t end = line.find_first_of(blanks, at);
        words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        // After the last word end is npos, and a search from npos finds nothing, which ends the
        // loop.
        at = line.find_first_not_of(blanks, end);
    }
    return words;
}

// A whole number from 0 to INT_MAX.
static bool number(const std::string &word, long *value) {
    // The upper bound is what makes the later casts from long to int lossless.
    return parse_decimal(word.c_str(), 0, INT_MAX, value);
}

// A figure: a number, or "-" (-1).
static bool figure_value(const std::string &word, long *value) {
    // The -1 cannot be mistaken for a written figure, since number accepts nothing below 0.
    if (word == "-") {
        *value = -1;
        return true;
    }
    return number(word, value);
}

static int task_named(const check_run *run, const std::string &name) {
    auto found = run->by_name.find(name);
    return found == run->by_name.end() ? -1 : found->second;
}

// "average waiting time = N", "average turn around time = N" (or turnaround), "average response
// time = N".
static bool read_average(check_answer *a, const std::vector<std::string> &w, int line) {
    std::string words;
    // Joins the words between "average" and the final "= N", each followed by a space, which is
    // why the strings compared below end in one. "average turn around time = 12" has six words, so
    // i goes from 1 to 3 and gives "turn around time ".
    for (size_t i = 1; i + 2 < w.size(); ++i)
        words += w[i] + " ";
    int which = words == "waiting time "                                      ? WAITING
                : words == "turn around time " || words == "turnaround time " ? TURNAROUND
                : words == "response time "                                   ? RESPONSE
                                                                              : -1;
    long value = 0;
    if (which < 0 || w[w.size() - 2] != "=" || !number(w.back(), &value))
        return false;
    // Lines are counted from 1, so 0 can stand for an average not yet written.
    if (a->average_line[which] != 0) {
        char what[100];
        snprintf(what, sizeof what, "this average is on line %d too", a->average_line[which]);
        bad_line(a, line, what);
    }
    a->average[which] = value;
    a->average_line[which] = line;
    return true;
}

static bool read_figures(check_answer *a, const check_run *run, const std::vector<std::string> &w,
                         int line) {
    // Filled locally and stored only once all three figures have parsed, so a false return leaves
    // the answer untouched for read_slice. "0 idle for 5" also has four words, but fails here at
    // "idle".
    check_figures f = {task_named(run, w[0]), shown(w[0]), line, {0, 0, 0}};
    for (int i = 0; i < FIGURES; ++i)
        if (!figure_value(w[1 + i], &f.value[i]))
            return false;
    // Names without a task all share -1, so they are left out of the search for duplicates.
    for (const check_figures &g : a->figures)
        if (f.task >= 0 && g.task == f.task) {
            char what[100];
            snprintf(what, sizeof what, "the figures of this task are on line %d too", g.line);
            bad_line(a, line, what);
        }
    a->figures.push_back(f);
    return true;
}

// The task a name of the answer stands for ("NAME" or schedsim's "NAME:"), with the name as
// written without the colon; -1 when the list has no such task.
static int task_written(const check_run *run, std::string *name) {
    // The full spelling is looked up first, so a task whose own name ends in a colon is still
    // found under it.
    int task = task_named(run, *name);
    if (task < 0 && name->size() > 1 && name->back() == ':') {
        std::string bare = name->substr(0, name->size() - 1);
        if (task_named(run, bare) >= 0 || task_named(run, *name) < 0)
            *name = bare;
        task = task_named(run, *name);
    }
    return task;
}

static void add_event(check_answer *a, event_kind kind, long time, long length, int task,
                      const std::string &name, int line) {
    a->events.push_back(
        {kind, static_cast<int>(time), static_cast<int>(length), task, shown(name), line, 0});
}

// "cpu K: busy B, warm W": a processor's figures, with several processors.
static bool read_cpu_figures(check_answer *a, const check_run *run,
                             const std::vector<std::string> &w, int line) {
    long cpu = 0, busy = 0, warm = 0;
    // In "cpu 1: busy 30, warm 12" the second word is "1:" and the fourth "30,", so the last
    // character of each is checked and cut off before the number is read.
    if (w.size() != 6 || w[0] != "cpu" || w[1].empty() || w[1].back() != ':' ||
        !number(w[1].substr(0, w[1].size() - 1), &cpu) || w[2] != "busy" || w[3].empty() ||
        w[3].back() != ',' || !number(w[3].substr(0, w[3].size() - 1), &busy) || w[4] != "warm" ||
        !number(w[5], &warm))
        return false;
    if (cpu >= run->o->settings.cpus)
        bad_line(a, line, "cpu K names a processor that the run does not have");
    // The event's time holds the processor's number and its length the busy time; check_events
    // matches and prints them in that sense.
    a->events.push_back(
        {EVENT_CPU, static_cast<int>(cpu), static_cast<int>(busy), -1, "", line, warm});
    return true;
}

// "START NAME LENGTH", or schedsim's "START\tNAME: LENGTH"; its lines for an arrival
// ("START NAME: arrives"), an I/O ("START NAME: io TIME"), an idle stretch ("START idle for
// LENGTH", or "START idle LENGTH" when no task is named idle) and the end ("END end:").
static bool read_slice(check_answer *a, const check_run *run, const std::vector<std::string> &w,
                       int line) {
    long start = 0, length = 0;
    // Each form below begins with a time, so any other first word makes the line unreadable.
    if (!number(w[0], &start))
        return false;
    if (w.size() == 2 && w[1] == "end:") {
        add_event(a, EVENT_END, start, 0, -1, "", line);
        return true;
    }
    if (w.size() == 4 && w[1] == "idle" && w[2] == "for" && number(w[3], &length)) {
        add_event(a, EVENT_IDLE, start, length, -1, "", line);
        return true;
    }
    if (w.size() == 4 && w[2] == "io" && number(w[3], &length)) {
        std::string name = w[1];
        int task = task_written(run, &name);
        add_event(a, EVENT_IO, start, length, task, name, line);
        return true;
    }
    // With several processors every slice names its processor: "... LENGTH cpu K".
    long cpu = -1;
    bool several = run->o->settings.cpus > 1;
    if (w.size() == 5 && w[3] == "cpu" && number(w[2], &length)) {
        if (!number(w[4], &cpu) || cpu >= run->o->settings.cpus)
            bad_line(a, line, "cpu K names a processor that the run does not have");
        if (!several)
            bad_line(a, line, "this run has one processor: a slice names none");
    } else if (w.size() == 3 && several && w[2] != "arrives") {
        // An arrival also has three words, so it is let through here and handled below.
        bad_line(a, line,
                 "with several processors each slice names its own: START NAME LENGTH cpu K");
    } else if (w.size() != 3) {
        return false;
    }
    if (w[2] == "arrives") {
        std::string name = w[1];
        int task = task_written(run, &name);
        add_event(a, EVENT_ARRIVES, start, 0, task, name, line);
        return true;
    }
    if (!number(w[2], &length))
        return false;
    // stretches_of adds start and length as int, and this bound keeps that sum in range. A start
    // of 2147483600 with length 100 is refused.
    if (start + length > INT_MAX) // schedsim's clock never gets there
        bad_line(a, line, "this slice ends after 2147483647, where no run goes");
    std::string name = w[1];
    int task = task_named(run, name);
    // Unlike task_written, this drops the colon only when the bare name is in the list; an unknown
    // "Z:" keeps its colon in the messages.
    if (task < 0 && name.size() > 1 && name.back() == ':' &&
        task_named(run, name.substr(0, name.size() - 1)) >= 0)
        task = task_named(run, name = name.substr(0, name.size() - 1));
    // Tested after the lookup, so that a task named idle gets a slice and not an idle stretch.
    if (task < 0 && name == "idle") {
        add_event(a, EVENT_IDLE, start, length, -1, "", line);
        return true;
    }
    a->slices.push_back({static_cast<int>(start), static_cast<int>(length), task, shown(name), line,
                         false, static_cast<int>(cpu)});
    return true;
}

// The averages' line numbers are tested but not cleared here, so the caller must pass an answer in
// which they are 0.
void read_answer(const char *file, const check_run *run, check_answer *a) {
    a->file = strcmp(file, "-") == 0 ? "standard input" : file;
    std::string text = read_whole(file);
    int line = 0;
    size_t start = 0;
    while (start < text.size()) {
        ++line;
        size_t newline = text.find('\n', start);
        size_t end = newline == std::string::npos ? text.size() : newline;
        std::vector<std::string> w = words_of(text.substr(start, end - start));
        // A task may have a name such as "#1", and its lines must not be skipped as comments.
        bool comment = !w.empty() && w[0][0] == '#' && task_named(run, w[0]) < 0;
        // The order matters. The empty test comes first because the readers look at the first
        // word. A line for a task named average, "average 3 10 5", is turned down by read_average
        // and then read as figures.
        bool read = w.empty() || comment || read_cpu_figures(a, run, w, line) ||
                    (w[0] == "average" && w.size() >= 4 && read_average(a, w, line)) ||
                    (w.size() == 4 && read_figures(a, run, w, line)) || read_slice(a, run, w, line);
        if (!read)
            bad_line(a, line, want);
        // Steps over the newline. Without a final newline, start ends up past the size and the
        // loop stops; with one, no extra empty line is counted.
        start = end + 1;
    }
    // Reached with nothing stored when the input is empty or holds only blank lines and comments.
    // A single average is enough to pass.
    if (a->slices.empty() && a->events.empty() && a->figures.empty() &&
        a->average_line[WAITING] == 0 && a->average_line[TURNAROUND] == 0 &&
        a->average_line[RESPONSE] == 0)
        check_failed("%s: no timeline and no figures in it; %s", a->file.c_str(), want);
}
