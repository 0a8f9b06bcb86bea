// The records of schedreal: the task list as read, what each task's process records while it
// runs, and the trace made from those records.
#pragma once

#include "trace.h"

#include <cstdint>
#include <string>
#include <vector>

const long MIN_UNIT_US = 100; // the smallest unit that --unit takes

// Time longer than this between two looks of a task's busy loop means that the loop did not run
// meanwhile: the task's stretch of running ends there. A tenth of a unit, at least 50
// microseconds: well above one turn of the loop (a microsecond or two) and above the interrupts
// that a machine takes every millisecond (up to some 25 microseconds in a virtual machine).
inline int64_t gap_ns(int64_t unit_ns) {
    return unit_ns / 10 > 50000 ? unit_ns / 10 : 50000;
}

// One task of the list.
struct real_task {
    std::string name;
    int arrival;     // in units, 0 or more
    int length;      // units of processor time it burns, 0 or more
    int priority;    // the nice value, or (fifo, rr) smaller runs first
    int io_every;    // after every io_every units of running it sleeps io_time units; 0: never
    int io_time;     // units of each sleep
    int rt_priority; // fifo, rr: the kernel's real-time priority that the priority maps to
};

// One stretch in which a task ran, on one processor, in nanoseconds from the start of the run.
// Written by the task's own process into memory that it shares with schedreal.
struct stretch {
    int64_t start_ns;
    int64_t end_ns;
    int64_t io_after; // 1: the task left for I/O at the end of it
    int64_t cpu;      // the processor it ran on
};

// What a task's process has recorded, in the shared memory; its stretches follow all the
// records, capacity of them from stretch number first.
struct task_record {
    int64_t first;    // where its stretches begin in the shared array
    int64_t capacity; // how many fit there
    int64_t recorded; // how many were written
    int64_t lost;     // stretches that came after the space was full: counted, not kept
    int64_t lost_ns;  // their total length
    int64_t end_ns;   // end of its last stretch, kept or not
    int64_t io_count; // how many times it left for I/O
};

// One task's record and stretches, copied out of the shared memory once its process has ended.
struct measured_task {
    task_record record;
    std::vector<stretch> stretches; // in time order
};

// schedreal_list.cpp

// Reads the task list from file (null or "-": standard input) with the lab's reader: every line
// that begins with 'n' is a task, "n ARRIVAL NAME LENGTH PRIORITY [FREQ TIME]", each with a name
// of its own; other lines are skipped. With nice set the priority must be a nice value, -20 to
// 19. At most max_tasks tasks. A list that breaks a rule ends the run with
// "schedreal: line N: what" (a file that cannot be read, "schedreal: FILE: reason"), status 1.
void read_real_tasks(const char *file, bool nice, size_t max_tasks, std::vector<real_task> &tasks);

// schedreal_trace.cpp

// One line of the trace, before it is printed.
enum line_kind { LINE_IO, LINE_ARRIVES, LINE_RUN, LINE_IDLE };
struct real_line {
    int64_t time; // in units from the start of the run
    line_kind kind;
    size_t task;   // index in the task list (not for LINE_IDLE)
    int64_t value; // length of a run, of an I/O or of an idle stretch
    int cpu;       // the processor of a run
};

struct trace_figures {
    int64_t end; // when the last task finished
    int64_t average_waiting;
    int64_t average_turnaround;
    bool several;       // the run had several processors
    int64_t migrations; // several: how often a task's slice is on another processor than its last
};

// Turns what the tasks recorded into the lines of the trace in time order, with the end and the
// averages: every time rounded to the nearest unit, two stretches on one processor less than half
// a unit apart made to meet in the middle, stretches that round to nothing left out (but for a
// task's last when it has no other), a task's stretches that touch on one processor after
// rounding joined. On one processor the time that no task had it shows as idle stretches; on
// several (several true) there is no idle line, and the migrations are counted.
std::vector<real_line> make_trace(const std::vector<real_task> &tasks,
                                  const std::vector<measured_task> &measured, int64_t unit_ns,
                                  bool several, trace_figures *figures);

// Writes, on several processors, the "# migrations: N" line; a "# " line for every task whose
// record was too small; then the lines (a run's processor after it on several), the end line and
// the two averages, through the lab's trace writer.
void print_trace(trace_out *out, const std::vector<real_task> &tasks,
                 const std::vector<measured_task> &measured, int64_t unit_ns,
                 const std::vector<real_line> &lines, const trace_figures &figures);
