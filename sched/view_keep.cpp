// Keeps a schedsim trace for schedview: the figures of every task and the bars of the timeline.
//
// The timeline is scaled to the end time, which is known only when the trace is over, and a
// trace may have millions of slices. So the slices are kept as bars, thinned out as they come:
// - at first every slice is a bar of its own;
// - when there are more than keep_bars bars, bars of one task with a gap of less than merge_gap
//   clock units between them become one bar that covers the gap. merge_gap doubles until at most
//   half of keep_bars are used, but it never passes clock / resolution: such a gap is less than
//   one column (or pixel) of the picture, whose end time is at least the clock;
// - when merge_gap cannot grow yet, the picture needs those bars, and the next try waits until
//   their number has doubled (bar_limit);
// - at the end of the trace the bars are thinned once more.
// A bar's edges are always those of real slices. Slices come in clock order, so the bars stay in
// order of their starts and a new slice can only merge with its task's newest bar. Memory: one
// record per task plus the bars, which are never more than the slices and at most about
// keep_bars or what the picture needs, one or two bars per column and task.
#include "schedview.h"

#include <algorithm>

// Appends the bar [start, end) of task i at bars[*kept], or merges it into the task's newest
// bar when the gap between them is less than merge_gap.
static void keep_bar(view &v, int64_t i, int64_t start, int64_t end, size_t *kept) {
    view_task &t = v.tasks[static_cast<size_t>(i)];
    if (t.last_bar >= 0) {
        view_bar &last = v.bars[static_cast<size_t>(t.last_bar)];
        if (start - last.end < v.merge_gap) {
            last.end = std::max(last.end, end);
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

// Merges the bars again, in place, after merge_gap has grown.
static void remerge(view &v) {
    for (view_task &t : v.tasks)
        t.last_bar = -1;
    size_t kept = 0;
    for (size_t i = 0; i < v.bars.size(); ++i) {
        view_bar b = v.bars[i];
        keep_bar(v, b.task, b.start, b.end, &kept);
    }
    v.bars.resize(kept);
}

// Doubles merge_gap while more than half of keep_bars are used and it may still grow.
static void thin(view &v) {
    for (;;) {
        int64_t gap = std::max<int64_t>(1, 2 * v.merge_gap);
        if (v.bars.size() <= v.keep_bars / 2 || gap * v.resolution > v.clock)
            return;
        v.merge_gap = gap;
        remerge(v);
    }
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
    keep_bar(v, i, start, start + length, &kept);
    if (v.bars.size() > v.bar_limit) {
        thin(v);
        v.bar_limit = std::max(v.keep_bars, 2 * v.bars.size());
    }
}
