// Writes schedview's picture as SVG: for each run a coloured bar per slice (one bar for the
// slices of a task that share pixels), the task names on the left, light grid lines at the
// ticks of a labelled time axis, a legend, and the run's table under it; the runs one under the
// other. In a run on several processors a row per processor comes first, with each slice in the
// look of its task.
//
// A task's look comes from its name alone, so it is the same in every picture: a hash of the
// name picks one of eight colours and one of four patterns (none, stripes, dots, a
// cross-hatch). Two names of one picture that would look alike are told apart by name order:
// the later one takes the next pattern of its colour that no earlier name of the picture has
// (its colour never changes). Every bar has a darker edge of its colour, so that the shortest
// slice shows on white; where a bar stands for several slices, the pixels in which its task ran
// for only a part of the time are drawn paler.
#include "view_svg.h"

#include "view_table.h"

#include <algorithm>
#include <cstdlib>
#include <map>

static const double BAR_AREA = SVG_BAR_PIXELS; // width of the time axis in pixels
static const int ROW = 20;                     // height of one task's row
static const int BAR = 14;                     // height of a bar
static const int TOP = 10;
static const int CHAR = 8;  // rough width of a character of the 13-pixel monospace font
static const int LINE = 16; // height of a line of text of the tables
static const int GAP = 28;  // room between two runs

// Eight colours that readers with any common colour-vision deficiency tell apart, and so does
// everyone else side by side: each two differ by 27 or more in CIELAB, as seen with normal
// vision and with each of the three deficiencies (tests/schedview_test.cpp measures them).
static const char *const palette[8] = {"#E69F00", "#88CCEE", "#228833", "#DDCC77",
                                       "#332288", "#882255", "#9467BD", "#000000"};
static const int PATTERNS = 4;         // none, stripes, dots, cross-hatch
static const char *const PALE = "0.4"; // the opacity of a bar's pixels where it ran for a part

bar_style name_style(const std::string &name) {
    uint32_t hash = 2166136261u; // 32-bit FNV-1a over the name's bytes
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return {static_cast<int>(hash % 8), static_cast<int>(hash / 8 % PATTERNS)};
}

// The style of every task name of the picture: its own, unless a name before it (in byte order)
// has that already; then the next pattern of its colour that none before it has (its own when
// all four are taken).
static std::map<std::string, bar_style> styles_of(const std::vector<std::string> &names) {
    std::map<std::string, bar_style> styles; // in order of the names
    for (const std::string &name : names)
        styles.emplace(name, name_style(name));
    bool taken[8][PATTERNS] = {};
    for (auto &[name, style] : styles) {
        for (int k = 0; k < PATTERNS; ++k) {
            int pattern = (style.pattern + k) % PATTERNS;
            if (!taken[style.colour][pattern]) {
                style.pattern = pattern;
                break;
            }
        }
        taken[style.colour][style.pattern] = true;
    }
    return styles;
}

// Length of the UTF-8 sequence at s[i] when it is well formed and a character that XML allows
// in text, else 0.
static size_t xml_char_at(const std::string &s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    size_t n;
    uint32_t code, least;
    if ((c & 0xE0) == 0xC0) {
        n = 2, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, code = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (d & 0x3F);
    }
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < least || code > 0x10FFFF || surrogate || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return n;
}

// Writes text escaped for XML; a byte that is not part of an allowed character becomes U+FFFD.
static void put_escaped(FILE *out, const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        size_t n = xml_char_at(text, i);
        char c = text[i];
        if (n == 0)
            fputs("\uFFFD", out), n = 1;
        else if (c == '&')
            fputs("&amp;", out);
        else if (c == '<')
            fputs("&lt;", out);
        else if (c == '>')
            fputs("&gt;", out);
        else if (c == '"')
            fputs("&quot;", out);
        else if (c == '\'')
            fputs("&apos;", out);
        else
            fwrite(text.data() + i, 1, n, out);
        i += n;
    }
}

// The colour mixed with white: the fill of a task's I/O.
static std::string tint(const char *colour) {
    char text[16];
    unsigned rgb = static_cast<unsigned>(strtoul(colour + 1, nullptr, 16));
    unsigned mixed = 0;
    for (int shift = 16; shift >= 0; shift -= 8)
        mixed |= ((rgb >> shift & 0xFF) + 3 * 255) / 4 << shift;
    snprintf(text, sizeof text, "#%06X", mixed);
    return text;
}

