// The records that schedview builds from a schedsim trace, and the operations on them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

// One task of the trace, in order of first appearance.
struct view_task {
    std::string name;
    int64_t first_start; // clock at its first slice: its response time
    int64_t last_end;    // clock at the end of its last slice: its turnaround time
    int64_t ran;         // sum of its slice lengths
    int64_t slices;      // number of its slices
    int64_t last_bar;    // index in view::bars of its latest bar, -1 when it has none
};

// A stretch of the clock in which one task ran: one slice, or several once merged.
struct view_bar {
    int64_t task;
    int64_t start;
    int64_t end;
};

// Everything schedview keeps: one record per task and the bars it needs for drawing.
struct view {
    std::vector<view_task> tasks;
    std::unordered_map<std::string, int64_t> index; // task name -> index in tasks
    std::vector<view_bar> bars;                     // in clock order
    int64_t merge_gap = 0;    // bars of one task closer than this many clock units are merged
    size_t keep_bars = 65536; // thin the bars out when there are more than this
    size_t bar_limit = 65536; // the number of bars at which to try next
    int64_t resolution = 80;  // the most columns or pixels that the time axis will have
    int64_t clock = 0;        // end of the latest slice
    // schedsim's own report lines
    int64_t end = 0;
    int64_t average_waiting = 0;
    int64_t average_turnaround = 0;
};

// view_keep.cpp
void add_slice(view &v, const std::string &name, int64_t start, int64_t length);
void finish_bars(view &v);

// view_draw.cpp
size_t display_width(const std::string &text);
std::string cut_name(const std::string &name, size_t width);
int64_t tick_step(int64_t end, int64_t span, int64_t min_gap);
void draw_timeline(const view &v, FILE *out, int width, bool unicode);
void print_table(const view &v, FILE *out);

// view_svg.cpp
const int SVG_BAR_PIXELS = 800; // width of the SVG picture's time axis
void write_svg(const view &v, FILE *out);
