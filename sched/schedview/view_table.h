// schedview's figures of a run, as lines of text that the terminal and the SVG picture both show:
// each task's response, turnaround and waiting times, their averages, and the table that
// compares runs. Every figure is measured from the task's arrival (0 in the classic mode).
#pragma once

#include "view_keep.h"

#include <string>
#include <vector>

// Width of a UTF-8 text in characters: every byte except the continuation bytes.
size_t display_width(const std::string &text);
// The name itself when it fits in width characters, else its start and a '~'.
std::string cut_name(const std::string &name, size_t width);
// The text padded with blanks to width characters.
std::string padded(const std::string &text, size_t width);

// The label of the row that shows when the processor was idle.
extern const char *const IDLE_LABEL;
// The label of the row that shows what ran on a processor: "cpu K".
std::string cpu_label(size_t cpu);
// The longest row label of a run's picture, in characters, at least 1.
size_t longest_name(const view &v);

// What the picture says after the row of a task that did not finish: "<length> left", or
// "never ran"; empty for a task that finished.
std::string unfinished_mark(const view &v, const view_task &t);

// The table of one run: a heading, a row per task, their averages (over the finished tasks), a
// line that says which tasks the averages leave out when some did not finish, and in a run on
// several processors, after an empty line, the processors' table.
std::vector<std::string> task_table(const view &v);
// Each processor's figures as schedsim reported them: the units it ran a task (busy) and, of
// those, the units it ran one that was warm in its cache; a heading, then a row per processor.
// A trace without them (a real run's) gives the units of its slices and no warm ones ("-").
std::vector<std::string> processor_table(const view &v);
// The end time and the two averages that schedsim itself reported.
std::string report_line(const view &v);
// The table that compares runs: two heading lines, then one row per run with its end time, the
// averages of its own table and schedsim's two averages ("-" for what an empty trace lacks).
std::vector<std::string> comparison_table(const std::vector<view> &runs);