// The colour darkened: the edge of a task's bars.
static std::string shade(const char *colour) {
    char text[16];
    unsigned rgb = static_cast<unsigned>(strtoul(colour + 1, nullptr, 16));
    unsigned mixed = 0;
    for (int shift = 16; shift >= 0; shift -= 8)
        mixed |= (rgb >> shift & 0xFF) * 3 / 5 << shift;
    snprintf(text, sizeof text, "#%06X", mixed);
    return text;
}

// The patterns that the styles use, and the hatching of the idle row.
static void put_defs(const std::map<std::string, bar_style> &styles, FILE *out) {
    bool wanted[8][PATTERNS] = {};
    for (const auto &[name, style] : styles)
        wanted[style.colour][style.pattern] = true;
    fputs("<defs>\n<pattern id=\"idle\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
          "patternTransform=\"rotate(45)\"><path d=\"M1 0v6\" stroke=\"#888888\" "
          "stroke-width=\"2\"/></pattern>\n",
          out);
    static const char *const marks[PATTERNS] = {
        "", "<path d=\"M1 0v6\" stroke=\"white\" stroke-width=\"2\"/>",
        "<circle cx=\"3\" cy=\"3\" r=\"1.3\" fill=\"white\"/>",
        "<path d=\"M1 0v6M0 1h6\" stroke=\"white\" stroke-width=\"1.4\"/>"};
    for (int c = 0; c < 8; ++c)
        for (int p = 1; p < PATTERNS; ++p)
            if (wanted[c][p])
                fprintf(out,
                        "<pattern id=\"p%d-%d\" width=\"6\" height=\"6\" "
                        "patternUnits=\"userSpaceOnUse\"%s><path d=\"M0 0h6v6h-6z\" "
                        "fill=\"%s\"/>%s</pattern>\n",
                        c, p, p == 2 ? "" : " patternTransform=\"rotate(45)\"", palette[c],
                        marks[p]);
    fputs("</defs>\n", out);
}

// A running bar's fill and edge; pale: drawn paler, where its task ran for only a part of the time.
static void put_fill(const bar_style &style, bool pale, FILE *out) {
    if (style.pattern == 0)
        fprintf(out, "fill=\"%s\"", palette[style.colour]);
    else
        fprintf(out, "fill=\"url(#p%d-%d)\"", style.colour, style.pattern);
    if (pale)
        fprintf(out, " fill-opacity=\"%s\"", PALE);
    fprintf(out, " stroke=\"%s\" stroke-width=\"1\"", shade(palette[style.colour]).c_str());
}

// What one run's picture holds: its rows (a row per processor, the tasks drawn, the idle
// processor, a line for the tasks left out) and its table.
struct run_layout {
    bool headed;
    size_t cpus;     // rows of the processors, first
    size_t drawn;    // the tasks with a row of their own: the first ones
    size_t left_out; // the tasks after them
    int rows;        // rows of the timeline
    int rows_top;    // top of the first row
    int axis_y;      // the axis line
    int table_y;     // baseline of the table's first line
    int bottom;      // below its last line
    std::vector<std::string> table;
};

// What the picture says of the tasks that it leaves out.
static std::string left_out_line(size_t n) {
    std::string line = "(";
    line += std::to_string(n);
    line += " more tasks: schedview's text output lists them all)";
    return line;
}

// The run's table as the picture shows it: the rows of the tasks drawn only, and a line for the
// others.
static std::vector<std::string> drawn_table(const view &v, size_t drawn) {
    std::vector<std::string> table = task_table(v);
    size_t left_out = v.tasks.size() - drawn;
    if (v.tasks.empty() || left_out == 0)
        return table;
    std::vector<std::string> shown(table.begin(), table.begin() + 1 + static_cast<long>(drawn));
    shown.push_back(left_out_line(left_out));
    shown.insert(shown.end(), table.begin() + 1 + static_cast<long>(v.tasks.size()), table.end());
    return shown;
}

