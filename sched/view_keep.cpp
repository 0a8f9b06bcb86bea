// Keeps a schedsim trace for schedview: the figures of every task and the bars of the timeline.
//
// The timeline is scaled to the end time, which is known only when the trace is over, and a
// trace may have millions of slices. So the slices are kept as bars, and the bars are thinned
// out as they come:
// - at first every slice is kept as it is (grain 1);
// - when there are more than keep_bars bars, the grain is doubled: each bar's start is rounded
//   down and its end up to a multiple of the grain, and bars of one task that then touch or
//   overlap become one. This repeats until at most half of keep_bars is used;
// - the grain never grows past a quarter of a column (clock / (4 * resolution), and the end is
//   at least the clock), so every edge still lands within a quarter column of its place. When
//   the grain cannot grow yet, the picture needs those bars: the next try waits until their
//   number has doubled (bar_limit);
// - at the end of the trace the bars are thinned once more, now against the end time.
// Slices come in clock order, so the bars stay in clock order and a new slice can only merge
// with its task's newest bar. Memory: one record per task plus the bars, which are never more
// than the slices and at most about keep_bars or what the picture needs at its resolution (a
// few bars per column and task).
#include "schedview.h"

#include <algorithm>

static int64_t round_down(int64_t t, int64_t grain) {
    return t / grain * grain;
}

static int64_t round_up(int64_t t, int64_t grain) {
    return (t + grain - 1) / grain * grain;
}

// Appends the bar [start, end) of task i at bars[*kept], or merges it into the task's newest
// bar once slices are rounded (exact slices stay one bar each).
static void keep_bar(view &v, int64_t i, int64_t start, int64_t end, size_t *kept) {
    view_task &t = v.tasks[static_cast<size_t>(i)];
    if (v.grain > 1 && t.last_bar >= 0) {
        view_bar &last = v.bars[static_cast<size_t>(t.last_bar)];
        if (last.end >= start) {
            if (end > last.end)
                last.end = end;
            return;
        }
    }
    if (*kept == v.bars.size())
        v.bars.push_back({i, start, end});
    else
        v.bars[*kept] = {i, start, end};
    t.last_bar = static_cast<int64_t>(*kept);
    ++*kept;
}

// Rounds every bar to a coarser grain and merges what then meets, in place.
static void regrain(view &v, int64_t grain) {
    v.grain = grain;
    for (view_task &t : v.tasks)
        t.last_bar = -1;
    size_t kept = 0;
    for (size_t i = 0; i < v.bars.size(); ++i) {
        view_bar b = v.bars[i];
        keep_bar(v, b.task, round_down(b.start, grain), round_up(b.end, grain), &kept);
    }
    v.bars.resize(kept);
}

// Rounds the bars to coarser grains while more than half of keep_bars are used and the grain
// can still grow.
static void thin(view &v) {
    while (v.bars.size() > v.keep_bars / 2 && v.grain * 2 * 4 * v.resolution <= v.clock)
        regrain(v, v.grain * 2);
}

// Thins the bars as far as the end of the trace allows, so that a long trace is drawn (and
// written as SVG) from few bars.
void finish_bars(view &v) {
    thin(v);
}

// Adds one slice of the trace. Slices must come in clock order, none before v.clock.
void add_slice(view &v, const std::string &name, int64_t start, int64_t length) {
    auto found = v.index.find(name);
    int64_t i;
    if (found == v.index.end()) {
        i = static_cast<int64_t>(v.tasks.size());
        v.index.emplace(name, i);
        v.tasks.push_back({name, start, 0, 0, 0, -1});
    } else {
        i = found->second;
    }
    view_task &t = v.tasks[static_cast<size_t>(i)];
    t.last_end = start + length;
    t.ran += length;
    ++t.slices;
    v.clock = start + length;
    size_t kept = v.bars.size();
    keep_bar(v, i, round_down(start, v.grain), round_up(start + length, v.grain), &kept);
    if (v.bars.size() > v.bar_limit) {
        thin(v);
        v.bar_limit = std::max(v.keep_bars, 2 * v.bars.size());
    }
}
