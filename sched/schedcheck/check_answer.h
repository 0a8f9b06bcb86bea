// schedcheck: reading the student's answer.
#pragma once

#include "check_run.h"

#include <string>
#include <vector>

enum figure { RESPONSE, TURNAROUND, WAITING };
const int FIGURES = 3;

// One "NAME RESPONSE TURNAROUND WAITING" line.
struct check_figures {
    int task; // index in the task list; -1: a name the list does not have
    std::string name;
    int line;
    long value[FIGURES]; // -1: written as "-" (the task never runs, or never finishes)
};

struct check_answer {
    std::string file;                // its name in messages
    std::vector<check_slice> slices; // the timeline, in the order written
    std::vector<check_event> events; // its other lines: end, arrivals, I/O, idle stretches
    std::vector<check_figures> figures;
    long average[FIGURES];     // the averages written
    int average_line[FIGURES]; // 0: not written
};

// Reads the answer from file ("-": standard input). The forms, one a line:
//     START NAME LENGTH                 a slice (schedsim's "START\tNAME: LENGTH" too)
//     NAME RESPONSE TURNAROUND WAITING  a task's figures ("-" for one that does not exist)
//     average waiting time = N          and "average turn around time = N",
//                                       "average response time = N"
//     END end:                          the end of the run
//     TIME NAME: arrives                an arrival
//     TIME NAME: io LENGTH              an I/O
//     TIME idle for LENGTH              an idle stretch ("TIME idle LENGTH" too, when no task
//                                       is named idle)
// so that schedsim's own output is an answer; every one of these lines is checked. Blank lines
// and comments are skipped: a comment is a line whose first word begins with "#" and is not
// the name of a task of the list. Any other line, an answer that holds none of
// these, or a task's figures written twice end schedcheck with the line and status 2.
void read_answer(const char *file, const check_run *run, check_answer *a);
