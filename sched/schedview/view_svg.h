// schedview's SVG picture: each run's timeline with its time axis and legend, and under it the
// run's table of figures, as the terminal shows them.
#pragma once

#include "view_keep.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

const int SVG_BAR_PIXELS = 800;  // width of the SVG picture's time axis
const int SVG_MOST_ROWS = 1000;  // task rows of one picture, all runs together
const int SVG_MOST_BARS = 30000; // bars and pieces of bars of one picture

// How a task's bars look: a colour of the palette, and a pattern over it (0: none, 1 stripes,
// 2 dots, 3 a cross-hatch).
struct bar_style {
    int colour;
    int pattern;
};

// The look that a task's name gives it, the same in every picture: eight colours that readers
// with any common colour-vision deficiency tell apart, times four patterns.
bar_style name_style(const std::string &name);

// The runs one under the other, each headed by its name when there are more than one, on one
// time scale (to the longest run's end), each with its own axis, legend and table; several runs
// end with the table that compares them. So that any picture stays a few MB, a picture draws
// at most SVG_MOST_ROWS task rows (the runs share them; a line says how many tasks are left
// out, and the tables list only the tasks drawn), and when its bars at one a pixel would number
// more than SVG_MOST_BARS, it draws them at one per 2, 4, ... pixels. False (errno set) when a
// spool cannot be read.
bool write_svg(const std::vector<view> &runs, FILE *out);
