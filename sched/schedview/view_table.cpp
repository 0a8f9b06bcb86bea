// schedview's table of figures, as lines of text.
#include "view_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Turns a run's view into aligned lines of text: a table of its tasks with their averages, a table
// of its processors, and a table that compares several runs. Each table is built as rows of
// strings first, then every column is measured, then the cells are padded to those widths, so all
// cells must exist before the first line is made. The tasks' numbers come from one function, which
// gives -1 for a figure that a task does not have; the cells and the averages build on it. Nothing
// is printed here: callers get the lines and place them themselves.
const char *const IDLE_LABEL = "(idle)";

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once. A double-width or combining character also counts as one.
size_t display_width(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The width includes the "~" of a cut name, so width - 1 characters are kept: "abcdef" at width 4
// stops at the fourth character, "d", and gives "abc~". The width must be at least 1.
std::string cut_name(const std::string &name, size_t width) {
    if (display_width(name) <= width)
        return name;
    size_t bytes = 0;
    for (size_t chars = 0; bytes < name.size(); ++bytes) {
        unsigned char c = static_cast<unsigned char>(name[bytes]);
        // Continuation bytes fail the first test and leave the count alone, so the loop can stop
        // only where a character starts and never splits a sequence.
        if ((c & 0xC0) != 0x80 && ++chars == width)
            break;
    }
    return name.substr(0, bytes) + "~";
}

// Text that is already too wide comes back whole, not cut.
std::string padded(const std::string &text, size_t width) {
    size_t w = display_width(text);
    return w >= width ? text : text + std::string(width - w, ' ');
}

std::string cpu_label(size_t cpu) {
    return "cpu " + std::to_string(cpu);
}

size_t longest_name(const view &v) {
    size_t longest = v.idle > 0 ? strlen(IDLE_LABEL) : 1;
    // The highest processor number has the most digits, so its label stands for all of them.
    if (!v.cpus.empty())
        longest = std::max(longest, cpu_label(v.cpus.size() - 1).size());
    for (const view_task &t : v.tasks)
        longest = std::max(longest, display_width(t.name));
    return longest;
}

// The empty string means finished; the SVG writer tests for it and then draws no mark. A task of
// length 10 that ran 7 gets "3 left".
std::string unfinished_mark(const view &v, const view_task &t) {
    if (finished(v, t))
        return "";
    if (t.slices == 0)
        return "never ran";
    return std::to_string(t.length - t.ran) + " left";
}

// The columns of a run's table, and what each holds for a task.
enum column { ARRIVAL, RESPONSE, TURNAROUND, WAITING, IO_TIME, SLICES, LEFT, COLUMNS };
// Indexed by column, so the order here must follow the enum.
static const char *const heads[COLUMNS] = {"arrival", "response", "turnaround", "waiting",
                                           "io",      "slices",   "left"};

// A figure of task t, or -1 when t does not have it (it has not finished, or not run). A task
// that finished without a slice had nothing to run: it ended where it arrived.
static int64_t figure(const view &v, const view_task &t, int c) {
    bool done = finished(v, t);
    int64_t end = t.slices > 0 ? t.last_end : t.arrival;
    switch (c) {
    case ARRIVAL:
        return t.arrival;
    case RESPONSE:
        return t.slices > 0 ? t.first_start - t.arrival : done ? 0 : -1;
    case TURNAROUND:
        return done ? end - t.arrival : -1;
    // What remains of the turnaround after running and I/O: arrival 2, last end 12, 5 run and 2 of
    // I/O give 12 - 2 - 5 - 2 = 3.
    case WAITING:
        return done ? end - t.arrival - t.ran - t.io : -1;
    case IO_TIME:
        return t.io;
    case SLICES: // its slice lines (a real run's stretches)
        return t.slices;
    default: // what it has left: nothing when it finished
        // Without known lengths the rest of an unfinished task cannot be told, hence -1.
        return done ? 0 : v.lengths ? t.length - t.ran : -1;
    }
}

static std::string cell(int64_t value) {
    return value < 0 ? "-" : std::to_string(value);
}

// The average of column c over the finished tasks, with two decimals; "-" when none finished.
static std::string average(const view &v, int c) {
    int64_t sum = 0, n = 0;
    for (const view_task &t : v.tasks) {
        // Unfinished tasks must stay out, or their -1 would be added to the sum as if it were a
        // time.
        if (finished(v, t)) {
            sum += figure(v, t, c);
            ++n;
        }
    }
    if (n == 0)
        return "-";
    char text[64];
    snprintf(text, sizeof text, "%.2f", static_cast<double>(sum) / static_cast<double>(n));
    return text;
}

static int64_t unfinished(const view &v) {
    int64_t n = 0;
    for (const view_task &t : v.tasks)
        n += !finished(v, t);
    return n;
}

std::vector<std::string> task_table(const view &v) {
    // This single line has no heading or average, so callers must not index into it as a table.
    if (v.tasks.empty())
        return {"no task ran a slice"};
    // The classic mode's table has no arrival and no I/O; "left" only when a task did not finish.
    int64_t left_out = unfinished(v);
    std::vector<int> shown;
    for (int c = 0; c < COLUMNS; ++c)
        if ((v.textbook || (c != ARRIVAL && c != IO_TIME)) && (c != LEFT || left_out > 0))
            shown.push_back(c);

    std::vector<std::vector<std::string>> rows;
    rows.push_back({"task"});
    for (int c : shown)
        rows.back().push_back(heads[c]);
    for (const view_task &t : v.tasks) {
        rows.push_back({t.name});
        // In the "left" column an unknown rest shows as "?", where other missing figures show as
        // "-".
        for (int c : shown)
            rows.back().push_back(c == LEFT && figure(v, t, c) < 0 ? "?" : cell(figure(v, t, c)));
    }
    rows.push_back({"average"});
    for (int c : shown)
        rows.back().push_back(c == ARRIVAL || c == LEFT ? "" : average(v, c));

    // One more than the figures shown, because column 0 holds the names.
    std::vector<size_t> widths(shown.size() + 1, 0);
    for (const auto &row : rows)
        for (size_t k = 0; k < row.size(); ++k)
            widths[k] = std::max(widths[k], display_width(row[k]));
    std::vector<std::string> lines;
    for (const auto &row : rows) {
        std::string line = padded(row[0], widths[0]);
        for (size_t k = 1; k < row.size(); ++k)
            line += "  " + std::string(widths[k] - display_width(row[k]), ' ') + row[k];
        // The average row ends in an empty cell when "left" is shown; its padding is dropped here.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    if (left_out > 0) {
        int64_t all = static_cast<int64_t>(v.tasks.size());
        lines.push_back(std::to_string(left_out) + " of " + std::to_string(all) +
                        (all == 1 ? " task" : " tasks") + " did not finish: " +
                        (left_out == 1 ? "it is" : "they are") + " left out of the averages");
    }
    if (v.several) { // each processor's figures from schedsim's report
        std::vector<std::string> cpu_lines = processor_table(v);
        lines.push_back("");
        lines.insert(lines.end(), cpu_lines.begin(), cpu_lines.end());
    }
    return lines;
}

std::vector<std::string> processor_table(const view &v) {
    std::vector<std::vector<std::string>> rows = {{"processor", "busy", "warm"}};
    for (size_t c = 0; c < v.cpus.size(); ++c) { // a real run reports no figures: its slices'
        const view_cpu &k = v.cpus[c];
        // A negative busy time marks a processor without reported figures; its slices' running
        // time stands in, and warm shows "-".
        bool reported = k.busy >= 0;
        rows.push_back({cpu_label(c), std::to_string(reported ? k.busy : k.ran),
                        reported ? std::to_string(k.warm) : "-"});
    }
    std::vector<size_t> widths(3, 0);
    for (const auto &row : rows)
        for (size_t k = 0; k < 3; ++k)
            widths[k] = std::max(widths[k], row[k].size());
    std::vector<std::string> lines;
    for (const auto &row : rows)
        lines.push_back(padded(row[0], widths[0]) + "  " +
                        std::string(widths[1] - row[1].size(), ' ') + row[1] + "  " +
                        std::string(widths[2] - row[2].size(), ' ') + row[2]);
    return lines;
}

std::string report_line(const view &v) {
    char text[160];
    // The fixed words take 73 characters and each number at most 20, so the line fits the buffer.
    snprintf(text, sizeof text,
             "schedsim's report: end %lld, average waiting time %lld, "
             "average turn around time %lld",
             static_cast<long long>(v.end), static_cast<long long>(v.average_waiting),
             static_cast<long long>(v.average_turnaround));
    return text;
}

std::vector<std::string> comparison_table(const std::vector<view> &runs) {
    // The run, its end, (how many tasks did not finish,) its four averages, schedsim's two.
    bool some_unfinished = false;
    for (const view &v : runs)
        some_unfinished = some_unfinished || unfinished(v) > 0;
    std::vector<std::string> names = {"run", "end"};
    if (some_unfinished)
        names.push_back("unfinished");
    // Index of the first average column: 2, or 3 with the "unfinished" column. The title line is
    // placed by it.
    size_t first_average = names.size();
    for (const char *name : {"response", "turnaround", "waiting", "slices"})
        names.push_back(name);
    size_t first_sim = names.size();
    names.push_back("waiting");
    names.push_back("turnaround");

    std::vector<std::vector<std::string>> rows = {names};
    for (const view &v : runs) {
        std::vector<std::string> row = {v.name, v.reported ? std::to_string(v.end) : "-"};
        if (some_unfinished)
            row.push_back(std::to_string(unfinished(v)));
        // Must keep the order of the headings pushed above, since cells and headings are matched
        // by position only.
        for (int c : {RESPONSE, TURNAROUND, WAITING, SLICES})
            row.push_back(average(v, c));
        row.push_back(v.reported ? std::to_string(v.average_waiting) : "-");
        row.push_back(v.reported ? std::to_string(v.average_turnaround) : "-");
        rows.push_back(row);
    }
    std::vector<size_t> widths(names.size(), 0);
    for (const auto &row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], c == 0 ? display_width(row[c]) : row[c].size());

    // Two heading lines: the groups over the columns they name, then the columns.
    size_t group = 0, sim = 0;
    // Adds up where each group's first column starts, two spaces being the gap after a column:
    // widths 5 and 3 before the averages give 5 + 2 + 3 + 2 = 12.
    for (size_t c = 0; c < first_sim; ++c) {
        if (c < first_average)
            group += widths[c] + 2;
        sim += widths[c] + 2;
    }
    // Matches the gap of 4 instead of 2 that the rows below put before column first_sim; change
    // both together.
    sim += 2; // schedsim's group stands a little apart
    std::string title = std::string(group, ' ') + "average per task";
    title.resize(std::max(title.size() + 1, sim), ' ');
    std::vector<std::string> lines = {title + "schedsim's averages"};
    for (const auto &row : rows) {
        std::string line = padded(row[0], widths[0]);
        for (size_t c = 1; c < row.size(); ++c)
            line += std::string(c == first_sim ? 4 : 2, ' ') +
                    std::string(widths[c] - row[c].size(), ' ') + row[c];
        lines.push_back(line);
    }
    return lines;
}
