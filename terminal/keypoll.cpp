// keypoll: look at the keyboard once a second without waiting for a line.
//
// The terminal is switched out of line editing, with echo and the signal keys off and reads
// that return at once. Every second one poll either finds a key, reported by its character or
// its code in hexadecimal, or finds nothing and prints a dot. "q" ends the program and puts the
// terminal's settings back. From a file or a pipe the program reads the bytes as they come and
// ends at the end of its input.
//
// Usage: keypoll
// Try:   keypoll, then type an arrow key (three reports: an escape sequence), Ctrl-C (it arrives
//        as byte 03 and stops nothing) and a burst of keys faster than one a second.
#include "keyboard.h"

#include <cctype>
#include <cstdio>
#include <unistd.h>

int main() {
    int key = 0;
    init_keyboard();
    while (key != 'q') {
        sleep(1);
        gc = 0;
        if (kbhit2() != 0) {
            key = gc != 0 ? gc : static_cast<unsigned char>(getch());
            if (key >= 0 && key <= 127 && isprint(key))
                printf("you hit : %c\n", key);
            else
                printf("you hit : [%02x]\n", static_cast<unsigned>(key));
        } else if (!tty_changed && (feof(stdin) || ferror(stdin))) {
            break; // not a terminal: the input has ended
        } else {
            printf(".");
        }
        fflush(stdout);
    }
    return close_keyboard() == 0 ? 0 : 1;
}
