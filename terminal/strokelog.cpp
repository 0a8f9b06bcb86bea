// strokelog: record keystrokes with the time at which each one arrived.
//
// The terminal goes into raw mode without echo ("stty raw -echo"); every byte typed becomes one
// 12-byte record (time of day and key, see stroke_record.h) written to standard output, and is
// echoed on standard error so that the typist sees it. Ctrl-D ends the recording (status 0);
// two seconds without a key print the time of the last key since the start and end it
// (status 2); end of input ends it with status 3, a failed wait with status 1. The terminal is
// left in raw mode: type "stty sane" and Return afterwards (nothing is echoed while you type).
// A record that cannot be written does not stop the recording; the first such failure is told
// at the end ("strokelog: stdout: ..."), and the status still tells how the recording ended.
//
// Usage: strokelog [-h|--help] > keys.rec      then replay with: strokeback < keys.rec
// Try:   strokelog > keys.rec, type slowly, then in a burst, then Ctrl-D; stty sane and Return;
//        then strokeback < keys.rec and watch the same rhythm come back.
#include "common.h"
#include "stroke_record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

static const int noecho = 1; // raw mode without echo, and our own echo on standard error

static const char usage[] =
    "Usage: strokelog [-h|--help] > keys.rec\n"
    "Puts the terminal into raw mode and writes one 12-byte record (time of day, key) per key\n"
    "typed to standard output, echoing the key on standard error. Ctrl-D ends the recording;\n"
    "so do two seconds without a key. Replay it with: strokeback < keys.rec\n";

static double seconds(const timeval &t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 0.000001;
}

// Ends the recording with status. When a record could not be written (lost is its error
// number), that is said once here, on a line of its own in raw mode, so that a lost recording
// never passes for a good one.
static int ended(int status, int lost) {
    if (lost != 0)
        fprintf(stderr, "\n\rstrokelog: stdout: %s\n\r", strerror(lost));
    return status;
}

int main(int argc, char **argv) {
    check_stdout_at_exit("strokelog");
    answer_help(argc, argv, usage);
    if (noecho)
        (void)!system("stty raw -echo");
    fd_set watched;
    FD_ZERO(&watched);
    FD_SET(0, &watched);
    timeval start;
    gettimeofday(&start, nullptr);
    timeval last = start; // time of the last key; the start until a key has come
    stroke_record rec = {};
    unsigned char bytes[STROKE_RECORD_SIZE];
    int lost = 0; // error number of the first record that could not be written

    for (;;) {
        fd_set ready = watched;
        timeval timeout = {2, 0};
        int n = select(1, &ready, nullptr, nullptr, &timeout);
        // "\n\r" at both ends is the line's fixed text: raw mode does not turn a newline into a
        // new line at the first column.
        if (n == 0)
            fprintf(stderr, "\n\rtime: %10.6f\n\r", seconds(last) - seconds(start));
        if (n < 0)
            return ended(1, lost);
        if (!FD_ISSET(0, &ready))
            return ended(2, lost);
        if (read(0, &rec.key, 1) <= 0)
            return ended(3, lost);
        gettimeofday(&last, nullptr);
        rec.sec = static_cast<int32_t>(last.tv_sec); // wraps in 2038; readers allow for that
        rec.usec = static_cast<int32_t>(last.tv_usec);
        stroke_encode(&rec, bytes);
        if (!write_all(1, bytes, sizeof bytes) && lost == 0)
            lost = errno;
        if (noecho)
            (void)!write(2, &rec.key, 1);
        if (rec.key == 4)
            return ended(0, lost);
    }
}
