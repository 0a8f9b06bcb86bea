// schedview: per-task figures and a timeline picture of a schedsim run.
//
// Reads what schedsim printed (its trace lines "<start>\t<task>: <length>", its end line and its
// two averages) from standard input. Prints a timeline, one row per task with a bar where the
// task ran and blank where it waited, scaled to the terminal's width (COLUMNS when set); then a
// table of each task's response, turnaround and waiting times and number of slices, their
// averages, and the end time and averages that schedsim reported. With --svg FILE it also
// writes the timeline as an SVG picture; --unicode draws the bars with block characters.
//
// Usage: schedsim < tasks.txt | schedview [--unicode] [--svg FILE]
// Try:   schedsim < examples/tasks.txt | schedview --svg run.svg   and open run.svg in a
//        browser; then run it again with COLUMNS=40 and see the same schedule squeezed.
#include "schedview.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

static const long MAX_WIDTH = 1000;

static view v;
static long line_number = 0;

// What the next line of schedsim's output may be.
enum reading { TRACE, EMPTY, WAITING, TURNAROUND, DONE };
static reading state = TRACE;

// Reports a line that is not what schedsim writes at this point, shows its start, and exits.
[[noreturn]] static void bad_line(const char *what, const char *line, size_t n) {
    fflush(stdout);
    fprintf(stderr, "schedview: line %ld: %s, got \"", line_number, what);
    for (size_t i = 0; i < n && i < 60; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        putc(c < 0x20 || c == 0x7f ? '?' : c, stderr);
    }
    fputs(n > 60 ? "...\"\n" : "\"\n", stderr);
    exit(1);
}

[[noreturn]] static void bad_clock(const char *what, int64_t a, int64_t b) {
    fflush(stdout);
    fprintf(stderr, "schedview: line %ld: ", line_number);
    fprintf(stderr, what, static_cast<long long>(a), static_cast<long long>(b));
    putc('\n', stderr);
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
static void read_trace(const char *line, const char *end) {
    static const char want[] = "want \"<start><tab><task>: <length>\" or \"<end><tab>end:\"";
    static std::string name;
    int64_t start = 0, length = 0;
    const char *p = read_number(line, end, &start);
    if (p == nullptr || p == end || *p != '\t')
        bad_line(want, line, static_cast<size_t>(end - line));
    const char *name_start = ++p;
    while (p < end && !isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p - name_start < 2 || p[-1] != ':')
        bad_line(want, line, static_cast<size_t>(end - line));
    if (p == end && p - name_start == 4 && memcmp(name_start, "end:", 4) == 0) {
        if (start < v.clock)
            bad_clock("the end time %lld comes before the last slice's end at %lld", start,
                      v.clock);
        v.end = start;
        state = EMPTY;
        return;
    }
    const char *name_end = p - 1;
    if (p == end || *p != ' ' || (p = read_number(p + 1, end, &length)) != end)
        bad_line(want, line, static_cast<size_t>(end - line));
    if (start < v.clock)
        bad_clock("the slice starts at %lld, before the previous one ended at %lld", start,
                  v.clock);
    if (start + length > INT_MAX)
        bad_clock("the slice at %lld with length %lld ends past 2147483647", start, length);
    name.assign(name_start, name_end);
    add_slice(v, name, start, length);
}

static void read_line(const char *line, size_t n) {
    const char *end = line + n;
    switch (state) {
    case TRACE:
        read_trace(line, end);
        break;
    case EMPTY:
        if (n != 0)
            bad_line("want the empty line that follows the end line", line, n);
        state = WAITING;
        break;
    case WAITING:
        if (!read_report(line, end, "average waiting time = ", &v.average_waiting))
            bad_line("want \"average waiting time = <number>\"", line, n);
        state = TURNAROUND;
        break;
    case TURNAROUND:
        if (!read_report(line, end, "average turn around time = ", &v.average_turnaround))
            bad_line("want \"average turn around time = <number>\"", line, n);
        state = DONE;
        break;
    case DONE:
        bad_line("nothing follows schedsim's averages", line, n);
    }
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

static void write_svg_file(const char *path) {
    FILE *f = fopen(path, "w");
    if (f == nullptr) {
        perror(path);
        exit(1);
    }
    write_svg(v, f);
    bool failed = ferror(f) != 0;
    if (fclose(f) != 0 || failed) {
        perror(path);
        exit(1);
    }
}

// Prints the usage line: on standard output when asked for, else on standard error as a fault.
[[noreturn]] static void usage(bool asked) {
    fprintf(asked ? stdout : stderr,
            "usage: schedview [--unicode] [--svg FILE] < schedsim-output\n");
    exit(asked ? 0 : 1);
}

int main(int argc, char **argv) {
    bool unicode = false;
    const char *svg_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--unicode") == 0)
            unicode = true;
        else if (strcmp(argv[i], "--svg") == 0 && i + 1 < argc && svg_path == nullptr)
            svg_path = argv[++i];
        else
            usage(strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0);
    }
    int width = output_width();
    v.resolution = svg_path != nullptr && width < SVG_BAR_PIXELS ? SVG_BAR_PIXELS : width;

    char *line = nullptr;
    size_t capacity = 0;
    ssize_t got;
    while ((got = getline(&line, &capacity, stdin)) > 0) {
        ++line_number;
        size_t n = static_cast<size_t>(got);
        if (line[n - 1] == '\n')
            --n;
        read_line(line, n);
    }
    if (ferror(stdin)) {
        perror("stdin");
        return 1;
    }
    free(line);
    if (line_number == 0)
        return 0; // schedsim prints nothing for an empty task list
    if (state != DONE) {
        fprintf(stderr, "schedview: the input ends after line %ld, before schedsim's %s\n",
                line_number, state == TRACE ? "end line" : "averages");
        return 1;
    }

    finish_bars(v);
    if (!v.tasks.empty()) {
        draw_timeline(v, stdout, width, unicode);
        putchar('\n');
    }
    print_table(v, stdout);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        perror("stdout");
        return 1;
    }
    if (svg_path != nullptr)
        write_svg_file(svg_path);
    return 0;
}
