// Checks how schedview keeps a trace and draws it: every column shows exactly what the slices
// draw in it at that scale, however many slices there are and wherever they are kept.
#include "view_draw.h"
#include "view_keep.h"
#include "view_svg.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace {

// What draw_timeline prints for v at the given width.
std::string drawn(const view &v, int width) {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(draw_timeline(v, out, width, false));
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
}

struct slice {
    std::string task;
    int64_t start, length;
};

// The rows that the slices draw, one column at a time, from the rule itself: a task's slices back
// to back are one stretch; column k of columns over 0..end is drawn for a task when one of its
// stretches holds the point (k + 1/2) * end / columns (its start excluded, its end included); a
// stretch that holds no such point draws the column in which its middle lies. A drawn column is
// '#' when the task's slices cover all of its time, k * end / columns to (k + 1) * end / columns,
// and '=' when they do not (or the column has no time).
std::vector<std::string> exact_rows(const std::vector<slice> &slices,
                                    const std::vector<std::string> &tasks, int64_t end,
                                    int64_t columns) {
    std::vector<std::string> rows(tasks.size(), std::string(static_cast<size_t>(columns), ' '));
    std::vector<slice> stretches;
    for (const slice &s : slices) {
        auto last = std::find_if(stretches.rbegin(), stretches.rend(),
                                 [&](const slice &t) { return t.task == s.task; });
        if (last != stretches.rend() && last->start + last->length == s.start)
            last->length += s.length;
        else
            stretches.push_back(s);
    }
    for (const slice &s : stretches) {
        size_t i =
            static_cast<size_t>(std::find(tasks.begin(), tasks.end(), s.task) - tasks.begin());
        bool holds_a_point = false;
        for (int64_t k = 0; k < columns; ++k) {
            // 2 * start * columns < (2k + 1) * end <= 2 * (start + length) * columns
            if (2 * s.start * columns < (2 * k + 1) * end &&
                (2 * k + 1) * end <= 2 * (s.start + s.length) * columns) {
                rows[i][static_cast<size_t>(k)] = '#';
                holds_a_point = true;
            }
        }
        if (!holds_a_point) {
            int64_t k = end > 0 ? (2 * s.start + s.length) * columns / (2 * end) : 0;
            rows[i][static_cast<size_t>(std::min(k, columns - 1))] = '#';
        }
    }
    for (size_t i = 0; i < tasks.size(); ++i) {
        for (int64_t k = 0; k < columns; ++k) {
            int64_t covered = 0; // times columns, so that a whole column is end
            for (const slice &s : slices)
                if (s.task == tasks[i])
                    covered += std::max<int64_t>(
                        0, std::min((s.start + s.length) * columns, (k + 1) * end) -
                               std::max(s.start * columns, k * end));
            char &c = rows[i][static_cast<size_t>(k)];
            c = c == '#' && (covered < end || end == 0) ? '=' : c; // 0 of 0: no time at all
        }
    }
    for (std::string &row : rows)
        row.erase(row.find_last_not_of(' ') + 1);
    return rows;
}

// The task rows of a picture drawn at width 80 with names of four characters: 73 columns.
std::vector<std::string> drawn_rows(const view &v) {
    std::vector<std::string> rows;
    std::string text = drawn(v, 80);
    for (size_t at = 0, n = 0; n < v.tasks.size(); ++n) {
        size_t eol = text.find('\n', at);
        rows.push_back(text.substr(at + 5, eol - at - 5));
        at = eol + 1;
    }
    return rows;
}

void feed(view &v, const std::vector<slice> &slices, int64_t end) {
    for (const slice &s : slices) {
        int64_t i;
        find_task(v, s.task, &i);
        ASSERT_TRUE(add_slice(v, i, -1, s.start, s.length));
    }
    v.end = end;
}

