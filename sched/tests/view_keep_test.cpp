// Checks how schedview keeps a long trace: few bars, and the same picture as every slice gives.
#include "schedview.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// What draw_timeline prints for v at the given width.
std::string drawn(const view &v, int width) {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    EXPECT_NE(out, nullptr);
    draw_timeline(v, out, width, false);
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
}

// AAAA runs alone for 20 columns' worth of time, then AAAA and BBBB take turns in slices of 1
// for 30 columns, then BBBB runs alone; CCCC has one slice of 1 in the middle. At width 80 the
// axis has 73 columns of 4096 clock units each.
void feed(view &v) {
    const int64_t unit = 4096;
    int64_t t = 0;
    for (; t < 20 * unit; t += 3)
        add_slice(v, "AAAA", t, std::min<int64_t>(3, 20 * unit - t));
    for (; t < 50 * unit; ++t) {
        if (t == 30 * unit + unit / 4)
            add_slice(v, "CCCC", t, 1);
        else
            add_slice(v, t % 2 ? "BBBB" : "AAAA", t, 1);
    }
    for (; t < 73 * unit; t += 5)
        add_slice(v, "BBBB", t, std::min<int64_t>(5, 73 * unit - t));
    v.end = 73 * unit;
    finish_bars(v);
}

TEST(ViewKeep, CoarsenedBarsDrawTheSamePictureAsEverySlice) {
    view exact, coarse;
    exact.keep_bars = exact.bar_limit = SIZE_MAX; // keeps every slice
    feed(exact);
    feed(coarse);
    ASSERT_EQ(exact.merge_gap, 0);
    EXPECT_GT(coarse.merge_gap, 0);
    EXPECT_LT(coarse.bars.size(), 100u);
    EXPECT_GT(exact.bars.size(), 100000u);
    std::string want = "AAAA " + std::string(50, '#') + "\n" + "BBBB " + std::string(20, ' ') +
                       std::string(53, '#') + "\n" + "CCCC " + std::string(30, ' ') + "#\n";
    std::string picture = drawn(exact, 80);
    EXPECT_EQ(picture.substr(0, want.size()), want) << picture;
    EXPECT_EQ(drawn(coarse, 80), picture);
    // The figures never depend on the bars.
    for (size_t i = 0; i < exact.tasks.size(); ++i) {
        EXPECT_EQ(coarse.tasks[i].name, exact.tasks[i].name);
        EXPECT_EQ(coarse.tasks[i].first_start, exact.tasks[i].first_start);
        EXPECT_EQ(coarse.tasks[i].last_end, exact.tasks[i].last_end);
        EXPECT_EQ(coarse.tasks[i].ran, exact.tasks[i].ran);
        EXPECT_EQ(coarse.tasks[i].slices, exact.tasks[i].slices);
    }
}

// Round robin over 1000 tasks for a million slices: each row ends up one solid bar, and the
// bars kept along the way stay a fraction of the slices.
TEST(ViewKeep, AMillionSlicesKeepFewBars) {
    view v;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(std::string(1, 'T').append(std::to_string(i)));
    size_t most = 0;
    int64_t t = 0;
    for (int round = 0; round < 1000; ++round) {
        for (const std::string &name : names) {
            add_slice(v, name, t, 80);
            t += 80;
            most = std::max(most, v.bars.size());
        }
    }
    v.end = t;
    finish_bars(v);
    EXPECT_EQ(v.tasks.size(), 1000u);
    EXPECT_EQ(v.tasks[999].slices, 1000);
    EXPECT_EQ(v.tasks[999].ran, 80000);
    EXPECT_LE(v.bars.size(), 2000u);
    EXPECT_LE(most, 300000u);
}

} // namespace
