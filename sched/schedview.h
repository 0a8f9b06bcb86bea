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
    int64_t colour;      // which colour the SVG gives it (tasks of one name share one)
};

// One slice of the trace, as kept until the picture is drawn: 12 bytes.
struct view_slice {
    uint32_t task; // index in view::tasks
    int32_t start;
    int32_t length;
};

// Everything schedview keeps of one run (one trace).
//
// The picture is scaled to the end time, which is known only when the trace is over, and where a
// slice falls at that scale decides which columns it draws. So the slices are kept as they
// are: the newest keep_slices of them in memory, the others in an unnamed temporary file (the
// spool), which is read back once per picture. Memory holds one record per task, at most
// keep_slices slices, and the bars of the picture being drawn.
struct view {
    std::string name; // the trace's file name
    std::vector<view_task> tasks;
    std::unordered_map<std::string, int64_t> index; // task name -> index in tasks
    std::vector<view_slice> slices;                 // in clock order, after the spooled ones
    size_t keep_slices = 65536;                     // the most slices kept in memory
    FILE *spool = nullptr;                          // the older slices, null until needed
    int64_t spooled = 0;                            // number of slices in the spool
    int64_t clock = 0;                              // end of the latest slice
    // schedsim's own report lines
    bool reported = false; // false: the trace is empty (an empty task list)
    int64_t end = 0;
    int64_t average_waiting = 0;
    int64_t average_turnaround = 0;
};

// A stretch of one task's row of a picture that is drawn (cells from..to-1), with the clock
// times of the slices that it stands for.
struct view_bar {
    int64_t task;
    int64_t from;   // first cell (column or pixel)
    int64_t to;     // one past the last cell
    int64_t start;  // start of its first slice
    int64_t end;    // end of its last slice
    int64_t slices; // number of slices it stands for
};

// view_keep.cpp
// Adds one slice of the trace; slices come in clock order, with start and start + length in
// 0..2147483647. False (errno set) when the spool cannot be written.
bool add_slice(view &v, const std::string &name, int64_t start, int64_t length);
// The cell where clock value t falls, on an axis of cells cells (columns or pixels) from 0 to end.
int64_t cell_at(int64_t t, int64_t end, int64_t cells);
// Which cells of a picture of cells cells over the clock 0..end a slice colours: from..to-1.
void slice_cells(int64_t start, int64_t length, int64_t end, int64_t cells, int64_t *from,
                 int64_t *to);
// The bars of a picture of cells cells over 0..end: in each task's row, every cell that one of
// its slices colours and no other. Bars of a task never share a cell; they touch only when
// apart is set and both are single slices that fill cells of their own (so that each can be
// drawn as it is). Ordered by their first slices. False (errno set) when the spool cannot be read.
bool view_bars(const view &v, int64_t end, int64_t cells, bool apart, std::vector<view_bar> &bars);

// view_draw.cpp
size_t display_width(const std::string &text);
std::string cut_name(const std::string &name, size_t width);
int64_t tick_step(int64_t end, int64_t span, int64_t min_gap);
// Where the timeline of one or more runs goes in width columns: the task names, then columns
// columns for the time axis 0..end. With headed set, each run's rows follow its name, indented.
struct timeline_layout {
    size_t indent;
    size_t label;
    int64_t columns;
    int64_t end;
};
size_t longest_name(const view &v); // in characters, at least 1
timeline_layout plan_timeline(size_t longest, int width, int64_t end, bool headed);
// One row per task of v with its bars. False (errno set) when the spool cannot be read.
bool draw_rows(const view &v, const timeline_layout &at, FILE *out, bool unicode);
void draw_axis(const timeline_layout &at, FILE *out, bool unicode);
// draw_rows and draw_axis for one run, over its own end time.
bool draw_timeline(const view &v, FILE *out, int width, bool unicode);
void print_table(const view &v, FILE *out);
void print_task_rows(const view &v, FILE *out);
void print_comparison(const std::vector<view> &runs, FILE *out);

// view_svg.cpp
const int SVG_BAR_PIXELS = 800; // width of the SVG picture's time axis
// The runs one under the other on one time axis, each headed by its name when there are more
// than one. False (errno set) when a spool cannot be read.
bool write_svg(const std::vector<view> &runs, FILE *out);
