// schedview: per-task figures and a timeline picture of a schedsim run, or of several runs
// side by side.
//
// Reads what schedsim printed (its trace lines "<start>\t<task>: <length>", its end line and its
// two averages) from standard input, or from the TRACE file named. Prints a timeline, one row per
// task with a bar where the task ran and blank where it waited, scaled to the terminal's width
// (COLUMNS when set), and a legend; then a table of each task's response, turnaround and waiting
// times and number of slices (its slice lines), their averages, and the end time and averages
// that schedsim reported. A column in which a task ran for only a part of its time shows '='.
// A trace of the textbook mode (schedsim -a) also says when each task arrives
// ("<time>\t<task>: arrives"), leaves for I/O ("<time>\t<task>: io <length>") and when no task is
// ready ("<time>\tidle for <length>"): every figure is then measured from the task's arrival, and
// the rows show its waiting, its I/O and its arrival, with a row for the idle processor.
// A run on several processors (schedsim --cpus, schedreal --cpus) names each slice's processor
// ("... cpu K"), and schedsim's ends with each processor's figures ("cpu K: busy B, warm W"): a
// row per processor above the tasks' shows which task ran there when, each task drawn with a
// character of its own, and the table ends with the processors' figures. A trace that contradicts
// itself is refused with the line where the contradiction shows. With two or more TRACE files it
// compares the runs: their timelines one under the other on one time axis (to the longest run's
// end), each under its file name; one table with a row per run (its end time, the averages of its
// own table and schedsim's two averages); then each run's table. --tasks FILE names the task list
// the runs used (read as schedsim reads it, each task under a name of its own): a task that did not
// finish is marked with what it has left and left out of the averages; a task of length 0 that
// never ran has finished. With --svg FILE it also writes the timelines and tables as an SVG
// picture; --unicode draws the bars with block characters. A long trace's stretches wait in a
// temporary file in TMPDIR (or /tmp) until its end time, and so the scale of the picture, is known.
//
// Usage: schedview [--unicode] [--svg FILE] [--tasks FILE] [TRACE...]
// Try:   schedsim < examples/tasks.txt | schedview --svg run.svg   and open run.svg in a
//        browser; `schedsim < examples/tasks.txt | COLUMNS=30 schedview` squeezes job1's
//        second slice into one column. Compare round robin with three quanta:
//        for q in 10 40 160; do schedsim -q $q examples/tasks.txt > view-$q.txt; done
//        schedview view-10.txt view-40.txt view-160.txt
#include "view_draw.h"
#include "view_keep.h"
#include "view_svg.h"
#include "view_table.h"

#include "common.h"
#include "task_list.h"
#include "trace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <sys/ioctl.h>
#include <unistd.h>

static const long MAX_WIDTH = 1000;

// What the next line of schedsim's output may be.
enum reading { TRACE, EMPTY, WAITING, TURNAROUND, DONE };

// Where the trace being read has got to.
struct reader {
    view *v;
    const char *file; // null: standard input, which messages do not name
    long line_number;
    long read; // lines read that are not comments
    reading state;
    long slices;      // slice lines read
    size_t cpu_lines; // a run on several processors: their lines after the averages read so far
};

// The start of every message about a trace line: the file (not for standard input) and the line.
static std::string at_line(const reader &r) {
    std::string where = r.file != nullptr ? std::string(r.file) + ": " : "";
    return where + "line " + std::to_string(r.line_number) + ": ";
}

