// The scheduling lab's trace: the lines that schedsim and schedreal write and that schedview and
// schedcheck read, one record per line. The forms:
//     "T\tNAME: LENGTH"            a slice: NAME ran from T for LENGTH (" cpu K" after it when
//                                  the run has several processors)
//     "T\tNAME: arrives"           "T\tNAME: io LENGTH"       "T\tidle for LENGTH"
//     "T\tend:"                    the end of the run
//     ""                           the blank line before the averages
//     "average waiting time = N"   "average turn around time = N"
//     "# T: TEXT"                  --explain: the reason for a decision at T
//     "# TEXT"                     any other comment
//     "cpu K: busy B, warm W"      with several processors, after the averages: the units that
//                                  processor K ran a task, and of those the units it ran a warm one
#pragma once

#include <cstddef>
#include <cstdint>

enum trace_kind {
    TRACE_SLICE,
    TRACE_ARRIVES,
    TRACE_IO,
    TRACE_IDLE,
    TRACE_END,
    TRACE_BLANK,
    TRACE_AVERAGE_WAIT,
    TRACE_AVERAGE_TURNAROUND,
    TRACE_NOTE,    // "# T: TEXT"
    TRACE_COMMENT, // "# TEXT"
    TRACE_CPU,     // "cpu K: busy B, warm W": a processor's figures after the averages
};

// One line. Text members are not terminated: a pointer and a length.
struct trace_line {
    trace_kind kind;
    int64_t time;
    const char *name; // the task (slice, arrives, io)
    size_t name_length;
    int64_t value;    // the length (slice, io, idle) or the average
    int cpu;          // the processor of a slice or of a processor's figures; -1 when the run
                      // has one
    int64_t warm;     // a processor's figures: the units it ran a warm task (value: busy)
    const char *text; // the note or comment, without "# T: " or "# "
    size_t text_length;
};

// A program that takes the lines as records rather than text (schedcheck): each line is handed to
// line(context, l) as it is written; the record's texts live only as long as the call.
struct trace_watcher {
    void (*line)(void *context, const trace_line *l);
    void *context;
};

// Writing: lines go into a buffer of the writer's own and out to a descriptor in large blocks
// (when the descriptor is a terminal, line by line, for a person watching); or, with a watcher,
// to the watcher one record at a time.
struct trace_out {
    int fd;
    char *data;
    size_t used, room;
    bool eager;  // flush after every line
    bool failed; // a write failed (errno kept in error)
    int error;
    const trace_watcher *watch;
};

// A writer to fd; nothing is written until the buffer fills or trace_flush.
void trace_open(trace_out *w, int fd);
// A writer that hands every line to watch.
void trace_open_watched(trace_out *w, const trace_watcher *watch);
void trace_write(trace_out *w, const trace_line *l);
// Writes what is buffered; false when a write has failed (now or before).
bool trace_flush(trace_out *w);
void trace_close(trace_out *w);

// "TIME\tNAME: LENGTH\n" without a record: the classic run's one line a slice, its hottest path.
void trace_slice(trace_out *w, int64_t time, const char *name, int64_t length);
// Appends n bytes of text as they are.
void trace_text(trace_out *w, const char *text, size_t n);
// Appends formatted text (of any length) as it is.
void trace_printf(trace_out *w, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Appends the formatted text of a note: "# T: " and the text (of any length) and a newline.
void trace_note(trace_out *w, int64_t time, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Reading: the record of one line (without its newline); false when the line has none of the
// forms above, with *why saying what was wanted. Times and numbers are decimal, "-" allowed,
// and must fit 64 bits. A name holds no blank and no ':' followed by a blank.
bool trace_read(const char *line, size_t n, trace_line *l, const char **why);

// Appends the decimal digits of v to text (room for 21 bytes); returns the number written.
size_t trace_digits(char *text, int64_t v);
