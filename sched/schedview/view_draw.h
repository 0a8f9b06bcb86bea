// schedview's timeline in the terminal: a row per task with a bar where the task ran, scaled to
// the terminal's width, and a time axis under the rows.
#pragma once

#include "view_keep.h"

#include <cstdio>
#include <string>
#include <vector>

// Where the timeline of one or more runs goes in width columns: the task names (label
// characters, after indent blanks), then columns columns for the time axis 0..end, then room for
// the marks of unfinished tasks (mark characters, 0 when no task needs one). With headed set,
// each run's rows follow its name, indented.
struct timeline_layout {
    size_t indent;
    size_t label;
    int64_t columns;
    int64_t end;
    size_t mark;
};
// The longest mark that a task of v gets after its row (0 when every task finished).
size_t longest_mark(const view &v);
timeline_layout plan_timeline(size_t longest, size_t mark, int width, int64_t end, bool headed);
// The character that draws each task's running in a run on several processors, where the
// processors' rows tell the tasks apart by it: the first character of each name when those are
// all different, else the last when those are; else, task by task, the last character of its
// name that no task before it has, or a digit or letter that none has ('*' when none is left).
// Never a blank or one of the characters that mark other things.
std::vector<char> task_keys(const view &v);
// In a run on several processors, a row per processor first, with the character of the task
// that ran there (task_keys); then one row per task of v with its bars (and, in a textbook run,
// its waiting, its I/O and its arrival), then the idle row when the processor was idle. A
// column in which a task ran for only a part of the column's time shows '='. False (errno set) when
// the spool cannot be read.
bool draw_rows(const view &v, const timeline_layout &at, FILE *out, bool unicode);
// The time axis under the rows: a tick every step with its clock value, and the end at the right.
void draw_axis(const timeline_layout &at, FILE *out, bool unicode);
// What each character of the rows of these runs stands for.
void draw_legend(const timeline_layout &at, const std::vector<const view *> &runs, FILE *out,
                 bool unicode);
// draw_rows, draw_axis and draw_legend for one run, over its own end time.
bool draw_timeline(const view &v, FILE *out, int width, bool unicode);
// Writes lines of text, each with its newline.
void put_lines(const std::vector<std::string> &lines, FILE *out);
