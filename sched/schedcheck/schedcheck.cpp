// schedcheck: grades a student's answer to a scheduling problem.
//
// The problem is a task list and schedsim's options; the answer is what the student worked out
// on paper: the timeline, one slice a line "START NAME LENGTH", and/or each task's figures,
// "NAME RESPONSE TURNAROUND WAITING", with the averages if they like. schedcheck runs the same
// simulation with the code schedsim runs (the lab's engine and policies), with --explain, and
// compares: for the timeline it
// shows the first stretch that differs with schedsim's reason for what runs there, and names
// each kind of error it finds; for the figures, each wrong value with the right one and how it
// is computed. Status 0: all right; 1: something is wrong; 2: a bad task list or answer.
//
// Usage: schedcheck [schedsim's options] TASKS ANSWER   (ANSWER may be -: standard input)
// Try:   schedsim -p sjf -q 0 examples/tasks.txt > sjf-answer.txt; schedcheck -p sjf -q 0
//        examples/tasks.txt sjf-answer.txt   then change a number in sjf-answer.txt and check
//        it again; or check examples/hw-s2001.txt as the README's homework section does.
#include "check_answer.h"
#include "check_grade.h"
#include "check_run.h"
#include "common.h"
#include "options.h"

#include <cstring>

static const options_form schedcheck_form = {
    "schedcheck",
    "usage: schedcheck [schedsim's options] TASKS ANSWER\n"
    "  checks ANSWER, a timeline (START NAME LENGTH a line) and/or figures (NAME\n"
    "  RESPONSE TURNAROUND WAITING a line), against schedsim's run of TASKS.\n"
    "  Status 0: all right; 1: something is wrong; 2: a bad task list or answer.\n"
    "schedsim's options:\n",
    nullptr,
    2,
    2,
    nullptr,
};

int main(int argc, char **argv) {
    lab_options o;
    read_options(argc, argv, &schedcheck_form, &o);
    check_stdout_at_exit("schedcheck");
    if (strcmp(o.files[0], "-") == 0)
        check_failed("the task list must be a file, not standard input");
    check_run run = {};
    make_reference(&o, &run);
    check_answer answer = {};
    read_answer(o.files[1], &run, &answer);
    return grade(&run, &answer);
}
