// What thread-spawn and prio-rouse share: the three argument records that their workers
// print, and ready_print, with which every thread reports its own identifier.
#pragma once

// The argument records of process_A, process_B and process_C; only ever read.
extern int arg_a[3];
extern int arg_b[3];
extern int arg_c[3];

// Writes "thread <id> active." with the calling thread's identifier, in full, on standard error.
void ready_print();
