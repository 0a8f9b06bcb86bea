// What schedview keeps of a schedsim run: one record per task (and per processor), and every
// stretch of the trace (a slice, an I/O, an idle stretch) until the picture's scale is known;
// then the bars of a picture at that scale.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

// One task of the trace, in order of first appearance.
struct view_task {
    std::string name;
    int64_t arrival = 0;     // from its "arrives" line; 0 when the trace has none
    bool arrived = false;    // its "arrives" line has been read
    int64_t first_start = 0; // clock at its first slice (valid once slices > 0)
    int64_t last_end = 0;    // clock at the end of its last slice
    int64_t ran = 0;         // sum of its slice lengths: the time it ran
    int64_t slices = 0;      // number of its slice lines
    int64_t io = 0;          // sum of its I/O times
    int64_t io_until = 0;    // end of its latest I/O: it cannot run before
    int64_t io_start = -1;   // start of its latest I/O while no slice has followed it, else -1
    int64_t length = -1;     // its length from the task list (--tasks); -1: not known
};

// A processor of a run on several: what its slices add up to, and its line in schedsim's report.
struct view_cpu {
    int64_t clock = 0; // end of its latest slice
    int64_t ran = 0;   // sum of its slice lengths
    int64_t busy = -1; // from "cpu K: busy B, warm W"; -1 until that line is read
    int64_t warm = 0;
};

// What a kept stretch of the trace is.
enum stretch_kind : uint8_t { RUN, IO, IDLE };

// One stretch of the trace, as kept until the picture is drawn: 16 bytes.
struct view_slice {
    uint32_t task; // index in view::tasks (0 for an idle stretch)
    int32_t start;
    int32_t length;
    int16_t cpu;       // the processor of a slice in a run on several; -1: a run on one
    stretch_kind kind; // a slice, an I/O or an idle stretch
};

// Everything schedview keeps of one run (one trace).
//
// The picture is scaled to the end time, which is known only when the trace is over, and where a
// stretch falls at that scale decides which columns it draws. So the stretches are kept as they
// are: the newest keep_slices of them in memory, the others in an unnamed temporary file (the
// spool), which is read back once per picture. Memory holds one record per task, at most
// keep_slices stretches, and the bars of the picture being drawn.
struct view {
    std::string name; // the trace's file name
    std::vector<view_task> tasks;
    std::unordered_map<std::string, int64_t> index; // task name -> index in tasks
    std::vector<view_slice> slices;                 // in clock order, after the spooled ones
    size_t keep_slices = 65536;                     // the most stretches kept in memory
    FILE *spool = nullptr;                          // the older stretches, null until needed
    int64_t spooled = 0;                            // number of stretches in the spool
    int64_t clock = 0;          // end of the latest slice or idle stretch (of any processor)
    bool textbook = false;      // the trace has arrivals, I/O or idle stretches
    int64_t idle = 0;           // number of idle stretches
    bool several = false;       // its slices name their processors (" cpu K"): a run on several
    std::vector<view_cpu> cpus; // a run on several: processor 0, 1, ...
    bool lengths = false;       // the tasks' lengths are known (from the task list)
    // schedsim's own report lines
    bool reported = false; // false: the trace is empty (an empty task list)
    int64_t end = 0;
    int64_t average_waiting = 0;
    int64_t average_turnaround = 0;
};

// The task of that name, added (in order of first appearance) when it is new.
view_task &find_task(view &v, const std::string &name, int64_t *index);

// Adds one slice of task (an index in v.tasks) on processor cpu (-1 in a run on one); slices come
// in order of their start, with start and start + length in 0..2147483647. Each slice line is
// kept as it is. False (errno set) when the spool cannot be written.
bool add_slice(view &v, int64_t task, int cpu, int64_t start, int64_t length);
// Adds the I/O of task that starts at start; the task leaves the processor.
bool add_io(view &v, int64_t task, int64_t start, int64_t length);
// Adds a stretch in which no task was ready.
bool add_idle(view &v, int64_t start, int64_t length);

// Whether the task is known to have finished. A task that ran: in a trace without the task list,
// or of several processors (where a warm task needs less time than its length), it did; with the
// list, when it ran all of its length. A task that never ran: when it had nothing to run (the
// list gives it length 0).
bool finished(const view &v, const view_task &t);

// The cell where clock value t falls, on an axis of cells cells (columns or pixels) from 0 to end.
int64_t cell_at(int64_t t, int64_t end, int64_t cells);
// Which cells of a picture of cells cells over the clock 0..end a stretch colours: from..to-1.
void slice_cells(int64_t start, int64_t length, int64_t end, int64_t cells, int64_t *from,
                 int64_t *to);
// The smallest step of 1, 2 or 5 times a power of ten that puts ticks of an axis [0, end)
// drawn over span cells at least min_gap apart.
int64_t tick_step(int64_t end, int64_t span, int64_t min_gap);

// A stretch of one row of a picture that is drawn (cells from..to-1), with the clock times of
// the stretches of the trace that it stands for. The rows: each task's, each processor's (the
// slices that ran there, a row of bars for each task), and the idle processor's.
struct view_bar {
    int64_t task;      // the task (for an idle bar: 0)
    int cpu;           // -1: the bar is in the task's own row; else in processor cpu's row
    stretch_kind kind; // running, in I/O, or the processor idle
    int64_t from;      // first cell (column or pixel)
    int64_t to;        // one past the last cell
    int64_t start;     // start of its first stretch
    int64_t end;       // end of its last stretch
    int64_t slices;    // number of stretches it stands for
};

// Cells from..to-1 of a running bar, in each of which the task ran for only a part of the
// cell's time.
struct view_cells {
    size_t bar; // index in the bars
    int64_t from;
    int64_t to;
};

// The bars of a picture of cells cells over 0..end: in each row and kind, every cell that one of
// its stretches colours (the one that holds the cell's middle, or one too short for a cell of
// its own in the cell of its own middle) and no other. Bars of one row and kind never share a
// cell; they touch only when apart is set and both are single stretches at least a cell wide
// (so that each can be drawn as it is). Without apart, a task's slices back to back are one
// stretch, so that a stretch printed as several slices draws as one. Ordered by their first
// stretches (without apart, only within a row). Only the rows of the tasks before task_rows get
// bars (the processors' rows get all). partial: the cells of running bars in which the task ran
// for only a part of the cell's time, as runs of cells, in order of bar and cell. False (errno
// set) when the spool cannot be read.
bool view_bars(const view &v, int64_t end, int64_t cells, bool apart, int64_t task_rows,
               std::vector<view_bar> &bars, std::vector<view_cells> &partial);
