// strokelog: record keystrokes with the time at which each one arrived.
//
// The terminal goes into raw mode without echo ("stty raw -echo"); every byte typed becomes one
// 12-byte record (time of day and key, see stroke_record.h) written to standard output, and is
// echoed on standard error so that the typist sees it. Ctrl-D ends the recording (status 0);
// two seconds without a key print the time of the last key since the start and end it
// (status 2); end of input ends it with status 3, a failed wait with status 1. The terminal is
// left in raw mode: type "stty sane" and Return afterwards (nothing is echoed while you type).
//
// Usage: strokelog > keys.rec      then replay with: strokeback < keys.rec
// Try:   strokelog > keys.rec, type slowly, then in a burst, then Ctrl-D; stty sane and Return;
//        then strokeback < keys.rec and watch the same rhythm come back.
#include "stroke_record.h"

#include <cstdio>
#include <cstdlib>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

static const int noecho = 1; // raw mode without echo, and our own echo on standard error

static double seconds(const timeval &t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 0.000001;
}

int main() {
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

    for (;;) {
        fd_set ready = watched;
        timeval timeout = {2, 0};
        int n = select(1, &ready, nullptr, nullptr, &timeout);
        if (n == 0)
            fprintf(stderr, "\n\rtime: %10.6f\n\r", seconds(last) - seconds(start));
        if (n < 0)
            return 1;
        if (!FD_ISSET(0, &ready))
            return 2;
        if (read(0, &rec.key, 1) <= 0)
            return 3;
        gettimeofday(&last, nullptr);
        rec.sec = static_cast<int32_t>(last.tv_sec); // wraps in 2038; readers allow for that
        rec.usec = static_cast<int32_t>(last.tv_usec);
        stroke_encode(&rec, bytes);
        (void)!write(1, bytes, sizeof bytes);
        if (noecho)
            (void)!write(2, &rec.key, 1);
        if (rec.key == 4)
            return 0;
    }
}
