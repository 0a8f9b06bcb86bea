// Helpers of the recorder and player tests: making and reading record streams, and replaying a
// stream while timing each key.
#pragma once

#include "stroke_record.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace stroke_test {

// Wall-clock and monotonic time in seconds.
double wall_now();
double mono_now();

std::string make_stream(const std::vector<stroke_record> &records);
// Whole records of a stream (a partial record at the end is left out).
std::vector<stroke_record> read_stream(const std::string &bytes);
double seconds_of(const stroke_record &r);

// The replayed keys, when each one came out (seconds after the input was handed over), and how
// strokeback ended with everything it wrote on standard error.
struct playback {
    demo_test::run_result result;
    std::vector<double> at; // one time per byte of result.err
};
// Plays stream; the first split_at bytes are sent alone and the rest after a pause (0: at once).
playback play(const std::string &stream, size_t split_at = 0);

} // namespace stroke_test
