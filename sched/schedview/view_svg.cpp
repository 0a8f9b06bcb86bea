// Writes schedview's picture as SVG: for each run a coloured bar per slice (one bar for the
// slices of a task that share pixels), the task names on the left, light grid lines at the
// ticks of a labelled time axis, and the run's table under it; the runs one under the other.
//
// A task's colour comes from its name alone, so it is the same in every picture. When tasks of
// one picture get the same colour (the palette has eight), the second of them in the order of
// their names gets white stripes over it, the third dots, the fourth a cross-hatch, the fifth
// none again, and so on: the same task list gives the same picture of colours every time.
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

// Eight colours that readers with any common colour-vision deficiency tell apart.
static const char *const palette[8] = {"#E69F00", "#56B4E9", "#009E73", "#F0E442",
                                       "#0072B2", "#D55E00", "#CC79A7", "#000000"};
static const int PATTERNS = 4; // solid, stripes, dots, cross-hatch

int name_colour(const std::string &name) {
    uint32_t hash = 2166136261u; // 32-bit FNV-1a over the name's bytes
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return static_cast<int>(hash % 8);
}

// How a task's bars are filled: its colour, and a pattern over it (0: none).
struct bar_style {
    int colour;
    int pattern;
};

// The style of every task name of the runs.
static std::map<std::string, bar_style> styles_of(const std::vector<view> &runs) {
    std::map<std::string, bar_style> styles; // in order of the names
    for (const view &v : runs)
        for (const view_task &t : v.tasks)
            styles.emplace(t.name, bar_style{name_colour(t.name), 0});
    int used[8] = {0};
    for (auto &[name, style] : styles)
        style.pattern = used[style.colour]++ % PATTERNS;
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

static void put_fill(const bar_style &style, FILE *out) {
    if (style.pattern == 0)
        fprintf(out, "fill=\"%s\"", palette[style.colour]);
    else
        fprintf(out, "fill=\"url(#p%d-%d)\"", style.colour, style.pattern);
}

// Where the parts of one run go, from its top at y.
struct run_layout {
    bool headed;
    int rows;     // rows of the timeline
    int rows_top; // top of the first row
    int axis_y;   // the axis line
    int table_y;  // baseline of the table's first line
    int bottom;   // below its last line
    std::vector<std::string> table;
};

static run_layout plan_run(const view &v, int y, bool headed, bool alone) {
    run_layout r;
    r.headed = headed;
    r.rows = static_cast<int>(v.tasks.size()) + (v.idle > 0 ? 1 : 0);
    r.rows_top = y + (headed ? ROW : 0);
    r.axis_y = r.rows_top + ROW * std::max(r.rows, 1) + 4;
    int under_axis = r.axis_y + 36 + (v.textbook ? 20 : 0); // labels, axis title, legend
    r.table = task_table(v);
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

// What the marks of a textbook run stand for, under its axis.
static void put_legend(const run_layout &r, double left, FILE *out) {
    int y = r.axis_y + 56, top = y - 10;
    double x = left;
    fprintf(out,
            "<rect x=\"%.0f\" y=\"%d\" width=\"20\" height=\"10\" fill=\"#777777\"/>"
            "<text x=\"%.0f\" y=\"%d\">running</text>\n",
            x, top, x + 24, y);
    x += 24 + 8 * CHAR + 16;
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
    fprintf(out,
            "<rect x=\"%.0f\" y=\"%d\" width=\"20\" height=\"10\" fill=\"url(#idle)\"/>"
            "<text x=\"%.0f\" y=\"%d\">idle</text>\n",
            x, top, x + 24, y);
}

// The rows of one run: its task names, in a textbook run each task's waiting and arrival, then
// its bars: a stretch that has its pixels to itself as it is (pointing at it shows its times),
// and the stretches that share pixels as one bar over those pixels.
static bool put_rows(const view &v, const run_layout &r, double left, int64_t end,
                     const std::map<std::string, bar_style> &styles, FILE *out) {
    double scale = end > 0 ? BAR_AREA / static_cast<double>(end) : 0;
    size_t label = std::min<size_t>(longest_name(v), 40);
    auto top_of = [&](size_t row) { return r.rows_top + ROW * static_cast<int>(row); };
    for (size_t i = 0; i < v.tasks.size() + (v.idle > 0 ? 1 : 0); ++i) {
        fprintf(out, "<text x=\"%.0f\" y=\"%d\" text-anchor=\"end\">", left - 8,
                top_of(i) + BAR - 2);
        put_escaped(out, cut_name(i < v.tasks.size() ? v.tasks[i].name : IDLE_LABEL, label));
        fputs("</text>\n", out);
    }
    if (v.tasks.empty() && r.headed)
        fprintf(out, "<text x=\"%.0f\" y=\"%d\">no task ran a slice</text>\n", left,
                top_of(0) + BAR - 2);
    for (size_t i = 0; i < v.tasks.size(); ++i) {
        const view_task &t = v.tasks[i];
        if (v.textbook) { // waiting from its arrival until it finished: a thin line
            int64_t until = finished(v, t) ? t.last_end : v.end;
            fprintf(out,
                    "<line x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"#9a9a9a\" "
                    "stroke-width=\"2\"/>\n",
                    left + static_cast<double>(t.arrival) * scale, top_of(i) + BAR / 2,
                    left + static_cast<double>(until) * scale, top_of(i) + BAR / 2);
        }
        std::string mark = unfinished_mark(v, t);
        if (!mark.empty())
            fprintf(out, "<text x=\"%.0f\" y=\"%d\">%s</text>\n", left + BAR_AREA + 10,
                    top_of(i) + BAR - 2, mark.c_str());
    }

    std::vector<view_bar> bars;
    if (!view_bars(v, end, SVG_BAR_PIXELS, true, bars))
        return false;
    for (const view_bar &b : bars) {
        double x = left + static_cast<double>(b.from), w = static_cast<double>(b.to - b.from);
        if (b.slices == 1) {
            x = left + static_cast<double>(b.start) * scale;
            w = std::max(static_cast<double>(b.end - b.start) * scale, 1.0);
        }
        const view_task &t = v.tasks[static_cast<size_t>(b.task)];
        const bar_style &style = styles.at(t.name);
        if (b.kind == RUN) {
            fprintf(out, "<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" ", x,
                    top_of(static_cast<size_t>(b.task)), w, BAR);
            put_fill(style, out);
            fputs(" stroke=\"white\" stroke-width=\"0.5\"><title>", out);
            put_escaped(out, t.name);
            fputs(": ", out);
        } else if (b.kind == IO) {
            fprintf(out,
                    "<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" fill=\"%s\" "
                    "stroke=\"#555555\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\"><title>",
                    x, top_of(static_cast<size_t>(b.task)) + 3, w, BAR - 6,
                    tint(palette[style.colour]).c_str());
            put_escaped(out, t.name);
            fputs(": I/O ", out);
        } else {
            fprintf(out,
                    "<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" fill=\"url(#idle)\">"
                    "<title>idle ",
                    x, top_of(v.tasks.size()), w, BAR);
        }
        fprintf(out, "%lld to %lld", static_cast<long long>(b.start),
                static_cast<long long>(b.end));
        if (b.slices > 1)
            fprintf(out, ", %lld %s", static_cast<long long>(b.slices),
                    b.kind == RUN ? "slices" : "stretches");
        fputs("</title></rect>\n", out);
    }
    if (v.textbook) { // arrivals over the bars: a small triangle at the top of the row
        for (size_t i = 0; i < v.tasks.size(); ++i) {
            const view_task &t = v.tasks[i];
            fprintf(out, "<path d=\"M%.2f %dh8l-4 6z\" fill=\"black\"><title>",
                    left + static_cast<double>(t.arrival) * scale - 4, top_of(i) - 3);
            put_escaped(out, t.name);
            fprintf(out, " arrives at %lld</title></path>\n", static_cast<long long>(t.arrival));
        }
    }
    return true;
}

bool write_svg(const std::vector<view> &runs, FILE *out) {
    bool headed = runs.size() > 1;
    size_t longest = 1, mark = 0, widest = 0;
    int64_t end = 0;
    for (const view &v : runs) {
        longest = std::max(longest, longest_name(v));
        end = std::max(end, v.end);
        for (const view_task &t : v.tasks)
            mark = std::max(mark, unfinished_mark(v, t).size());
    }
    size_t label = std::min<size_t>(longest, 40);
    double left = 16.0 + CHAR * static_cast<double>(label);

    // Where each run goes, and the comparison under them.
    std::vector<run_layout> layouts;
    int y = TOP;
    for (const view &v : runs) {
        layouts.push_back(plan_run(v, y, headed, !headed));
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

    fprintf(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\" font-family=\"monospace\" font-size=\"13\">\n"
            "<title>schedsim %s</title>\n",
            width, height, width, height, headed ? "timelines" : "timeline");
    std::map<std::string, bar_style> styles = styles_of(runs);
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
        if (!put_rows(v, r, left, end, styles, out))
            return false;
        if (v.textbook)
            put_legend(r, left, out);
        put_text_lines(r.table, r.table_y, out);
    }
    put_text_lines(comparison, comparison_y, out);
    fputs("</svg>\n", out);
    return true;
}
