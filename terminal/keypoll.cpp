// keypoll: look at the keyboard once a second without waiting for a line.
//
// The terminal is switched out of line editing, with echo and the signal keys off and reads
// that return at once. Every second one poll either finds a key, reported by its character or
// its code in hexadecimal, or finds nothing and prints a dot. "q" ends the program and puts the
// terminal's settings back. From a file or a pipe the program reads the bytes as they come and
// ends at the end of its input. When its output cannot be written it stops at once, puts the
// settings back and ends with status 1.
//
// Usage: keypoll [-h|--help]
// Try:   keypoll, then type an arrow key (three reports: an escape sequence), Ctrl-C (it arrives
//        as byte 03 and stops nothing) and a burst of keys faster than one a second.
#include "common.h"
#include "keyboard.h"

#include <cctype>
#include <cstdio>
#include <unistd.h>

static const char usage[] =
    "Usage: keypoll [-h|--help]\n"
    "Polls the keyboard once a second with line editing, echo and signal keys off: reports\n"
    "each key by its character or its code, a dot when none came. q ends it.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("keypoll");
    answer_help(argc, argv, usage);
    int key = 0;
    init_keyboard();
    while (key != 'q') {
        sleep(1);
        gc = 0;
        if (kbhit2() != 0) {
            key = gc != 0 ? gc : static_cast<unsigned char>(getch());
            // The blank before the colon belongs to the report's fixed text.
            if (key >= 0 && key <= 127 && isprint(key))
                printf("you hit : %c\n", key);
            else
                printf("you hit : [%02x]\n", static_cast<unsigned>(key));
        } else if (!isatty(0) && (feof(stdin) || ferror(stdin))) {
            break; // not a terminal: the input has ended
        } else {
            printf(".");
        }
        // The dot must show before any newline; and when the reports go nowhere, stop, put
        // the settings back, and let the check at exit say why.
        if (!flush_stdout())
            break;
    }
    return close_keyboard() == 0 ? 0 : 1;
}
