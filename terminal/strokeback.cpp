// strokeback: replay a recording of strokelog at the pace at which it was typed.
//
// Reads 12-byte keystroke records (see stroke_record.h) from standard input and writes each key
// to standard error, after waiting as long as the recorded gap between it and the key before.
// The first key comes at once; a record with key 4 (Ctrl-D) after the first ends the playback.
// Times are compared modulo 2^32 seconds, so a recording across the 2038 wrap of the 32-bit
// seconds still plays right; a time earlier than the one before means no wait.
//
// Usage: strokeback [-h|--help] < keys.rec        (or: strokelog | strokeback)
// Try:   strokelog > keys.rec, type a few words and Ctrl-D, then stty sane and Return; now
//        strokeback < keys.rec, twice, and compare the rhythm with your typing.
#include "common.h"
#include "stroke_record.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

static const int debug = 0; // nonzero: one trace line per record before its wait
static const int64_t USEC_PER_SEC = 1000000;

static const char usage[] =
    "Usage: strokeback [-h|--help] < keys.rec\n"
    "Reads the 12-byte records of strokelog from standard input and writes each key to\n"
    "standard error after the gap recorded before it. A Ctrl-D record after the first ends it.\n";

// Reads one whole record, continuing after short reads. Returns the bytes read (12, or fewer at
// the end of the input) or -1 when reading failed.
static ssize_t read_record(unsigned char *buf) {
    ssize_t got = 0;
    while (got < STROKE_RECORD_SIZE) {
        ssize_t n = read(0, buf + got, static_cast<size_t>(STROKE_RECORD_SIZE - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

static int incomplete() {
    fprintf(stderr, "strokeback: incomplete record at the end of the input\n");
    return 1;
}

int main(int argc, char **argv) {
    check_stdout_at_exit("strokeback");
    answer_help(argc, argv, usage);
    unsigned char bytes[STROKE_RECORD_SIZE];
    stroke_record prev, cur;
    ssize_t n = read_record(bytes);
    if (n < 0)
        return 1;
    if (n == 0)
        return 0; // an empty recording: nothing to play
    if (n < STROKE_RECORD_SIZE)
        return incomplete();
    stroke_decode(bytes, &prev);
    (void)!write(2, &prev.key, 1); // the first key comes at once, whatever it is

    for (;;) {
        n = read_record(bytes);
        if (n <= 0)
            return 0;
        if (n < STROKE_RECORD_SIZE)
            return incomplete();
        stroke_decode(bytes, &cur);
        // The seconds difference modulo 2^32, read as signed: right across the 32-bit wrap.
        int32_t d_sec =
            static_cast<int32_t>(static_cast<uint32_t>(cur.sec) - static_cast<uint32_t>(prev.sec));
        int64_t delay = d_sec * USEC_PER_SEC + (int64_t{cur.usec} - prev.usec);
        if (delay < 0)
            delay = 0; // time went backwards: no wait
        // Whole seconds and the rest: a negative microseconds difference borrows one second.
        long long d_s = delay / USEC_PER_SEC;
        int d_u = static_cast<int>(delay % USEC_PER_SEC);
        if (debug)
            fprintf(stderr, "%d %d - %lld %d\n", static_cast<int>(n), cur.key, d_s, d_u);
        if (d_s != 0)
            sleep(static_cast<unsigned>(d_s));
        usleep(static_cast<useconds_t>(d_u));
        (void)!write(2, &cur.key, 1);
        prev = cur;
        if (cur.key == 4)
            return 0;
    }
}
