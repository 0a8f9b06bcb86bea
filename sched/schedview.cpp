// schedview: per-task figures and a timeline picture of a schedsim run, or of several runs
// side by side.
//
// Reads what schedsim printed (its trace lines "<start>\t<task>: <length>", its end line and its
// two averages) from standard input, or from the TRACE file named. Prints a timeline, one row per
// task with a bar where the task ran and blank where it waited, scaled to the terminal's width
// (COLUMNS when set); then a table of each task's response, turnaround and waiting times and
// number of slices, their averages, and the end time and averages that schedsim reported.
// With two or more TRACE files it compares the runs: their timelines one under the other on
// one time axis (to the longest run's end), each under its file name; one table with a row per
// run (its end time, the averages of its own table and schedsim's two averages); then each
// run's table. With --svg FILE it also writes the timelines as an SVG picture; --unicode draws
// the bars with block characters. A long trace's slices wait in a temporary file in TMPDIR (or
// /tmp) until its end time, and so the scale of the picture, is known.
//
// Usage: schedview [--unicode] [--svg FILE] [TRACE...]
// Try:   schedsim < examples/tasks.txt | schedview --svg run.svg   and open run.svg in a
//        browser; `schedsim < examples/tasks.txt | COLUMNS=30 schedview` squeezes job1's
//        second slice into one column. Compare round robin with three quanta:
//        for q in 10 40 160; do schedsim -q $q examples/tasks.txt > rr-$q.txt; done
//        schedview rr-10.txt rr-40.txt rr-160.txt
#include "schedview.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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
    reading state;
};

// "schedview: " and, for a file, its name, which begin every message about a trace.
static void message_start(const reader &r) {
    fflush(stdout);
    fputs("schedview: ", stderr);
    if (r.file != nullptr)
        fprintf(stderr, "%s: ", r.file);
}

// Reports a line that is not what schedsim writes at this point, shows its start, and exits.
[[noreturn]] static void bad_line(const reader &r, const char *what, const char *line, size_t n) {
    message_start(r);
    fprintf(stderr, "line %ld: %s, got \"", r.line_number, what);
    for (size_t i = 0; i < n && i < 60; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        putc(c < 0x20 || c == 0x7f ? '?' : c, stderr);
    }
    fputs(n > 60 ? "...\"\n" : "\"\n", stderr);
    exit(1);
}

[[noreturn]] static void bad_clock(const reader &r, const char *what, int64_t a, int64_t b) {
    message_start(r);
    fprintf(stderr, "line %ld: ", r.line_number);
    fprintf(stderr, what, static_cast<long long>(a), static_cast<long long>(b));
    putc('\n', stderr);
    exit(1);
}

// The temporary file that holds the slices could not be written or read back.
[[noreturn]] static void spool_failed() {
    int saved = errno;
    fflush(stdout);
    fprintf(stderr, "schedview: temporary file: %s\n", strerror(saved));
    exit(1);
}

// Reads the digits of a number up to 2147483647 at p; returns what follows, or null.
static const char *read_number(const char *p, const char *end, int64_t *value) {
    const char *first = p;
    int64_t n = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if ((n = n * 10 + (*p - '0')) > INT_MAX)
            return nullptr;
    *value = n;
    return p == first ? nullptr : p;
}

// "<text><number>", where the number may be negative, and nothing after it.
static bool read_report(const char *line, const char *end, const char *text, int64_t *value) {
    size_t n = strlen(text);
    if (static_cast<size_t>(end - line) < n || memcmp(line, text, n) != 0)
        return false;
    bool minus = line + n < end && line[n] == '-';
    const char *after = read_number(line + n + minus, end, value);
    if (minus)
        *value = -*value;
    return after == end;
}