// AAAA runs alone for 20 columns' worth of time, then AAAA and BBBB take turns in slices of 1
// for 30 columns, then BBBB runs alone; CCCC has one slice of 1 in the middle. At width 80 the
// axis has 73 columns of 4096 clock units each.
std::vector<slice> long_trace() {
    const int64_t unit = 4096;
    std::vector<slice> slices;
    int64_t t = 0;
    for (; t < 20 * unit; t += 3)
        slices.push_back({"AAAA", t, std::min<int64_t>(3, 20 * unit - t)});
    for (; t < 50 * unit; ++t)
        slices.push_back({t == 30 * unit + unit / 4 ? "CCCC" : t % 2 ? "BBBB" : "AAAA", t, 1});
    for (; t < 73 * unit; t += 5)
        slices.push_back({"BBBB", t, std::min<int64_t>(5, 73 * unit - t)});
    return slices;
}

TEST(ViewKeep, SpooledSlicesDrawTheSamePictureAsEverySlice) {
    std::vector<slice> slices = long_trace();
    view in_memory, spooled;
    in_memory.keep_slices = SIZE_MAX;
    spooled.keep_slices = 1000;
    feed(in_memory, slices, 73 * 4096);
    feed(spooled, slices, 73 * 4096);
    EXPECT_EQ(in_memory.spool, nullptr);
    ASSERT_NE(spooled.spool, nullptr);
    EXPECT_LE(spooled.slices.size(), 1000u);
    EXPECT_EQ(spooled.spooled + static_cast<int64_t>(spooled.slices.size()),
              static_cast<int64_t>(slices.size()));
    // Where AAAA and BBBB take turns, each ran for a part of every column ('=').
    std::string want = "AAAA " + std::string(20, '#') + std::string(30, '=') + "\n" + "BBBB " +
                       std::string(20, ' ') + std::string(30, '=') + std::string(23, '#') + "\n" +
                       "CCCC " + std::string(30, ' ') + "=\n";
    std::string picture = drawn(in_memory, 80);
    EXPECT_EQ(picture.substr(0, want.size()), want) << picture;
    EXPECT_EQ(drawn(spooled, 80), picture);
    // A picture can be drawn again, and the figures never depend on where the slices are kept.
    EXPECT_EQ(drawn(spooled, 80), picture);
    for (size_t i = 0; i < in_memory.tasks.size(); ++i) {
        EXPECT_EQ(spooled.tasks[i].name, in_memory.tasks[i].name);
        EXPECT_EQ(spooled.tasks[i].first_start, in_memory.tasks[i].first_start);
        EXPECT_EQ(spooled.tasks[i].last_end, in_memory.tasks[i].last_end);
        EXPECT_EQ(spooled.tasks[i].ran, in_memory.tasks[i].ran);
        EXPECT_EQ(spooled.tasks[i].slices, in_memory.tasks[i].slices);
    }
    // What the picture holds: a bar per stretch of columns, not per slice.
    std::vector<view_bar> bars;
    std::vector<view_cells> partial;
    ASSERT_TRUE(view_bars(spooled, spooled.end, 73, false, INT64_MAX, bars, partial));
    EXPECT_EQ(bars.size(), 3u);
}

// Where slices of other tasks lie between two slices of one task, the columns between stay
// blank: a slice of AAAA of 1.4 columns, one of BBBB of 0.4 columns, 600 slices of CCCC back to
// back (a stretch of 0.6 columns), then AAAA again. Merging AAAA's slices would fill the second
// column.
TEST(ViewKeep, ColumnsBetweenSlicesStayBlank) {
    std::vector<slice> slices = {{"AAAA", 0, 1400}, {"BBBB", 1400, 400}};
    for (int64_t t = 1800; t < 2400; ++t)
        slices.push_back({"CCCC", t, 1});
    slices.push_back({"AAAA", 2400, 3600});
    for (size_t keep : {size_t{SIZE_MAX}, size_t{10}}) {
        view v;
        v.keep_slices = keep;
        feed(v, slices, 73000); // a column is 1000 clock units
        std::vector<std::string> rows = drawn_rows(v);
        EXPECT_EQ(rows, exact_rows(slices, {"AAAA", "BBBB", "CCCC"}, 73000, 73));
        EXPECT_EQ(rows[0], "# =###"); // 600 of the third column's 1000
        EXPECT_EQ(rows[1], " =");     // 400 of the column's 1000
        EXPECT_EQ(rows[2], "  =");    // the column of the stretch's middle, 2100
    }
}

