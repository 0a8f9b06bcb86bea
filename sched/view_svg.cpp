// Writes schedview's timeline as an SVG picture: a coloured bar per slice (one bar for the
// slices of a task that share pixels), the task names on the left and a labelled time axis
// under the rows; the timelines of several runs one under the other, each under its name.
#include "schedview.h"

#include <algorithm>
#include <cmath>

static const double BAR_AREA = SVG_BAR_PIXELS; // width of the time axis in pixels
static const int ROW = 20;                     // height of one task's row
static const int BAR = 14;                     // height of a bar
static const int TOP = 10;
static const int CHAR = 8; // rough width of a character of the 13-pixel monospace font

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

// A colour per task: hues a golden angle apart, so that neighbouring rows differ.
static void put_colour(FILE *out, size_t task) {
    double hue = std::fmod(static_cast<double>(task) * 137.508, 360.0) / 60.0;
    double chroma = 0.5, x = chroma * (1 - std::fabs(std::fmod(hue, 2.0) - 1)), light = 0.3;
    double rgb[3][6] = {
        {chroma, x, 0, 0, x, chroma}, {x, chroma, chroma, x, 0, 0}, {0, 0, x, chroma, chroma, x}};
    int sector = std::min(5, static_cast<int>(hue));
    fprintf(out, "#%02x%02x%02x", static_cast<int>((rgb[0][sector] + light) * 255),
            static_cast<int>((rgb[1][sector] + light) * 255),
            static_cast<int>((rgb[2][sector] + light) * 255));
}

// The bars of one run, its rows starting at row first: a slice that has its pixels to itself as
// it is (pointing at it shows its times), and the slices that share pixels as one bar over
// those pixels.
static bool put_bars(const view &v, size_t first, double left, int64_t end, FILE *out) {
    std::vector<view_bar> bars;
    if (!view_bars(v, end, SVG_BAR_PIXELS, true, bars))
        return false;
    double scale = end > 0 ? BAR_AREA / static_cast<double>(end) : 0;
    for (const view_bar &b : bars) {
        double x = left + static_cast<double>(b.from), w = static_cast<double>(b.to - b.from);
        if (b.slices == 1) {
            x = left + static_cast<double>(b.start) * scale;
            w = std::max(static_cast<double>(b.end - b.start) * scale, 1.0);
        }
        const view_task &t = v.tasks[static_cast<size_t>(b.task)];
        fprintf(out, "<rect x=\"%.2f\" y=\"%d\" width=\"%.2f\" height=\"%d\" fill=\"", x,
                TOP + ROW * static_cast<int>(first + static_cast<size_t>(b.task)), w, BAR);
        put_colour(out, static_cast<size_t>(t.colour));
        fputs("\" stroke=\"white\" stroke-width=\"0.5\"><title>", out);
        put_escaped(out, t.name);
        fprintf(out, ": %lld to %lld", static_cast<long long>(b.start),
                static_cast<long long>(b.end));
        if (b.slices > 1)
            fprintf(out, ", %lld slices", static_cast<long long>(b.slices));
        fputs("</title></rect>\n", out);
    }
    return true;
}

bool write_svg(const std::vector<view> &runs, FILE *out) {
    bool headed = runs.size() > 1;
    size_t longest = 1, rows = 0;
    int64_t end = 0;
    for (const view &v : runs) {
        longest = std::max(longest, longest_name(v));
        rows += v.tasks.size() + (headed ? 1 : 0);
        end = std::max(end, v.end);
    }
    size_t label = std::min<size_t>(longest, 40);
    double left = 16.0 + CHAR * static_cast<double>(label);
    std::string end_text = std::to_string(end);
    int end_half = CHAR * static_cast<int>(end_text.size()) / 2 + 8;
    int axis_y = TOP + ROW * static_cast<int>(rows) + 4;
    double width = left + BAR_AREA + end_half, height = axis_y + 26;
    double scale = end > 0 ? BAR_AREA / static_cast<double>(end) : 0;

    fprintf(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\" font-family=\"monospace\" font-size=\"13\">\n"
            "<title>schedsim %s</title>\n",
            width, height, width, height, headed ? "timelines" : "timeline");
    size_t row = 0;
    for (const view &v : runs) {
        if (headed) { // the run's name above its rows
            fprintf(out, "<text x=\"8\" y=\"%d\" font-weight=\"bold\">",
                    TOP + ROW * static_cast<int>(row) + BAR - 2);
            put_escaped(out, v.name);
            fputs("</text>\n", out);
            ++row;
        }
        for (size_t i = 0; i < v.tasks.size(); ++i) {
            fprintf(out, "<text x=\"%.0f\" y=\"%d\" text-anchor=\"end\">", left - 8,
                    TOP + ROW * static_cast<int>(row + i) + BAR - 2);
            put_escaped(out, cut_name(v.tasks[i].name, label));
            fputs("</text>\n", out);
        }
        if (!put_bars(v, row, left, end, out))
            return false;
        row += v.tasks.size();
    }

    // The time axis: a tick every step with its clock value, and the end time at the right.
    fprintf(out, "<line x1=\"%.0f\" y1=\"%d\" x2=\"%.0f\" y2=\"%d\" stroke=\"black\"/>\n", left,
            axis_y, left + BAR_AREA, axis_y);
    int64_t gap = CHAR * static_cast<int64_t>(end_text.size()) + 16;
    int64_t step = tick_step(end, static_cast<int64_t>(BAR_AREA), gap);
    for (int64_t t = 0; t <= end; t += step) {
        double x = left + static_cast<double>(t) * scale;
        // A tick too close to the end time's label is left out (but the end time is not).
        if (t == end || left + BAR_AREA - x >= static_cast<double>(gap))
            fprintf(out,
                    "<line x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"black\"/>\n"
                    "<text x=\"%.2f\" y=\"%d\" text-anchor=\"middle\">%lld</text>\n",
                    x, axis_y, x, axis_y + 5, x, axis_y + 18, static_cast<long long>(t));
        if (t < end && t + step > end)
            t = end - step; // the end time gets its tick and label too
    }
    fputs("</svg>\n", out);
    return true;
}
