// Draws schedview's timeline in the terminal and prints its table of per-task figures.
#include "schedview.h"

#include <algorithm>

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

// The column where clock value t falls, on a time axis of columns columns from 0 to end.
static int64_t column_at(int64_t t, int64_t end, int64_t columns) {
    if (end <= 0)
        return 0;
    return std::min(columns, (2 * t * columns + end) / (2 * end));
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

// One row per task in order of first appearance: the name, then a bar where the task ran and
// blank where it did not, over a time axis from 0 to the end time that fits in width columns.
void draw_timeline(const view &v, FILE *out, int width, bool unicode) {
    size_t longest = 1;
    for (const view_task &t : v.tasks)
        longest = std::max(longest, display_width(t.name));
    size_t label = std::min(longest, std::max<size_t>(4, static_cast<size_t>(width) / 4));
    int64_t columns = std::max<int64_t>(10, width - static_cast<int64_t>(label) - 3);
    int64_t end = v.end;

    // The bars of each task together: first[i] is where task i's bars begin in order.
    std::vector<size_t> first(v.tasks.size() + 1, 0);
    for (const view_bar &b : v.bars)
        ++first[static_cast<size_t>(b.task) + 1];
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<size_t> next(first.begin(), first.end() - 1);
    std::vector<size_t> order(v.bars.size());
    for (size_t i = 0; i < v.bars.size(); ++i)
        order[next[static_cast<size_t>(v.bars[i].task)]++] = i;

    std::string row;
    for (size_t i = 0; i < v.tasks.size(); ++i) {
        row.assign(static_cast<size_t>(columns), ' ');
        for (size_t k = first[i]; k < first[i + 1]; ++k) {
            const view_bar &b = v.bars[order[k]];
            int64_t from = column_at(b.start, end, columns);
            int64_t to = column_at(b.end, end, columns);
            if (to <= from) { // too short for a column of its own: the one that holds its middle
                from = end > 0 ? std::min((b.start + b.end) * columns / (2 * end), columns - 1) : 0;
                to = from + 1;
            }
            std::fill(row.begin() + from, row.begin() + to, '#');
        }
        put_line(out, padded(cut_name(v.tasks[i].name, label), label + 1), row, unicode);
    }

    // The scale: a tick every step with its clock value, and the end time at the right.
    std::string axis(static_cast<size_t>(columns) + 1, '-');
    std::string values(axis.size(), ' ');
    std::string end_text = std::to_string(end);
    int64_t end_at = columns + 1 - static_cast<int64_t>(end_text.size());
    int64_t step = tick_step(end, columns, static_cast<int64_t>(end_text.size()) + 2);
    int64_t free_from = 0;
    for (int64_t t = 0; t < end; t += step) {
        int64_t at = column_at(t, end, columns);
        std::string text = std::to_string(t);
        axis[static_cast<size_t>(at)] = '+';
        if (at >= free_from && at + static_cast<int64_t>(text.size()) < end_at) {
            values.replace(static_cast<size_t>(at), text.size(), text);
            free_from = at + static_cast<int64_t>(text.size()) + 1;
        }
    }
    axis[static_cast<size_t>(columns)] = '+';
    values.replace(static_cast<size_t>(std::max<int64_t>(0, end_at)), end_text.size(), end_text);
    std::string indent(label + 1, ' ');
    put_line(out, indent, axis, unicode);
    put_line(out, indent, values, false);
}

static size_t digits(int64_t n) {
    return std::to_string(n).size();
}

static const char *const heads[] = {"response", "turnaround", "waiting", "slices"};

static void print_rows(const view &v, FILE *out, size_t name_width, const size_t *widths,
                       const std::string *averages) {
    put(out, padded("task", name_width));
    for (int c = 0; c < 4; ++c)
        fprintf(out, "  %*s", static_cast<int>(widths[c]), heads[c]);
    putc('\n', out);
    for (const view_task &t : v.tasks) {
        int64_t cells[4] = {t.first_start, t.last_end, t.last_end - t.ran, t.slices};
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

// The table: per task its response, turnaround and waiting times and its number of slices,
// then their averages, then the end time and averages that schedsim reported.
void print_table(const view &v, FILE *out) {
    size_t name_width = 7; // "average"
    int64_t sum[4] = {0, 0, 0, 0};
    size_t widths[4];
    for (int c = 0; c < 4; ++c)
        widths[c] = std::string(heads[c]).size();
    for (const view_task &t : v.tasks) {
        int64_t cells[4] = {t.first_start, t.last_end, t.last_end - t.ran, t.slices};
        name_width = std::max(name_width, display_width(t.name));
        for (int c = 0; c < 4; ++c) {
            sum[c] += cells[c];
            widths[c] = std::max(widths[c], digits(cells[c]));
        }
    }
    std::string averages[4];
    for (int c = 0; c < 4 && !v.tasks.empty(); ++c) {
        char text[64];
        snprintf(text, sizeof text, "%.2f",
                 static_cast<double>(sum[c]) / static_cast<double>(v.tasks.size()));
        averages[c] = text;
        widths[c] = std::max(widths[c], averages[c].size());
    }

    if (v.tasks.empty())
        fputs("no task ran a slice\n", out);
    else
        print_rows(v, out, name_width, widths, averages);
    fprintf(out,
            "\nschedsim's report: end %lld, average waiting time %lld, "
            "average turn around time %lld\n",
            static_cast<long long>(v.end), static_cast<long long>(v.average_waiting),
            static_cast<long long>(v.average_turnaround));
}
