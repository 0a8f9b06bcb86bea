// Draws schedview's timeline in the terminal.
#include "view_draw.h"

#include "view_table.h"

#include <algorithm>
#include <cstring>

static void put(FILE *out, const std::string &text) {
    fwrite(text.data(), 1, text.size(), out);
}

void put_lines(const std::vector<std::string> &lines, FILE *out) {
    for (const std::string &line : lines) {
        put(out, line);
        putc('\n', out);
    }
}

// What each character of a row stands for; with unicode, they are drawn as block and line
// characters.
static const char RUNNING = '#', PART = '=', WAITING = '.', IN_IO = '~', ARRIVES = '|',
                  IDLE_CELL = '-';
// The characters that mark things, and '+', which the axis draws: no task's key.
static const char MARKS[] = "#=.~|-+";

// Writes a label as it is, then a drawing without its trailing blanks, its '#', '=', '~', '-'
// and '+' as block and line characters when unicode is set, then the tail as it is.
static void put_line(FILE *out, const std::string &label, const std::string &drawing, bool unicode,
                     const std::string &tail = "") {
    size_t n = tail.empty() ? drawing.find_last_not_of(' ') : drawing.size() - 1;
    n = n == std::string::npos ? 0 : n + 1;
    // A row with nothing drawn and nothing after it ends at its name.
    put(out, n == 0 && tail.empty() ? label.substr(0, label.find_last_not_of(' ') + 1) : label);
    for (size_t i = 0; i < n; ++i) {
        char c = drawing[i];
        if (unicode && c == RUNNING)
            fputs("\u2588", out); // full block
        else if (unicode && c == PART)
            fputs("\u2584", out); // lower half block
        else if (unicode && c == IN_IO)
            fputs("\u2591", out); // light shade
        else if (unicode && c == '-')
            fputs("\u2500", out); // horizontal line
        else if (unicode && c == '+')
            fputs("\u252c", out); // horizontal line with a tick down
        else
            putc(c, out);
    }
    put(out, tail);
    putc('\n', out);
}

// Whether c may stand for a task: a printable character that marks nothing else.
static bool key_char(char c) {
    return c > ' ' && c < 0x7f && strchr(MARKS, c) == nullptr;
}

std::vector<char> task_keys(const view &v) {
    std::vector<char> keys(v.tasks.size(), '*');
    for (bool first : {true, false}) { // every first character, else every last, when all differ
        std::string seen;
        bool apart = true;
        for (size_t i = 0; i < v.tasks.size() && apart; ++i) {
            const std::string &name = v.tasks[i].name;
            keys[i] = first ? name.front() : name.back();
            apart = key_char(keys[i]) && seen.find(keys[i]) == std::string::npos;
            seen += keys[i];
        }
        if (apart)
            return keys;
    }
    std::string taken;
    static const char spare[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t i = 0; i < v.tasks.size(); ++i) {
        const std::string &name = v.tasks[i].name;
        keys[i] = '*';
        for (size_t k = name.size(); k-- > 0 && keys[i] == '*';)
            if (key_char(name[k]) && taken.find(name[k]) == std::string::npos)
                keys[i] = name[k];
        for (const char *c = spare; *c != '\0' && keys[i] == '*'; ++c)
            if (taken.find(*c) == std::string::npos)
                keys[i] = *c;
        if (keys[i] != '*')
            taken += keys[i];
    }
    return keys;
}

size_t longest_mark(const view &v) {
    size_t longest = 0;
    for (const view_task &t : v.tasks)
        longest = std::max(longest, unfinished_mark(v, t).size());
    return longest;
}

// Where the rows and the axis go: the task names, then the time axis 0..end over what is left
// of the width (less the marks' room). Several runs share one layout (with the longest name of
// them all), so that one axis serves them all.
timeline_layout plan_timeline(size_t longest, size_t mark, int width, int64_t end, bool headed) {
    timeline_layout at;
    at.indent = headed ? 2 : 0;
    at.label = std::min(longest, std::max<size_t>(4, static_cast<size_t>(width) / 4));
    at.mark = mark;
    int64_t taken = static_cast<int64_t>(at.indent + at.label) + 3;
    if (mark > 0)
        taken += static_cast<int64_t>(mark) + 2; // after the axis' end, a blank, the mark
    at.columns = std::max<int64_t>(10, width - taken);
    at.end = end;
    return at;
}

