// schedcheck's reference: the task list, and the lab's own run of it with --explain, taken line by
// line as records into slices, explanation lines and per-task figures.
#pragma once

#include "options.h"
#include "policy.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One task of the list, and what the run did with it.
struct check_task {
    std::string name;
    int arrival;  // 0 unless -a
    int length;   // processor time it needs
    int io_every; // after every io_every units of running it does I/O; 0: never (always without -a)
    int line;     // its line in the task list
    // From the run:
    int64_t ran;   // units of time it ran
    int first;     // start of its first slice; -1 when it never runs
    int end;       // end of its last slice
    int64_t io;    // units spent in I/O
    bool finished; // it ran all its length (with several processors: it ran at all)
};

// One slice: of the run, or of the answer (there with the line it was written on).
struct check_slice {
    int start;
    int length;
    int task;         // index in the task list; -1: a name the list does not have
    std::string name; // as written
    int line;         // the answer's line; 0 for the run's slices
    bool io_after;    // the run's slice ends with the task starting I/O
    int cpu;          // its processor with several (--cpus); -1 with one
};

// A line of a timeline other than a slice: the end, an arrival, an I/O, an idle stretch, a
// processor's figures ("cpu K: busy B, warm W", with several processors: time is K, length B).
enum event_kind { EVENT_END, EVENT_ARRIVES, EVENT_IO, EVENT_IDLE, EVENT_CPU };
struct check_event {
    event_kind kind;
    int time;
    int length;       // of the I/O or idle stretch
    int task;         // arrivals and I/O: index in the task list; -1: a name it does not have
    std::string name; // as written (shown)
    int line;         // the answer's line; 0 for the run's
    int64_t warm;     // a processor's warm units
};

// A name as messages show it: bytes that would not show, and the backslash, as \xNN, so that two
// different names never look alike.
std::string shown(const std::string &name);

// A "# T: ..." line of the explanation, with the number of slices printed before it.
struct check_note {
    int time;
    size_t before_slice; // it comes between slice before_slice - 1 and slice before_slice
    std::string text;    // without "# T: "
};

struct check_run {
    const lab_options *o;
    std::vector<check_task> tasks; // in input order
    std::unordered_map<std::string, int> by_name;
    std::vector<check_slice> slices;       // in the order they ran
    std::vector<check_note> notes;         // the textbook mode's decisions
    std::vector<std::string> order;        // the classic mode's "#" lines: the list order, its ties
    std::vector<check_event> events;       // arrivals, I/O and idle stretches, in the trace's order
    int end;                               // when the last task finished
    long average_wait, average_turnaround; // schedsim's report
    int64_t total_wait, total_turnaround, total_response; // over finished (run) tasks
    int finished_count, ran_count;
};

// The one error exit of schedcheck: "schedcheck: " and the message on standard error, status 2
// (schedcheck's status when it cannot judge an answer).
[[noreturn]] void check_failed(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Reads the task list o->files[0] and runs it under o's policy and settings with --explain,
// filling *run. A task list that breaks the lab's rules ends schedcheck with the line's message
// and status 2.
void make_reference(const lab_options *o, check_run *run);
