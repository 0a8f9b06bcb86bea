// The keyboard module: switching the terminal into polling mode and back, and the two polls.
#include "keyboard.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

struct termios tio;
struct termios tio_new;
int gc = 0;
static int tty_changed = 0; // nonzero while the terminal has the polling settings

void init_keyboard() {
    if (!isatty(0))
        return; // a file or a pipe: nothing to switch, the polls read it as it comes
    if (tcgetattr(0, &tio) != 0) {
        perror("tcgetattr");
        return;
    }
    tio_new = tio;
    tio_new.c_lflag &= ~(ICANON | ECHO | ISIG); // bytes one by one, unechoed, ^C as a byte
    tio_new.c_cc[VMIN] = 0;                     // a read returns at once ...
    tio_new.c_cc[VTIME] = 0;                    // ... with or without a byte
    if (tcsetattr(0, TCSANOW, &tio_new) != 0) {
        perror("tcsetattr");
        return;
    }
    tty_changed = 1;
}

int close_keyboard() {
    if (!tty_changed)
        return 0;
    tty_changed = 0;
    return tcsetattr(0, TCSANOW, &tio);
}

int kbhit2() {
    // An empty non-blocking read leaves the stream at end of file, and a stream at end of file
    // may answer every later getchar() without reading again: clear that state first.
    clearerr(stdin);
    int c = getchar();
    gc = c == EOF ? 0 : c;
    return gc;
}

int kbhit() {
    int waiting = 0;
    if (ioctl(0, FIONREAD, &waiting) != 0)
        waiting = 0;
    if (tty_changed) {
        tio_new.c_cc[VMIN] = 1;
        tcsetattr(0, TCSANOW, &tio_new);
    }
    return waiting;
}

int getch() {
    char c = 0;
    if (read(0, &c, 1) != 1)
        c = 0;
    return static_cast<signed char>(c);
}