// Random traces of few and many slices, long and short, with gaps and slices of 0: every
// picture equals the one drawn column by column from the slices ('#' and '=' alike), and no two
// bars of a task share a cell, at the terminal's scale and at the SVG's.
TEST(ViewKeep, RandomTracesDrawExactlyWhatTheirSlicesDraw) {
    std::mt19937 random(12345);
    std::vector<std::string> tasks = {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<slice> slices;
        std::vector<std::string> seen;
        int64_t t = 0;
        int count = 1 + static_cast<int>(random() % (round % 2 ? 3000 : 30));
        int64_t longest = 1 + static_cast<int64_t>(random() % 2000);
        for (int i = 0; i < count; ++i) {
            const std::string &name = tasks[random() % tasks.size()];
            if (std::find(seen.begin(), seen.end(), name) == seen.end())
                seen.push_back(name);
            int64_t length = random() % 5 == 0 ? 0 : static_cast<int64_t>(random()) % longest;
            slices.push_back({name, t, length});
            t += length + (random() % 4 == 0 ? static_cast<int64_t>(random() % 50) : 0);
        }
        int64_t end = t + (random() % 3 == 0 ? static_cast<int64_t>(random() % 1000) : 0);
        view v;
        v.keep_slices = 1 + random() % 100;
        feed(v, slices, end);
        EXPECT_EQ(drawn_rows(v), exact_rows(slices, seen, end, 73));
        for (int64_t cells : {int64_t{73}, int64_t{SVG_BAR_PIXELS}}) {
            for (bool apart : {false, true}) {
                std::vector<view_bar> bars;
                std::vector<view_cells> partial;
                ASSERT_TRUE(view_bars(v, end, cells, apart, INT64_MAX, bars, partial));
                std::sort(bars.begin(), bars.end(), [](const view_bar &a, const view_bar &b) {
                    return std::pair(a.task, a.from) < std::pair(b.task, b.from);
                });
                std::vector<int64_t> last_to(seen.size(), 0);
                for (const view_bar &b : bars) {
                    ASSERT_LT(b.from, b.to);
                    ASSERT_LE(b.to, cells);
                    ASSERT_LE(last_to[static_cast<size_t>(b.task)], b.from);
                    last_to[static_cast<size_t>(b.task)] = b.to;
                }
            }
        }
    }
}

// Round robin over 1000 tasks for a million slices: at most keep_slices of them stay in memory,
// and each row of the SVG is one bar of 800 pixels.
TEST(ViewKeep, AMillionSlicesKeepFewInMemory) {
    view v;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(std::string(1, 'T').append(std::to_string(i)));
    size_t most = 0;
    int64_t t = 0;
    for (int round = 0; round < 1000; ++round) {
        for (const std::string &name : names) {
            int64_t i;
            find_task(v, name, &i);
            ASSERT_TRUE(add_slice(v, i, -1, t, 80));
            t += 80;
            most = std::max(most, v.slices.size());
        }
    }
    v.end = t;
    EXPECT_EQ(v.tasks.size(), 1000u);
    EXPECT_EQ(v.tasks[999].slices, 1000);
    EXPECT_EQ(v.tasks[999].ran, 80000);
    EXPECT_LE(most, v.keep_slices);
    std::vector<view_bar> bars;
    std::vector<view_cells> partial;
    ASSERT_TRUE(view_bars(v, v.end, SVG_BAR_PIXELS, true, INT64_MAX, bars, partial));
    ASSERT_EQ(bars.size(), 1000u);
    for (const view_bar &b : bars) {
        EXPECT_EQ(b.from, 0);
        EXPECT_EQ(b.to, SVG_BAR_PIXELS);
        EXPECT_EQ(b.slices, 1000);
    }
}

