// The keyboard module of keypoll: non-canonical, non-blocking reads from standard input.
#pragma once

#include <termios.h>

extern struct termios tio;     // the settings of descriptor 0 as found at start
extern struct termios tio_new; // the polling settings
extern int gc;                 // the byte that kbhit2 read in the latest poll, 0 for none

// Switches the terminal out of line editing, echo and signal keys, with reads that return at
// once. Changes nothing when standard input is not a terminal.
void init_keyboard();
// Puts back the settings found by init_keyboard; returns tcsetattr's result (0 when nothing was
// changed).
int close_keyboard();
// Reads one waiting byte into gc and returns it (1 to 255); returns 0 when none was waiting.
int kbhit2();
// Returns how many bytes are waiting without reading them, and makes the next read wait for one.
int kbhit();
// Reads one byte with read(); bytes 128 to 255 come back negative.
int getch();