static run_layout plan_run(const view &v, size_t drawn, int y, bool headed, bool alone) {
    run_layout r;
    r.headed = headed;
    r.cpus = v.cpus.size();
    r.drawn = drawn;
    r.left_out = v.tasks.size() - drawn;
    r.rows = static_cast<int>(r.cpus + drawn) + (v.idle > 0 ? 1 : 0) + (r.left_out > 0 ? 1 : 0);
    r.rows_top = y + (headed ? ROW : 0);
    r.axis_y = r.rows_top + ROW * std::max(r.rows, 1) + 4;
    int under_axis = r.axis_y + 36 + 20; // labels, axis title, legend
    r.table = drawn_table(v, drawn);
    if (alone) {
        r.table.push_back("");
        r.table.push_back(report_line(v));
    }
    r.table_y = under_axis + 24;
    r.bottom = r.table_y + LINE * static_cast<int>(r.table.size() - 1) + 8;
    return r;
}

static void put_text_lines(const std::vector<std::string> &lines, int y, FILE *out) {
    for (const std::string &line : lines) {
        if (!line.empty()) {
            fprintf(out, "<text x=\"8\" y=\"%d\" xml:space=\"preserve\" style=\"white-space:pre\">",
                    y);
            put_escaped(out, line);
            fputs("</text>\n", out);
        }
        y += LINE;
    }
}

// The time axis of a run over 0..end: grid lines from the rows' top, a tick every step with
// its clock value, the end time at the right, and the axis title with the time unit.
static void put_axis(const run_layout &r, double left, int64_t end, FILE *out) {
    double scale = end > 0 ? BAR_AREA / static_cast<double>(end) : 0;
    std::string end_text = std::to_string(end);
    int64_t gap = CHAR * static_cast<int64_t>(end_text.size()) + 16;
    int64_t step = tick_step(end, static_cast<int64_t>(BAR_AREA), gap);
    std::vector<double> xs;
    std::vector<int64_t> labels;
    for (int64_t t = 0; t <= end; t += step) {
        double x = left + static_cast<double>(t) * scale;
        // A tick too close to the end time's label is left out (but the end time is not).
        if (t == end || left + BAR_AREA - x >= static_cast<double>(gap)) {
            xs.push_back(x);
            labels.push_back(t);
        }
        if (t < end && t + step > end)
            t = end - step; // the end time gets its tick and label too
    }
    for (double x : xs)
        fprintf(out,
                "<line x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"#dddddd\" "
                "stroke-width=\"1\"/>\n",
                x, r.rows_top, x, r.axis_y);
    fprintf(out, "<line x1=\"%.0f\" y1=\"%d\" x2=\"%.0f\" y2=\"%d\" stroke=\"black\"/>\n", left,
            r.axis_y, left + BAR_AREA, r.axis_y);
    for (size_t i = 0; i < xs.size(); ++i)
        fprintf(out,
                "<line x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"black\"/>\n"
                "<text x=\"%.2f\" y=\"%d\" text-anchor=\"middle\">%lld</text>\n",
                xs[i], r.axis_y, xs[i], r.axis_y + 5, xs[i], r.axis_y + 18,
                static_cast<long long>(labels[i]));
    fprintf(out,
            "<text x=\"%.0f\" y=\"%d\" text-anchor=\"middle\" font-style=\"italic\">"
            "time (clock units)</text>\n",
            left + BAR_AREA / 2, r.axis_y + 36);
}