// A trace line "<start>\t<task>: <length>" or the end line "<end>\tend:". The task name is any
// run of non-blank characters, ':' included: it ends at the first blank.
static void read_trace(reader &r, const char *line, const char *end) {
    static const char want[] = "want \"<start><tab><task>: <length>\" or \"<end><tab>end:\"";
    static std::string name;
    view &v = *r.v;
    size_t n = static_cast<size_t>(end - line);
    int64_t start = 0, length = 0;
    const char *p = read_number(line, end, &start);
    if (p == nullptr || p == end || *p != '\t')
        bad_line(r, want, line, n);
    const char *name_start = ++p;
    while (p < end && !isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p - name_start < 2 || p[-1] != ':')
        bad_line(r, want, line, n);
    if (p == end && p - name_start == 4 && memcmp(name_start, "end:", 4) == 0) {
        if (start < v.clock)
            bad_clock(r, "the end time %lld comes before the last slice's end at %lld", start,
                      v.clock);
        v.end = start;
        r.state = EMPTY;
        return;
    }
    const char *name_end = p - 1;
    if (p == end || *p != ' ' || (p = read_number(p + 1, end, &length)) != end)
        bad_line(r, want, line, n);
    if (start < v.clock)
        bad_clock(r, "the slice starts at %lld, before the previous one ended at %lld", start,
                  v.clock);
    if (start + length > INT_MAX)
        bad_clock(r, "the slice at %lld with length %lld ends past 2147483647", start, length);
    name.assign(name_start, name_end);
    if (!add_slice(v, name, start, length))
        spool_failed();
}

static void read_line(reader &r, const char *line, size_t n) {
    const char *end = line + n;
    switch (r.state) {
    case TRACE:
        read_trace(r, line, end);
        break;
    case EMPTY:
        if (n != 0)
            bad_line(r, "want the empty line that follows the end line", line, n);
        r.state = WAITING;
        break;
    case WAITING:
        if (!read_report(line, end, "average waiting time = ", &r.v->average_waiting))
            bad_line(r, "want \"average waiting time = <number>\"", line, n);
        r.state = TURNAROUND;
        break;
    case TURNAROUND:
        if (!read_report(line, end, "average turn around time = ", &r.v->average_turnaround))
            bad_line(r, "want \"average turn around time = <number>\"", line, n);
        r.state = DONE;
        break;
    case DONE:
        bad_line(r, "nothing follows schedsim's averages", line, n);
    }
}

// Reads one trace from in into v; file names it in messages (null: standard input). An empty
// trace is what schedsim prints for an empty task list: v.reported stays false.
static void read_run(view &v, FILE *in, const char *file) {
    reader r = {&v, file, 0, TRACE};
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t got;
    while ((got = getline(&line, &capacity, in)) > 0) {
        ++r.line_number;
        size_t n = static_cast<size_t>(got);
        if (line[n - 1] == '\n')
            --n;
        read_line(r, line, n);
    }
    if (ferror(in)) {
        int saved = errno;
        fflush(stdout);
        if (file == nullptr)
            fprintf(stderr, "stdin: %s\n", strerror(saved));
        else
            fprintf(stderr, "schedview: %s: %s\n", file, strerror(saved));
        exit(1);
    }
    free(line);
    if (r.line_number == 0)
        return;
    if (r.state != DONE) {
        message_start(r);
        fprintf(stderr, "the input ends after line %ld, before schedsim's %s\n", r.line_number,
                r.state == TRACE ? "end line" : "averages");
        exit(1);
    }
    v.reported = true;
}

// COLUMNS when it is set to a number, else the width of the terminal on standard output, else
// 80 (standard output is then a pipe or a file, and the ioctl fails as expected).
static int output_width() {
    const char *columns = getenv("COLUMNS");
    if (columns != nullptr && *columns != '\0') {
        char *after = nullptr;
        errno = 0;
        long n = strtol(columns, &after, 10);
        if (*after == '\0' && errno == 0 && n > 0)
            return static_cast<int>(n < MAX_WIDTH ? n : MAX_WIDTH);
    }
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col < MAX_WIDTH ? size.ws_col : static_cast<int>(MAX_WIDTH);
    return 80;
}

