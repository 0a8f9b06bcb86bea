// Draws schedview's timeline in the terminal and prints its table of per-task figures.
#include "schedview.h"

#include <algorithm>
#include <cstring>

// Width of a UTF-8 text in characters: every byte except the continuation bytes.
size_t display_width(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The name itself when it fits in width characters, else its start and a '~'.
std::string cut_name(const std::string &name, size_t width) {
    if (display_width(name) <= width)
        return name;
    size_t bytes = 0;
    for (size_t chars = 0; bytes < name.size(); ++bytes) {
        unsigned char c = static_cast<unsigned char>(name[bytes]);
        if ((c & 0xC0) != 0x80 && ++chars == width)
            break;
    }
    return name.substr(0, bytes) + "~";
}

static std::string padded(const std::string &text, size_t width) {
    size_t w = display_width(text);
    return w >= width ? text : text + std::string(width - w, ' ');
}

static void put(FILE *out, const std::string &text) {
    fwrite(text.data(), 1, text.size(), out);
}

// The smallest step of 1, 2 or 5 times a power of ten that puts ticks of an axis [0, end)
// drawn over span columns (or pixels) at least min_gap apart.
int64_t tick_step(int64_t end, int64_t span, int64_t min_gap) {
    for (int64_t power = 1;; power *= 10)
        for (int64_t m : {1, 2, 5})
            if (m * power * span >= min_gap * end)
                return m * power;
}

// Writes a label as it is and a drawing without its trailing blanks, the drawing's '#', '-'
// and '+' as block and line characters when unicode is set.
static void put_line(FILE *out, const std::string &label, const std::string &drawing,
                     bool unicode) {
    size_t n = drawing.find_last_not_of(' ');
    n = n == std::string::npos ? 0 : n + 1;
    put(out, label);
    for (size_t i = 0; i < n; ++i) {
        char c = drawing[i];
        if (unicode && c == '#')
            fputs("\u2588", out); // full block
        else if (unicode && c == '-')
            fputs("\u2500", out); // horizontal line
        else if (unicode && c == '+')
            fputs("\u252c", out); // horizontal line with a tick down
        else
            putc(c, out);
    }
    putc('\n', out);
}

size_t longest_name(const view &v) {
    size_t longest = 1;
    for (const view_task &t : v.tasks)
        longest = std::max(longest, display_width(t.name));
    return longest;
}

// Where the rows and the axis go: the task names, then the time axis 0..end over what is left
// of the width. Several runs share one layout (with the longest name of them all), so that one
// axis serves them all.
timeline_layout plan_timeline(size_t longest, int width, int64_t end, bool headed) {
    timeline_layout at;
    at.indent = headed ? 2 : 0;
    at.label = std::min(longest, std::max<size_t>(4, static_cast<size_t>(width) / 4));
    at.columns = std::max<int64_t>(10, width - static_cast<int64_t>(at.indent) -
                                           static_cast<int64_t>(at.label) - 3);
    at.end = end;
    return at;
}

// One row per task in order of first appearance: the name, then a bar where the task ran and
// blank where it did not. The bars come from the slices at this very scale, so each column
// shows exactly what the task's slices draw in it, however many they are.
bool draw_rows(const view &v, const timeline_layout &at, FILE *out, bool unicode) {
    std::vector<view_bar> bars;
    if (!view_bars(v, at.end, at.columns, false, bars))
        return false;
    // The bars of each task together: first[i] is where task i's bars begin in order.
    std::vector<size_t> first(v.tasks.size() + 1, 0);
    for (const view_bar &b : bars)
        ++first[static_cast<size_t>(b.task) + 1];
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<size_t> next(first.begin(), first.end() - 1);
    std::vector<size_t> order(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        order[next[static_cast<size_t>(bars[i].task)]++] = i;

    std::string row, indent(at.indent, ' ');
    for (size_t i = 0; i < v.tasks.size(); ++i) {
        row.assign(static_cast<size_t>(at.columns), ' ');
        for (size_t k = first[i]; k < first[i + 1]; ++k) {
            const view_bar &b = bars[order[k]];
            std::fill(row.begin() + b.from, row.begin() + b.to, '#');
        }
        put_line(out, indent + padded(cut_name(v.tasks[i].name, at.label), at.label + 1), row,
                 unicode);
    }
    return true;
}

// The scale under the rows: a tick every step with its clock value, and the end time at the right.
void draw_axis(const timeline_layout &at, FILE *out, bool unicode) {
    int64_t columns = at.columns, end = at.end;
    std::string axis(static_cast<size_t>(columns) + 1, '-');
    std::string values(axis.size(), ' ');
    std::string end_text = std::to_string(end);
    int64_t end_at = columns + 1 - static_cast<int64_t>(end_text.size());
    int64_t step = tick_step(end, columns, static_cast<int64_t>(end_text.size()) + 2);
    int64_t free_from = 0;
    for (int64_t t = 0; t < end; t += step) {
        int64_t at_column = cell_at(t, end, columns);
        std::string text = std::to_string(t);
        axis[static_cast<size_t>(at_column)] = '+';
        if (at_column >= free_from && at_column + static_cast<int64_t>(text.size()) < end_at) {
            values.replace(static_cast<size_t>(at_column), text.size(), text);
            free_from = at_column + static_cast<int64_t>(text.size()) + 1;
        }
    }
    axis[static_cast<size_t>(columns)] = '+';
    values.replace(static_cast<size_t>(std::max<int64_t>(0, end_at)), end_text.size(), end_text);
    std::string indent(at.indent + at.label + 1, ' ');
    put_line(out, indent, axis, unicode);
    put_line(out, indent, values, false);
}

bool draw_timeline(const view &v, FILE *out, int width, bool unicode) {
    timeline_layout at = plan_timeline(longest_name(v), width, v.end, false);
    if (!draw_rows(v, at, out, unicode))
        return false;
    draw_axis(at, out, unicode);
    return true;
}

static size_t digits(int64_t n) {
    return std::to_string(n).size();
}

static const char *const heads[] = {"response", "turnaround", "waiting", "slices"};

static void task_cells(const view_task &t, int64_t *cells) {
    cells[0] = t.first_start;
    cells[1] = t.last_end;
    cells[2] = t.last_end - t.ran;
    cells[3] = t.slices;
}

// The averages of the table's four columns with two decimals; "-" when no task ran.
static void task_averages(const view &v, std::string *averages) {
    int64_t sum[4] = {0, 0, 0, 0}, cells[4];
    for (const view_task &t : v.tasks) {
        task_cells(t, cells);
        for (int c = 0; c < 4; ++c)
            sum[c] += cells[c];
    }
    for (int c = 0; c < 4; ++c) {
        char text[64] = "-";
        if (!v.tasks.empty())
            snprintf(text, sizeof text, "%.2f",
                     static_cast<double>(sum[c]) / static_cast<double>(v.tasks.size()));
        averages[c] = text;
    }
}

// Per task its response, turnaround and waiting times and its number of slices, then their
// averages.
void print_task_rows(const view &v, FILE *out) {
    if (v.tasks.empty()) {
        fputs("no task ran a slice\n", out);
        return;
    }
    size_t name_width = 7; // "average"
    size_t widths[4];
    std::string averages[4];
    int64_t cells[4];
    task_averages(v, averages);
    for (int c = 0; c < 4; ++c)
        widths[c] = std::max(std::string(heads[c]).size(), averages[c].size());
    for (const view_task &t : v.tasks) {
        task_cells(t, cells);
        name_width = std::max(name_width, display_width(t.name));
        for (int c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], digits(cells[c]));
    }
    put(out, padded("task", name_width));
    for (int c = 0; c < 4; ++c)
        fprintf(out, "  %*s", static_cast<int>(widths[c]), heads[c]);
    putc('\n', out);
    for (const view_task &t : v.tasks) {
        task_cells(t, cells);
        put(out, padded(t.name, name_width));
        for (int c = 0; c < 4; ++c)
            fprintf(out, "  %*lld", static_cast<int>(widths[c]), static_cast<long long>(cells[c]));
        putc('\n', out);
    }
    put(out, padded("average", name_width));
    for (int c = 0; c < 4; ++c)
        fprintf(out, "  %*s", static_cast<int>(widths[c]), averages[c].c_str());
    putc('\n', out);
}

// The table of one run, then the end time and averages that schedsim reported.
void print_table(const view &v, FILE *out) {
    print_task_rows(v, out);
    fprintf(out,
            "\nschedsim's report: end %lld, average waiting time %lld, "
            "average turn around time %lld\n",
            static_cast<long long>(v.end), static_cast<long long>(v.average_waiting),
            static_cast<long long>(v.average_turnaround));
}

// One row per run: its end time, the averages of its table and the two averages that schedsim
// reported ("-" for what an empty trace does not have). Two heading lines name the groups.
void print_comparison(const std::vector<view> &runs, FILE *out) {
    static const char *const names[8] = {"run",     "end",    "response", "turnaround",
                                         "waiting", "slices", "waiting",  "turnaround"};
    std::vector<std::vector<std::string>> rows;
    size_t widths[8];
    for (int c = 0; c < 8; ++c)
        widths[c] = strlen(names[c]);
    for (const view &v : runs) {
        std::vector<std::string> row(8, "-");
        std::string averages[4];
        task_averages(v, averages);
        row[0] = v.name;
        if (v.reported) {
            row[1] = std::to_string(v.end);
            row[6] = std::to_string(v.average_waiting);
            row[7] = std::to_string(v.average_turnaround);
        }
        for (int c = 0; c < 4; ++c)
            row[2 + static_cast<size_t>(c)] = averages[c];
        for (size_t c = 0; c < 8; ++c)
            widths[c] = std::max(widths[c], c == 0 ? display_width(row[c]) : row[c].size());
        rows.push_back(row);
    }
    // The groups start at the response column and at schedsim's waiting column.
    size_t group = widths[0] + 2 + widths[1] + 2;
    std::string title = std::string(group, ' ') + "average per task";
    size_t sim = group + widths[2] + widths[3] + widths[4] + widths[5] + 6 + 4;
    title.resize(std::max(title.size() + 1, sim), ' ');
    title += "schedsim's averages\n";
    put(out, title);
    std::vector<std::string> heading(names, names + 8);
    rows.insert(rows.begin(), heading);
    for (const std::vector<std::string> &row : rows) {
        put(out, padded(row[0], widths[0]));
        for (size_t c = 1; c < 8; ++c)
            fprintf(out, "%s%*s", c == 6 ? "    " : "  ", static_cast<int>(widths[c]),
                    row[c].c_str());
        putc('\n', out);
    }
}