// Reports a line that is not what schedsim writes at this point, shows its start, and exits.
[[noreturn]] static void bad_line(const reader &r, const char *what, const char *line, size_t n) {
    std::string got;
    for (size_t i = 0; i < n && i < 60; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        got += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    fatal("schedview", 0, "%s%s, got \"%s%s\"", at_line(r).c_str(), what, got.c_str(),
          n > 60 ? "..." : "");
}

// Reports times in a trace line that cannot be, a and b in the message's two %lld.
[[noreturn]] static void bad_clock(const reader &r, const char *what, int64_t a, int64_t b) {
    char text[200];
    snprintf(text, sizeof text, what, static_cast<long long>(a), static_cast<long long>(b));
    fatal("schedview", 0, "%s%s", at_line(r).c_str(), text);
}

// The temporary file that holds the stretches could not be written or read back.
[[noreturn]] static void spool_failed() {
    fatal("schedview", errno, "temporary file");
}

// The largest time, length and average that schedsim prints: its clock is an int.
static const int64_t LARGEST = INT_MAX;

// Whether a line that trace_read took holds a minus sign outside its task's name: schedsim never
// prints a negative time or length, and trace_read takes "-0" as 0.
static bool has_sign(const char *line, size_t n, const trace_line &l) {
    const char *end = line + n;
    if (l.name == nullptr)
        return memchr(line, '-', n) != nullptr;
    const char *after = l.name + l.name_length;
    return memchr(line, '-', static_cast<size_t>(l.name - line)) != nullptr ||
           memchr(after, '-', static_cast<size_t>(end - after)) != nullptr;
}

// Whether the task's name holds white space: trace_read ends a name at its first ": " only, and
// schedsim's names hold no blank.
static bool name_has_blank(const trace_line &l) {
    for (size_t i = 0; i < l.name_length; ++i)
        if (isspace(static_cast<unsigned char>(l.name[i])))
            return true;
    return false;
}

// The lines of a textbook trace: a task arrives, a task leaves the processor for I/O, or the
// processor is idle. Each is checked against what came before, as far as one line can be.
static void task_arrives(reader &r, const std::string &name, int64_t time) {
    int64_t i;
    view_task &t = find_task(*r.v, name, &i);
    if (t.arrived)
        fatal("schedview", 0,
              "%s%s arrives a second time: schedview tells tasks apart by their names",
              at_line(r).c_str(), name.c_str());
    if (t.slices > 0)
        bad_clock(r, "the task arrives at %lld, after its slice at %lld", time, t.first_start);
    t.arrived = true;
    t.arrival = time;
}

static void task_leaves_for_io(reader &r, const std::string &name, int64_t time, int64_t length) {
    view &v = *r.v;
    auto found = v.index.find(name);
    if (found == v.index.end() || v.tasks[static_cast<size_t>(found->second)].slices == 0)
        fatal("schedview", 0, "%s%s leaves for I/O before it ran", at_line(r).c_str(),
              name.c_str());
    const view_task &t = v.tasks[static_cast<size_t>(found->second)];
    if (time < t.last_end)
        bad_clock(r, "the I/O starts at %lld, before the task's slice ended at %lld", time,
                  t.last_end);
    if (time < t.io_until)
        bad_clock(r, "the I/O starts at %lld, before the task's previous I/O ended at %lld", time,
                  t.io_until);
    if (t.io_start >= 0)
        bad_clock(r, "the I/O starts at %lld, and the task has not run since its I/O at %lld", time,
                  t.io_start);
    if (time + length > INT_MAX)
        bad_clock(r, "the I/O at %lld with length %lld ends past 2147483647", time, length);
    if (!add_io(v, found->second, time, length))
        spool_failed();
}

static void processor_idles(reader &r, int64_t time, int64_t length) {
    if (r.v->several)
        fatal("schedview", 0,
              "%san idle line in a run on several processors, whose slices name them",
              at_line(r).c_str());
    if (time < r.v->clock)
        bad_clock(r, "the idle stretch starts at %lld, before the previous slice ended at %lld",
                  time, r.v->clock);
    if (time + length > INT_MAX)
        bad_clock(r, "the idle stretch at %lld with length %lld ends past 2147483647", time,
                  length);
    if (!add_idle(*r.v, time, length))
        spool_failed();
}

// A slice "<start>\t<task>: <length>", checked against the slices before it and, in a textbook
// trace, against the task's arrival and I/O. In a run on several processors (" cpu K" after the
// length) slices of other processors may run at the same time: a slice is checked against the
// slices before it on its processor and against its task's own.
static void task_runs(reader &r, const std::string &name, int64_t start, int64_t length, int cpu) {
    view &v = *r.v;
    // The first slice says whether the run has several processors; the others say the same.
    if (r.slices > 0 && (cpu >= 0) != v.several)
        fatal("schedview", 0, "%sa slice %s \" cpu K\" in a run whose slices %s",
              at_line(r).c_str(), cpu >= 0 ? "with" : "without",
              cpu >= 0 ? "have none" : "name their processors");
    if (cpu >= 0 && v.idle > 0)
        fatal("schedview", 0,
              "%sa slice with \" cpu K\" in a run with idle lines, which a run on several "
              "processors has none of",
              at_line(r).c_str());
    v.several = cpu >= 0;
    int64_t previous = v.clock;
    if (cpu >= 0)
        previous =
            static_cast<size_t>(cpu) < v.cpus.size() ? v.cpus[static_cast<size_t>(cpu)].clock : 0;
    if (start < previous)
        bad_clock(r, "the slice starts at %lld, before the previous one ended at %lld", start,
                  previous);
    if (start + length > INT_MAX)
        bad_clock(r, "the slice at %lld with length %lld ends past 2147483647", start, length);
    int64_t i;
    const view_task &t = find_task(v, name, &i);
    if (t.arrived && start < t.arrival)
        bad_clock(r, "the slice starts at %lld, before the task arrives at %lld", start, t.arrival);
    if (start < t.io_until)
        bad_clock(r, "the slice starts at %lld, before the task's I/O ends at %lld", start,
                  t.io_until);
    if (t.slices > 0 && start < t.last_end)
        bad_clock(r, "the slice starts at %lld, before the task's previous slice ended at %lld",
                  start, t.last_end);
    if (!add_slice(v, i, cpu, start, length))
        spool_failed();
    ++r.slices;
}

// The end line "<end>\tend:": every slice, idle stretch, arrival and I/O of the run lies before
// it, and a task that left for I/O ran again after it (it leaves only with work left).
static void run_ends(reader &r, int64_t end) {
    view &v = *r.v;
    if (end < v.clock)
        bad_clock(r, "the end time %lld comes before the last slice's end at %lld", end, v.clock);
    for (const view_task &t : v.tasks) {
        const char *name = t.name.c_str();
        if (t.arrival > end)
            fatal("schedview", 0, "%sthe end time %lld comes before %s arrives at %lld",
                  at_line(r).c_str(), static_cast<long long>(end), name,
                  static_cast<long long>(t.arrival));
        if (t.io_start >= 0 && t.io_until > end)
            fatal("schedview", 0, "%sthe end time %lld comes before %s's I/O ends at %lld",
                  at_line(r).c_str(), static_cast<long long>(end), name,
                  static_cast<long long>(t.io_until));
        if (t.io_start >= 0)
            fatal("schedview", 0,
                  "%s%s leaves for I/O at %lld and never runs again, but a task leaves for I/O "
                  "only with work left",
                  at_line(r).c_str(), name, static_cast<long long>(t.io_start));
    }
    v.end = end;
    r.state = EMPTY;
}

// A trace line "<start>\t<task>: <length>" or the end line "<end>\tend:"; in a textbook trace
// also "<time>\t<task>: arrives", "<time>\t<task>: io <length>" and "<time>\tidle for <length>".
// Times and lengths are 0 to 2147483647. The task name is any run of non-blank characters, ':'
// included; " cpu K" after a slice's length names its processor in a run on several.
static void read_trace(reader &r, const char *line, size_t n, const trace_line &l,
                       std::string &name) {
    static const char classic[] = "want \"<start><tab><task>: <length>\" or \"<end><tab>end:\"";
    static const char textbook[] =
        "want \"<start><tab><task>: <length>\", \"<time><tab><task>: arrives\", "
        "\"<time><tab><task>: io <length>\", \"<time><tab>idle for <length>\" or "
        "\"<end><tab>end:\"";
    view &v = *r.v;
    bool timed = l.kind == TRACE_SLICE || l.kind == TRACE_ARRIVES || l.kind == TRACE_IO ||
                 l.kind == TRACE_IDLE || l.kind == TRACE_END;
    if (!timed || has_sign(line, n, l) || l.time > LARGEST || l.value > LARGEST ||
        (l.name != nullptr && name_has_blank(l)))
        bad_line(r, v.textbook ? textbook : classic, line, n);
    if (l.name != nullptr)
        name.assign(l.name, l.name_length);
    switch (l.kind) {
    case TRACE_IDLE:
        v.textbook = true;
        processor_idles(r, l.time, l.value);
        break;
    case TRACE_END:
        run_ends(r, l.time);
        break;
    case TRACE_ARRIVES:
        v.textbook = true;
        task_arrives(r, name, l.time);
        break;
    case TRACE_IO:
        v.textbook = true;
        task_leaves_for_io(r, name, l.time, l.value);
        break;
    default:
        task_runs(r, name, l.time, l.value, l.cpu);
        break;
    }
}

// "cpu K: busy B, warm W" after the averages of a run on several processors (schedsim's; a real
// run's trace has none): one line per processor in order, with the units its slices add up to.
static void processor_figures(reader &r, const char *line, size_t n, const trace_line &l) {
    view &v = *r.v;
    size_t k = r.cpu_lines;
    if (!v.several || l.kind != TRACE_CPU || has_sign(line, n, l) || l.value > LARGEST ||
        l.warm > LARGEST || static_cast<size_t>(l.cpu) != k)
        bad_line(r,
                 v.several ? ("want \"cpu " + std::to_string(k) + ": busy B, warm W\"").c_str()
                           : "nothing follows schedsim's averages",
                 line, n);
    if (v.cpus.size() <= k)
        v.cpus.resize(k + 1);
    view_cpu &c = v.cpus[k];
    if (l.value != c.ran)
        fatal("schedview", 0, "%scpu %zu is busy %lld, but its slices add up to %lld",
              at_line(r).c_str(), k, static_cast<long long>(l.value),
              static_cast<long long>(c.ran));
    if (l.warm > l.value)
        fatal("schedview", 0, "%scpu %zu is warm for %lld units of its %lld busy ones",
              at_line(r).c_str(), k, static_cast<long long>(l.warm),
              static_cast<long long>(l.value));
    c.busy = l.value;
    c.warm = l.warm;
    ++r.cpu_lines;
}

// The averages that close the trace: numbers of either sign up to 2147483647.
static bool average_fits(const trace_line &l, trace_kind kind) {
    return l.kind == kind && l.value >= -LARGEST && l.value <= LARGEST;
}

// One line of the trace, taken apart by trace_read; what it may be depends on where the trace
// has got to.
static void read_line(reader &r, const char *line, size_t n, std::string &name) {
    trace_line l;
    const char *why;
    bool read = trace_read(line, n, &l, &why);
    if (read && (l.kind == TRACE_COMMENT || l.kind == TRACE_NOTE))
        return; // a comment: schedsim's explanations of its choices
    if (!read)
        l.kind = TRACE_COMMENT; // none of the forms: refused below, whatever is wanted here
    ++r.read;
    switch (r.state) {
    case TRACE:
        read_trace(r, line, n, l, name);
        break;
    case EMPTY:
        if (l.kind != TRACE_BLANK)
            bad_line(r, "want the empty line that follows the end line", line, n);
        r.state = WAITING;
        break;
    case WAITING:
        if (!average_fits(l, TRACE_AVERAGE_WAIT))
            bad_line(r, "want \"average waiting time = <number>\"", line, n);
        r.v->average_waiting = l.value;
        r.state = TURNAROUND;
        break;
    case TURNAROUND:
        if (!average_fits(l, TRACE_AVERAGE_TURNAROUND))
            bad_line(r, "want \"average turn around time = <number>\"", line, n);
        r.v->average_turnaround = l.value;
        r.state = DONE;
        break;
    case DONE:
        processor_figures(r, line, n, l);
        break;
    }
}

// Reads one trace from in into v; file names it in messages (null: standard input). An empty
// trace is what schedsim prints for an empty task list: v.reported stays false.
static void read_run(view &v, FILE *in, const char *file) {
    reader r = {&v, file, 0, 0, TRACE, 0, 0};
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t got;
    std::string name;
    while ((got = getline(&line, &capacity, in)) > 0) {
        ++r.line_number;
        size_t n = static_cast<size_t>(got);
        if (line[n - 1] == '\n')
            --n;
        read_line(r, line, n, name);
    }
    if (ferror(in))
        fatal("schedview", errno, "%s", file == nullptr ? "stdin" : file);
    free(line);
    if (r.read == 0)
        return;
    std::string where = file == nullptr ? "" : std::string(file) + ": ";
    if (r.state != DONE)
        fatal("schedview", 0, "%sthe input ends after line %ld, before schedsim's %s",
              where.c_str(), r.line_number, r.state == TRACE ? "end line" : "averages");
    if (r.cpu_lines > 0 && r.cpu_lines < v.cpus.size())
        fatal("schedview", 0, "%sthe input ends after line %ld, before schedsim's line of cpu %zu",
              where.c_str(), r.line_number, r.cpu_lines);
    v.reported = true;
}

// The task list that the runs used (--tasks), read by the lab's reader: no name twice (the rows
// and figures are keyed on names), no negative arrival, and what follows the priority ignored
// (the runs may be of either mode). A refused line ends the run like a bad trace line.
static const task_list_rules task_rules = {.program = "schedview",
                                           .status = 1,
                                           .arrivals = false,
                                           .textbook = true,
                                           .unique_names = true,
                                           .priority_range = false,
                                           .priority_lo = 0,
                                           .priority_hi = 0,
                                           .priority_why = nullptr};

// Each name of the list with its length, and the names in the list's order.
struct list_lengths {
    std::vector<std::string> names;
    std::unordered_map<std::string, int64_t> length;
};

static void read_lengths(const char *file, list_lengths &list) {
    task_list tasks;
    read_task_list(file, &task_rules, &tasks);
    for (size_t i = 0; i < tasks.count; ++i) {
        list.names.push_back(tasks.task[i].name);
        list.length.emplace(tasks.task[i].name, tasks.task[i].length);
    }
    free(tasks.task);
}

// Gives every task of the run its length from the list, and adds the tasks of the list that
// the trace never names: those never ran. A task that the list does not have, or that ran longer
// than its length, means that the list is not the one that the run used.
static void apply_task_list(view &v, const list_lengths &list, const char *file) {
    std::string run = v.name.empty() ? "" : v.name + ": ";
    for (view_task &t : v.tasks) {
        auto found = list.length.find(t.name);
        if (found == list.length.end())
            fatal("schedview", 0, "%stask %s is not in the task list %s", run.c_str(),
                  t.name.c_str(), file);
        if (t.ran > found->second)
            fatal("schedview", 0,
                  "%stask %s ran %lld, more than its length %lld in the task list %s", run.c_str(),
                  t.name.c_str(), static_cast<long long>(t.ran),
                  static_cast<long long>(found->second), file);
        t.length = found->second;
    }
    for (const std::string &name : list.names) {
        int64_t i;
        find_task(v, name, &i).length = list.length.at(name);
    }
    v.lengths = true;
}

// COLUMNS when it is set to a number, else the width of the terminal on standard output, else
// 80 (standard output is then a pipe or a file, and the ioctl fails as expected).
static int output_width() {
    const char *columns = getenv("COLUMNS");
    long n;
    if (columns != nullptr && parse_decimal(columns, 1, LONG_MAX, &n))
        return static_cast<int>(std::min(n, MAX_WIDTH));
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col < MAX_WIDTH ? size.ws_col : static_cast<int>(MAX_WIDTH);
    return 80;
}

static void write_svg_file(const std::vector<view> &runs, const char *path) {
    FILE *f = fopen(path, "w");
    if (f == nullptr)
        fatal("schedview", errno, "%s", path);
    if (!write_svg(runs, f))
        spool_failed();
    bool failed = ferror(f) != 0;
    if (fclose(f) != 0 || failed)
        fatal("schedview", errno, "%s", path);
}

// One run: its timeline over its own end time, then its table.
static void show_run(const view &v, int width, bool unicode) {
    if (!v.tasks.empty()) {
        if (!draw_timeline(v, stdout, width, unicode))
            spool_failed();
        putchar('\n');
    }
    put_lines(task_table(v), stdout);
    printf("\n%s\n", report_line(v).c_str());
}

// Several runs: their timelines on one axis, each under its name; the table of the runs; then
// each run's own table.
static void compare_runs(const std::vector<view> &runs, int width, bool unicode) {
    size_t longest = 1, mark = 0;
    int64_t end = 0;
    std::vector<const view *> all;
    for (const view &v : runs) {
        longest = std::max(longest, longest_name(v));
        mark = std::max(mark, longest_mark(v));
        end = std::max(end, v.end);
        all.push_back(&v);
    }
    timeline_layout at = plan_timeline(longest, mark, width, end, true);
    for (const view &v : runs) {
        printf("%s\n", v.name.c_str());
        if (v.tasks.empty())
            printf("%*sno task ran a slice\n", static_cast<int>(at.indent), "");
        else if (!draw_rows(v, at, stdout, unicode))
            spool_failed();
    }
    draw_axis(at, stdout, unicode);
    draw_legend(at, all, stdout, unicode);
    putchar('\n');
    put_lines(comparison_table(runs), stdout);
    for (const view &v : runs) {
        printf("\n%s\n", v.name.c_str());
        put_lines(task_table(v), stdout);
    }
}

// What the command line asks for.
struct view_options {
    bool unicode = false;
    const char *svg = nullptr;   // the SVG picture's file, or null for none
    const char *tasks = nullptr; // the task list the runs used, or null when not given
    std::vector<const char *> traces;
};

static const char usage_line[] = "usage: schedview [--unicode] [--svg FILE] [--tasks FILE] "
                                 "[TRACE...]\n";

// Reads the options into o; a usage error prints the usage line and ends the run with status 1,
// -h or --help prints the help and ends it with status 0.
static void read_options(int argc, char **argv, view_options *o) {
    static const option longs[] = {{"unicode", no_argument, nullptr, 'u'},
                                   {"svg", required_argument, nullptr, 's'},
                                   {"tasks", required_argument, nullptr, 't'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
    opterr = 0; // the usage line is the only message about options
    bool bad = false;
    for (int c; !bad && (c = getopt_long(argc, argv, "h", longs, nullptr)) != -1;) {
        if (c == 'u') {
            o->unicode = true;
        } else if (c == 's' && o->svg == nullptr) {
            o->svg = optarg;
        } else if (c == 't' && o->tasks == nullptr && strcmp(optarg, "-") != 0) {
            o->tasks = optarg;
        } else if (c == 'h') {
            fputs(usage_line, stdout);
            fputs("Draws schedsim runs (the TRACE files, or standard input) as a timeline and a "
                  "table of figures.\n"
                  "  --unicode     draw the bars with block characters (default: #)\n"
                  "  --svg FILE    also write the picture and the tables to FILE as SVG\n"
                  "  --tasks FILE  the task list the runs used: marks the tasks that did not "
                  "finish\n"
                  "  -h, --help    print this help\n",
                  stdout);
            exit(0);
        } else {
            bad = true; // an unknown option, a value missing, --svg or --tasks twice, --tasks -
        }
    }
    for (int i = optind; i < argc; ++i) {
        bad = bad || strcmp(argv[i], "-") == 0;
        o->traces.push_back(argv[i]);
    }
    if (bad) {
        fputs(usage_line, stderr);
        exit(1);
    }
}

int main(int argc, char **argv) {
    check_stdout_at_exit("schedview");
    view_options o;
    read_options(argc, argv, &o);
    int width = output_width();
    list_lengths list;
    if (o.tasks != nullptr)
        read_lengths(o.tasks, list);

    // Every trace is read before anything is printed: a fault in any of them prints nothing.
    std::vector<view> runs(std::max<size_t>(1, o.traces.size()));
    if (o.traces.empty()) {
        if (isatty(STDIN_FILENO))
            fputs("reading the trace from the terminal; end it with Ctrl-D\n", stderr);
        read_run(runs[0], stdin, nullptr);
    }
    for (size_t i = 0; i < o.traces.size(); ++i) {
        FILE *in = fopen(o.traces[i], "r");
        if (in == nullptr)
            fatal("schedview", errno, "%s", o.traces[i]);
        runs[i].name = o.traces[i];
        read_run(runs[i], in, o.traces[i]);
        fclose(in);
    }
    if (o.tasks != nullptr)
        for (view &v : runs)
            if (v.reported)
                apply_task_list(v, list, o.tasks);

    if (runs.size() == 1) {
        if (!runs[0].reported)
            return 0; // schedsim prints nothing for an empty task list
        show_run(runs[0], width, o.unicode);
    } else {
        compare_runs(runs, width, o.unicode);
    }
    if (o.svg != nullptr)
        write_svg_file(runs, o.svg);
    return 0;
}