// What the bars and marks of the run stand for, under its axis: running, running for a part of
// the time, and in a textbook run waiting, I/O, arrival and (on one processor) idle.
static void put_legend(const view &v, const run_layout &r, double left, FILE *out) {
    int y = r.axis_y + 56, top = y - 10;
    double x = left;
    fprintf(out,
            "<rect x=\"%.0f\" y=\"%d\" width=\"20\" height=\"10\" fill=\"#777777\" "
            "stroke=\"#474747\" stroke-width=\"1\"/><text x=\"%.0f\" y=\"%d\">running</text>\n",
            x, top, x + 24, y);
    x += 24 + 7 * CHAR + 16;
    fprintf(out,
            "<rect x=\"%.0f\" y=\"%d\" width=\"20\" height=\"10\" fill=\"#777777\" "
            "fill-opacity=\"%s\" stroke=\"#474747\" stroke-width=\"1\"/>"
            "<text x=\"%.0f\" y=\"%d\">part of the time</text>\n",
            x, top, PALE, x + 24, y);
    x += 24 + 12 * CHAR + 16;
    if (!v.textbook)
        return;
    fprintf(out,
            "<line x1=\"%.0f\" y1=\"%d\" x2=\"%.0f\" y2=\"%d\" stroke=\"#9a9a9a\" "
            "stroke-width=\"2\"/><text x=\"%.0f\" y=\"%d\">waiting</text>\n",
            x, top + 5, x + 20, top + 5, x + 24, y);
    x += 24 + 7 * CHAR + 16;
    fprintf(out,
            "<rect x=\"%.0f\" y=\"%d\" width=\"20\" height=\"8\" fill=\"%s\" stroke=\"#555555\" "
            "stroke-width=\"1.5\" stroke-dasharray=\"3 2\"/><text x=\"%.0f\" y=\"%d\">I/O</text>\n",
            x, top + 1, tint("#777777").c_str(), x + 24, y);
    x += 24 + 3 * CHAR + 16;
    fprintf(
        out,
        "<path d=\"M%.0f %dh8l-4 6z\" fill=\"black\"/><text x=\"%.0f\" y=\"%d\">arrival</text>\n",
        x + 6, top + 2, x + 24, y);
    x += 24 + 7 * CHAR + 16;
    if (!v.several)
        fprintf(out,
                "<rect x=\"%.0f\" y=\"%d\" width=\"20\" height=\"10\" fill=\"url(#idle)\"/>"
                "<text x=\"%.0f\" y=\"%d\">idle</text>\n",
                x, top, x + 24, y);
}

// The title of a bar: whose it is and when, and how many stretches it stands for.
static void put_title(const view &v, const view_bar &b, FILE *out) {
    fputs("<title>", out);
    if (b.kind == IDLE) {
        fputs("idle ", out);
    } else {
        put_escaped(out, v.tasks[static_cast<size_t>(b.task)].name);
        if (b.cpu >= 0)
            fprintf(out, " on cpu %d", b.cpu);
        fputs(b.kind == IO ? ": I/O " : ": ", out);
    }
    fprintf(out, "%lld to %lld", static_cast<long long>(b.start), static_cast<long long>(b.end));
    if (b.slices > 1)
        fprintf(out, ", %lld %s", static_cast<long long>(b.slices),
                b.kind == RUN ? "slices" : "stretches");
    fputs("</title>", out);
}

// Where the bars of one picture go: cells cells over the axis, each px pixels wide.
struct bar_scale {
    double left;
    int64_t end;
    int64_t cells;
    double px;
};