// The rows in order: the processors' (in a run on several), the tasks' in order of first
// appearance, the idle row. Each row is the name, then its bars and blank where it has none. The
// bars come from the stretches at this very scale, so each column shows exactly what the slices
// draw in it, however many they are. A textbook run also shows where each task waited, was in
// I/O and arrived, and a row for the idle processor.
bool draw_rows(const view &v, const timeline_layout &at, FILE *out, bool unicode) {
    std::vector<view_bar> bars;
    std::vector<view_cells> partial;
    if (!view_bars(v, at.end, at.columns, false, static_cast<int64_t>(v.tasks.size()), bars,
                   partial))
        return false;
    // The bars of each row together: first[i] is where row i's bars begin in order.
    size_t cpus = v.cpus.size(), idle_row = cpus + v.tasks.size();
    auto row_of = [&](const view_bar &b) {
        return b.kind == IDLE ? idle_row
               : b.cpu >= 0   ? static_cast<size_t>(b.cpu)
                              : cpus + static_cast<size_t>(b.task);
    };
    std::vector<size_t> first(idle_row + 2, 0);
    for (const view_bar &b : bars)
        ++first[row_of(b) + 1];
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<size_t> next(first.begin(), first.end() - 1);
    std::vector<size_t> order(bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        order[next[row_of(bars[i])]++] = i;
    // The partial cells of bar b: partial[partial_at[b]] to partial[partial_at[b + 1] - 1].
    std::vector<size_t> partial_at(bars.size() + 1, 0);
    for (const view_cells &c : partial)
        ++partial_at[c.bar + 1];
    for (size_t i = 1; i < partial_at.size(); ++i)
        partial_at[i] += partial_at[i - 1];
    std::vector<char> keys = v.several ? task_keys(v) : std::vector<char>();

    std::string row, indent(at.indent, ' ');
    size_t rows = idle_row + (v.idle > 0 ? 1 : 0);
    for (size_t i = 0; i < rows; ++i) {
        row.assign(static_cast<size_t>(at.columns), ' ');
        const view_task *t = i >= cpus && i < idle_row ? &v.tasks[i - cpus] : nullptr;
        if (t != nullptr && v.textbook) { // waiting from its arrival until it finished
            int64_t until = finished(v, *t) ? t->last_end : v.end;
            int64_t from = cell_at(t->arrival, at.end, at.columns);
            int64_t to = cell_at(until, at.end, at.columns);
            std::fill(row.begin() + from, row.begin() + std::max(from, to), WAITING);
        }
        // I/O over the waiting, the slices over both; the idle row's stretches. A processor's
        // row: '=' wherever a task ran, then the task's character where one ran all the time.
        for (stretch_kind kind : {IO, RUN, IDLE}) {
            for (size_t k = first[i]; k < first[i + 1]; ++k) {
                const view_bar &b = bars[order[k]];
                char c = kind == IO ? IN_IO : kind == IDLE ? IDLE_CELL : RUNNING;
                if (kind == RUN && (i < cpus || v.several))
                    c = i < cpus ? PART : keys[static_cast<size_t>(b.task)];
                if (b.kind == kind)
                    std::fill(row.begin() + b.from, row.begin() + b.to, c);
            }
        }
        for (size_t k = first[i]; k < first[i + 1]; ++k) {
            size_t b = order[k];
            if (i < cpus) { // the task's character where it ran all the time
                char key = keys[static_cast<size_t>(bars[b].task)];
                int64_t cell = bars[b].from;
                for (size_t p = partial_at[b]; p < partial_at[b + 1]; cell = partial[p++].to)
                    std::fill(row.begin() + cell, row.begin() + partial[p].from, key);
                std::fill(row.begin() + cell, row.begin() + bars[b].to, key);
            } else {
                for (size_t p = partial_at[b]; p < partial_at[b + 1]; ++p)
                    std::fill(row.begin() + partial[p].from, row.begin() + partial[p].to, PART);
            }
        }
        if (t != nullptr && v.textbook) { // its arrival, where it neither runs nor does I/O
            int64_t from, to;
            slice_cells(t->arrival, 0, at.end, at.columns, &from, &to);
            char &c = row[static_cast<size_t>(from)];
            if (c == ' ' || c == WAITING)
                c = ARRIVES;
        }
        std::string label = i < cpus ? cpu_label(i) : t != nullptr ? t->name : IDLE_LABEL;
        label = indent + padded(cut_name(label, at.label), at.label + 1);
        std::string mark = t != nullptr ? unfinished_mark(v, *t) : "";
        put_line(out, label, row, unicode, mark.empty() ? "" : "  " + mark);
    }
    return true;
}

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

void draw_legend(const timeline_layout &at, const std::vector<const view *> &runs, FILE *out,
                 bool unicode) {
    bool one = false, several = false, textbook = false, idle = false;
    std::string keys; // a run on several processors: its first tasks' characters, "A,B.."
    for (const view *v : runs) {
        if (v->several && !several) {
            std::vector<char> all = task_keys(*v);
            for (size_t i = 0; i < all.size() && i < 2; ++i) {
                if (i > 0)
                    keys += ',';
                keys += all[i];
            }
            if (all.size() > 2)
                keys += "..";
        }
        several = several || v->several;
        one = one || !v->several;
        textbook = textbook || v->textbook;
        idle = idle || (v->textbook && !v->several);
    }
    std::string legend;
    if (one)
        legend += std::string(1, RUNNING) + " running  ";
    if (several)
        legend += keys + " running  ";
    legend += std::string(1, PART) + " part of the time";
    if (textbook)
        legend +=
            std::string("  ") + WAITING + " waiting  " + IN_IO + " I/O  " + ARRIVES + " arrival";
    if (idle)
        legend += std::string("  ") + IDLE_CELL + " idle";
    put_line(out, std::string(at.indent + at.label + 1, ' '), legend, unicode);
}

bool draw_timeline(const view &v, FILE *out, int width, bool unicode) {
    timeline_layout at = plan_timeline(longest_name(v), longest_mark(v), width, v.end, false);
    if (!draw_rows(v, at, out, unicode))
        return false;
    draw_axis(at, out, unicode);
    draw_legend(at, {&v}, out, unicode);
    return true;
}