static void write_svg_file(const std::vector<view> &runs, const char *path) {
    FILE *f = fopen(path, "w");
    if (f == nullptr) {
        perror(path);
        exit(1);
    }
    if (!write_svg(runs, f))
        spool_failed();
    bool failed = ferror(f) != 0;
    if (fclose(f) != 0 || failed) {
        perror(path);
        exit(1);
    }
}

// Prints the usage line: on standard output when asked for, else on standard error as a fault.
[[noreturn]] static void usage(bool asked) {
    fprintf(asked ? stdout : stderr, "usage: schedview [--unicode] [--svg FILE] [TRACE...]\n");
    exit(asked ? 0 : 1);
}

// One run: its timeline over its own end time, then its table.
static void show_run(const view &v, int width, bool unicode) {
    if (!v.tasks.empty()) {
        if (!draw_timeline(v, stdout, width, unicode))
            spool_failed();
        putchar('\n');
    }
    print_table(v, stdout);
}

// Several runs: their timelines on one axis, each under its name; the table of the runs; then
// each run's own table.
static void compare_runs(const std::vector<view> &runs, int width, bool unicode) {
    size_t longest = 1;
    int64_t end = 0;
    for (const view &v : runs) {
        longest = std::max(longest, longest_name(v));
        end = std::max(end, v.end);
    }
    timeline_layout at = plan_timeline(longest, width, end, true);
    for (const view &v : runs) {
        printf("%s\n", v.name.c_str());
        if (v.tasks.empty())
            printf("%*sno task ran a slice\n", static_cast<int>(at.indent), "");
        else if (!draw_rows(v, at, stdout, unicode))
            spool_failed();
    }
    draw_axis(at, stdout, unicode);
    putchar('\n');
    print_comparison(runs, stdout);
    for (const view &v : runs) {
        printf("\n%s\n", v.name.c_str());
        print_task_rows(v, stdout);
    }
}

int main(int argc, char **argv) {
    bool unicode = false, options = true;
    const char *svg_path = nullptr;
    std::vector<const char *> traces;
    for (int i = 1; i < argc; ++i) {
        if (!options || argv[i][0] != '-')
            traces.push_back(argv[i]);
        else if (strcmp(argv[i], "--") == 0)
            options = false;
        else if (strcmp(argv[i], "--unicode") == 0)
            unicode = true;
        else if (strcmp(argv[i], "--svg") == 0 && i + 1 < argc && svg_path == nullptr)
            svg_path = argv[++i];
        else
            usage(strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0);
    }
    int width = output_width();

    // Every trace is read before anything is printed: a fault in any of them prints nothing.
    std::vector<view> runs(std::max<size_t>(1, traces.size()));
    if (traces.empty())
        read_run(runs[0], stdin, nullptr);
    for (size_t i = 0; i < traces.size(); ++i) {
        FILE *in = fopen(traces[i], "r");
        if (in == nullptr) {
            fprintf(stderr, "schedview: %s: %s\n", traces[i], strerror(errno));
            return 1;
        }
        runs[i].name = traces[i];
        read_run(runs[i], in, traces[i]);
        fclose(in);
    }
    // A task keeps its colour in every run in which it appears.
    std::unordered_map<std::string, int64_t> colours;
    for (view &v : runs)
        for (view_task &t : v.tasks)
            t.colour = colours.emplace(t.name, static_cast<int64_t>(colours.size())).first->second;

    if (runs.size() == 1) {
        if (!runs[0].reported)
            return 0; // schedsim prints nothing for an empty task list
        show_run(runs[0], width, unicode);
    } else {
        compare_runs(runs, width, unicode);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        perror("stdout");
        return 1;
    }
    if (svg_path != nullptr)
        write_svg_file(runs, svg_path);
    return 0;
}
