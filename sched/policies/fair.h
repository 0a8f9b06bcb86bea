// What the two fair policies, cfs and eevdf, share: a task's weight from its nice value (the
// priority field), virtual runtime kept in millionths of a unit, and how --explain prints it.
#pragma once

#include "engine.h"

#include "common.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

// Sums of weights times virtual runtimes do not fit 64 bits in a long run.
__extension__ typedef __int128 wide;

// The kernel's weight of each nice value from -20 to 19: each step is about 1.25 times the next,
// so that one nice value more costs a task about a tenth of the processor against another.
inline int64_t nice_weight(int nice) {
    static const int64_t weight[40] = {
        88761, 71755, 56483, 46273, 36291, 29154, 23254, 18705, 14949, 11916,
        9548,  7620,  6100,  4904,  3906,  3121,  2501,  1991,  1586,  1277,
        1024,  820,   655,   526,   423,   335,   272,   215,   172,   137,
        110,   87,    70,    56,    45,    36,    29,    23,    18,    15,
    };
    return weight[nice + 20];
}

// One unit of running at nice 0 adds one unit of virtual runtime, that is a million millionths.
const int64_t MILLIONTHS = 1000000;

// The virtual runtime that d units of running add to a task of weight w, in millionths:
// floor(d * 1024 * 1000000 / w).
inline wide virtual_time(int64_t d, int64_t w) {
    return static_cast<wide>(d) * 1024 * MILLIONTHS / w;
}

// x as a virtual runtime of the task named name, which ends the run if it does not fit 64 bits.
inline int64_t fits(wide x, const char *name) {
    if (x > INT64_MAX || x < INT64_MIN)
        fatal(program_invocation_short_name, 0,
              "the virtual runtime of %s overflows 64 bits (the run is too long)", name);
    return static_cast<int64_t>(x);
}

// floor(a / b) for b > 0, also when a is negative (where C++ rounds toward zero).
inline wide floor_div(wide a, wide b) {
    wide q = a / b;
    return a % b != 0 && a < 0 ? q - 1 : q;
}

// v millionths as units with six decimals, "16.000000" or "-0.500000", into text.
struct units_text {
    char text[32];
};
inline units_text units(int64_t v) {
    units_text u;
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    snprintf(u.text, sizeof u.text, "%s%" PRIu64 ".%06" PRIu64, v < 0 ? "-" : "",
             magnitude / MILLIONTHS, magnitude % MILLIONTHS);
    return u;
}