// A stretch of a task printed as several slices back to back (as in a textbook trace) draws
// what one slice of its length draws, wherever the spool cuts the trace; each slice counts. I/O
// and idle stretches come in between.
TEST(ViewKeep, BackToBackSlicesDrawLikeOneSlice) {
    std::mt19937 random(99);
    const std::vector<std::string> names = {"AAAA", "BBBB", "CCCC"};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        view whole, split;
        whole.textbook = split.textbook = true;
        whole.keep_slices = 1 + random() % 4;
        split.keep_slices = 1 + random() % 4;
        int64_t clock = 0, pieces = 0;
        for (int n = 1 + static_cast<int>(random() % 60); n > 0; --n) {
            int64_t i, length = static_cast<int64_t>(random() % 50);
            find_task(whole, names[random() % names.size()], &i);
            find_task(split, whole.tasks[static_cast<size_t>(i)].name, &i);
            int kind = static_cast<int>(random() % 6);
            if (kind == 0) {
                ASSERT_TRUE(add_io(whole, i, clock, length));
                ASSERT_TRUE(add_io(split, i, clock, length));
            } else if (kind == 1) {
                ASSERT_TRUE(add_idle(whole, clock, length));
                ASSERT_TRUE(add_idle(split, clock, length));
                clock += length;
            } else {
                ASSERT_TRUE(add_slice(whole, i, -1, clock, length));
                int64_t at = clock, rest = length;
                do {
                    int64_t piece = rest > 1 && random() % 2
                                        ? 1 + static_cast<int64_t>(random()) % (rest - 1)
                                        : rest;
                    ASSERT_TRUE(add_slice(split, i, -1, at, piece));
                    at += piece;
                    rest -= piece;
                    ++pieces;
                } while (rest > 0);
                clock += length;
            }
        }
        whole.end = split.end = clock;
        ASSERT_EQ(split.tasks.size(), whole.tasks.size());
        int64_t slices = 0;
        for (size_t k = 0; k < whole.tasks.size(); ++k) {
            EXPECT_EQ(split.tasks[k].ran, whole.tasks[k].ran);
            EXPECT_EQ(split.tasks[k].io, whole.tasks[k].io);
            EXPECT_EQ(split.tasks[k].last_end, whole.tasks[k].last_end);
            slices += split.tasks[k].slices;
        }
        EXPECT_EQ(slices, pieces);
        EXPECT_EQ(drawn(split, 80), drawn(whole, 80));
        for (int64_t cells : {int64_t{73}, int64_t{SVG_BAR_PIXELS}}) {
            std::vector<view_bar> a, b;
            std::vector<view_cells> pa, pb;
            ASSERT_TRUE(view_bars(whole, clock, cells, false, INT64_MAX, a, pa));
            ASSERT_TRUE(view_bars(split, clock, cells, false, INT64_MAX, b, pb));
            ASSERT_EQ(a.size(), b.size());
            ASSERT_EQ(pa.size(), pb.size());
            for (size_t k = 0; k < a.size(); ++k)
                EXPECT_EQ(
                    std::tuple(a[k].task, a[k].kind, a[k].from, a[k].to, a[k].start, a[k].end),
                    std::tuple(b[k].task, b[k].kind, b[k].from, b[k].to, b[k].start, b[k].end));
            for (size_t k = 0; k < pa.size(); ++k)
                EXPECT_EQ(std::tuple(pa[k].bar, pa[k].from, pa[k].to),
                          std::tuple(pb[k].bar, pb[k].from, pb[k].to));
        }
    }
}

} // namespace
