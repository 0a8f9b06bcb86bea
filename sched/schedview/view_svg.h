// schedview's SVG picture: each run's timeline with its time axis, and under it the run's table
// of figures, as the terminal shows them.
#pragma once

#include "view_keep.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

const int SVG_BAR_PIXELS = 800; // width of the SVG picture's time axis

// The colour that the SVG gives a task, fixed by its name alone (an index into a palette of
// eight colours that colour-blind readers tell apart), so that a task looks the same in every
// picture.
int name_colour(const std::string &name);

// The runs one under the other, each headed by its name when there are more than one, on one
// time scale (to the longest run's end), each with its own axis and table; several runs end with
// the table that compares them. False (errno set) when a spool cannot be read.
bool write_svg(const std::vector<view> &runs, FILE *out);