// A running bar: a single slice as it is (pointing at it shows its times); a bar that stands
// for several, over the cells it colours, in pieces, the paler ones where its task ran for only a
// part of the time (runs partial to partial_end of them).
static void put_running(const view &v, const view_bar &b, const view_cells *partial,
                        const view_cells *partial_end, int y, const bar_scale &at,
                        const bar_style &style, FILE *out) {
    auto piece = [&](int64_t from, int64_t to, bool pale, double x, double w) {
        if (to <= from)
            return;
        fprintf(out, "<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" ", x, y, w, BAR);
        put_fill(style, pale, out);
        fputs(">", out);
        put_title(v, b, out);
        fputs("</rect>\n", out);
    };
    auto cells = [&](int64_t from, int64_t to, bool pale) {
        piece(from, to, pale, at.left + static_cast<double>(from) * at.px,
              static_cast<double>(to - from) * at.px);
    };
    if (b.slices == 1) {
        double scale = at.end > 0 ? BAR_AREA / static_cast<double>(at.end) : 0;
        piece(0, 1, false, at.left + static_cast<double>(b.start) * scale,
              std::max(static_cast<double>(b.end - b.start) * scale, 1.0));
        return;
    }
    int64_t from = b.from;
    for (; partial != partial_end; from = (partial++)->to) {
        cells(from, partial->from, false);
        cells(partial->from, partial->to, true);
    }
    cells(from, b.to, false);
}

// The rows of one run: the processors' and the task names, in a textbook run each task's
// waiting and arrival, then its bars: a stretch that has its pixels to itself as it is, and the
// stretches that share pixels as one bar over those pixels.
static void put_rows(const view &v, const run_layout &r, const bar_scale &at,
                     const std::vector<view_bar> &bars, const std::vector<view_cells> &partial,
                     const std::map<std::string, bar_style> &styles, FILE *out) {
    double left = at.left;
    double scale = at.end > 0 ? BAR_AREA / static_cast<double>(at.end) : 0;
    size_t label = std::min<size_t>(longest_name(v), 40);
    size_t idle_row = r.cpus + r.drawn, note_row = idle_row + (v.idle > 0 ? 1 : 0);
    auto top_of = [&](size_t row) { return r.rows_top + ROW * static_cast<int>(row); };
    for (size_t i = 0; i < note_row; ++i) {
        std::string name = i < r.cpus     ? cpu_label(i)
                           : i < idle_row ? v.tasks[i - r.cpus].name
                                          : IDLE_LABEL;
        fprintf(out, "<text x=\"%.0f\" y=\"%d\" text-anchor=\"end\">", left - 8,
                top_of(i) + BAR - 2);
        put_escaped(out, cut_name(name, label));
        fputs("</text>\n", out);
    }
    if (r.left_out > 0)
        fprintf(out, "<text x=\"%.0f\" y=\"%d\">%s</text>\n", left, top_of(note_row) + BAR - 2,
                left_out_line(r.left_out).c_str());
    if (v.tasks.empty() && r.headed)
        fprintf(out, "<text x=\"%.0f\" y=\"%d\">no task ran a slice</text>\n", left,
                top_of(0) + BAR - 2);
    for (size_t i = 0; i < r.drawn; ++i) {
        const view_task &t = v.tasks[i];
        if (v.textbook) { // waiting from its arrival until it finished: a thin line
            int64_t until = finished(v, t) ? t.last_end : v.end;
            fprintf(out,
                    "<line x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"#9a9a9a\" "
                    "stroke-width=\"2\"/>\n",
                    left + static_cast<double>(t.arrival) * scale, top_of(r.cpus + i) + BAR / 2,
                    left + static_cast<double>(until) * scale, top_of(r.cpus + i) + BAR / 2);
        }
        std::string mark = unfinished_mark(v, t);
        if (!mark.empty())
            fprintf(out, "<text x=\"%.0f\" y=\"%d\">%s</text>\n", left + BAR_AREA + 10,
                    top_of(r.cpus + i) + BAR - 2, mark.c_str());
    }

    size_t p = 0;
    for (size_t k = 0; k < bars.size(); ++k) {
        const view_bar &b = bars[k];
        size_t p_end = p;
        while (p_end < partial.size() && partial[p_end].bar == k)
            ++p_end;
        double x = left + static_cast<double>(b.from) * at.px;
        double w = static_cast<double>(b.to - b.from) * at.px;
        if (b.slices == 1) {
            x = left + static_cast<double>(b.start) * scale;
            w = std::max(static_cast<double>(b.end - b.start) * scale, 1.0);
        }
        size_t row = b.kind == IDLE ? idle_row
                     : b.cpu >= 0   ? static_cast<size_t>(b.cpu)
                                    : r.cpus + static_cast<size_t>(b.task);
        if (b.kind == RUN) {
            const bar_style &style = styles.at(v.tasks[static_cast<size_t>(b.task)].name);
            put_running(v, b, partial.data() + p, partial.data() + p_end, top_of(row), at, style,
                        out);
        } else if (b.kind == IO) {
            const bar_style &style = styles.at(v.tasks[static_cast<size_t>(b.task)].name);
            fprintf(out,
                    "<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" fill=\"%s\" "
                    "stroke=\"#555555\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\">",
                    x, top_of(row) + 3, w, BAR - 6, tint(palette[style.colour]).c_str());
            put_title(v, b, out);
            fputs("</rect>\n", out);
        } else {
            fprintf(out,
                    "<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" fill=\"url(#idle)\">",
                    x, top_of(row), w, BAR);
            put_title(v, b, out);
            fputs("</rect>\n", out);
        }
        p = p_end;
    }
    if (v.textbook) { // arrivals over the bars: a small triangle at the top of the row
        for (size_t i = 0; i < r.drawn; ++i) {
            const view_task &t = v.tasks[i];
            fprintf(out, "<path d=\"M%.2f %dh8l-4 6z\" fill=\"black\"><title>",
                    left + static_cast<double>(t.arrival) * scale - 4, top_of(r.cpus + i) - 3);
            put_escaped(out, t.name);
            fprintf(out, " arrives at %lld</title></path>\n", static_cast<long long>(t.arrival));
        }
    }
}

// The bars of each run at the picture's scale: a cell a pixel, or 2, 4, ... pixels a cell when
// the bars and their pieces would number more than SVG_MOST_BARS.
static bool picture_bars(const std::vector<view> &runs, const std::vector<size_t> &drawn,
                         bar_scale *at, std::vector<std::vector<view_bar>> &bars,
                         std::vector<std::vector<view_cells>> &partial) {
    bars.resize(runs.size());
    partial.resize(runs.size());
    for (at->cells = SVG_BAR_PIXELS;; at->cells = (at->cells + 1) / 2) {
        size_t pieces = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (!view_bars(runs[i], at->end, at->cells, true, static_cast<int64_t>(drawn[i]),
                           bars[i], partial[i]))
                return false;
            pieces += bars[i].size() + 2 * partial[i].size();
        }
        if (pieces <= SVG_MOST_BARS || at->cells == 1)
            break;
    }
    at->px = BAR_AREA / static_cast<double>(at->cells);
    return true;
}

bool write_svg(const std::vector<view> &runs, FILE *out) {
    bool headed = runs.size() > 1;
    size_t longest = 1, mark = 0, widest = 0;
    int64_t end = 0;
    std::vector<size_t> drawn;
    std::vector<std::string> names; // of the tasks that the picture shows
    size_t share = std::max<size_t>(1, SVG_MOST_ROWS / runs.size());
    for (const view &v : runs) {
        drawn.push_back(std::min(v.tasks.size(), share));
        longest = std::max(longest, longest_name(v));
        end = std::max(end, v.end);
        // A processor's row shows any task; a task's own row only the first ones.
        size_t shown = v.several ? v.tasks.size() : drawn.back();
        for (size_t i = 0; i < shown; ++i)
            names.push_back(v.tasks[i].name);
        for (size_t i = 0; i < drawn.back(); ++i)
            mark = std::max(mark, unfinished_mark(v, v.tasks[i]).size());
    }
    size_t label = std::min<size_t>(longest, 40);
    double left = 16.0 + CHAR * static_cast<double>(label);

    // Where each run goes, and the comparison under them.
    std::vector<run_layout> layouts;
    int y = TOP;
    for (size_t i = 0; i < runs.size(); ++i) {
        layouts.push_back(plan_run(runs[i], drawn[i], y, headed, !headed));
        y = layouts.back().bottom + GAP;
        for (const std::string &line : layouts.back().table)
            widest = std::max(widest, display_width(line));
    }
    std::vector<std::string> comparison;
    if (headed)
        comparison = comparison_table(runs);
    for (const std::string &line : comparison)
        widest = std::max(widest, display_width(line));
    int comparison_y = y + LINE;
    double height = headed ? comparison_y + LINE * static_cast<double>(comparison.size()) : y - GAP;
    double right = std::max<double>(CHAR * static_cast<double>(std::to_string(end).size()) / 2 + 8,
                                    mark > 0 ? CHAR * static_cast<double>(mark) + 18 : 0);
    double width = std::max(left + BAR_AREA + right, 16.0 + CHAR * static_cast<double>(widest));
    bar_scale at = {left, end, SVG_BAR_PIXELS, 1.0};
    std::vector<std::vector<view_bar>> bars;
    std::vector<std::vector<view_cells>> partial;
    if (!picture_bars(runs, drawn, &at, bars, partial))
        return false;

    fprintf(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\" font-family=\"monospace\" font-size=\"13\">\n"
            "<title>schedsim %s</title>\n",
            width, height, width, height, headed ? "timelines" : "timeline");
    std::map<std::string, bar_style> styles = styles_of(names);
    put_defs(styles, out);
    for (size_t i = 0; i < runs.size(); ++i) {
        const view &v = runs[i];
        const run_layout &r = layouts[i];
        if (headed) { // the run's name above its rows
            fprintf(out, "<text x=\"8\" y=\"%d\" font-weight=\"bold\">",
                    r.rows_top - ROW + BAR - 2);
            put_escaped(out, v.name);
            fputs("</text>\n", out);
        }
        put_axis(r, left, end, out);
        put_rows(v, r, at, bars[i], partial[i], styles, out);
        put_legend(v, r, left, out);
        put_text_lines(r.table, r.table_y, out);
    }
    put_text_lines(comparison, comparison_y, out);
    fputs("</svg>\n", out);
    return true;
}
