// lockpool: locks a 100 MiB pool into physical memory and writes it over and over.
//
// Allocates the pool and, when N is nonzero, locks a page of the program's code and then the
// whole pool into memory with mlock, so that neither can be paged out. It then writes every byte
// of the pool, pass after pass, without end, printing "loop N" after each pass; stop it with ^C.
//
// Usage: lockpool N      (N nonzero: lock the memory; 0: do not)
//        lockpool -h|--help
// Try:   lockpool 0 2>/dev/null & sleep 1; grep VmLck /proc/$!/status; kill $!
//        (0 kB locked), then the same with lockpool 1 where 100 MiB may be locked (as root,
//        or under a ulimit -l above 102404): a little over 102400 kB. Under a smaller limit
//        (ulimit -l 1024; lockpool 1) fails at "pool mlock". Root is not bound by the limit:
//        as root, (ulimit -l 1024; setpriv --bounding-set -ipc_lock lockpool 1) drops the
//        capability that frees it from the limit, and fails the same way.
#include "common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

static const size_t POOL_SIZE = 104857600; // 100 MiB
static const size_t PERIOD = 256;          // the pattern repeats after 256 bytes
static_assert(POOL_SIZE % PERIOD == 0, "a pass is made of whole periods");

static const char usage[] =
    "Usage: lockpool N\n"
    "Allocates a pool of 100 MiB and, when N is not 0, locks a page of its code and the pool\n"
    "into memory with mlock; then writes the whole pool pass after pass, without end, and\n"
    "prints \"loop\" and the pass's number on standard error after each. Stop it with Ctrl-C.\n";

// Stores the 256 bytes of period at p (aligned to 16 bytes). Where the processor has them (every
// x86-64 does), it uses 16-byte stores that bypass the cache: an ordinary store first reads the
// line that it changes into the cache, and for a pool far bigger than any cache that reading only
// doubles the traffic to memory.
static inline void store_period(unsigned char *p, const unsigned char *period) {
#ifdef __SSE2__
    for (size_t k = 0; k < PERIOD; k += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(period + k));
        _mm_stream_si128(reinterpret_cast<__m128i *>(p + k), bytes);
    }
#else
    memcpy(p, period, PERIOD);
#endif
}

// One pass: each byte in turn gets the low 8 bits of a running count, so byte i gets the count
// plus i, mod 256. Those 8 bits come round again every 256 bytes, so the pass builds one period
// of 256 bytes and stores it over the pool, piece after piece; the loop does nothing but store.
// Returns the count after the pass (the same, since a pass is a whole number of periods). Kept
// out of main, so that the page that main locks below holds the code that runs the passes.
[[gnu::noinline]] static unsigned char write_pool(unsigned char *pool, unsigned char value) {
    unsigned char period[PERIOD];
    for (size_t i = 0; i < PERIOD; i++)
        period[i] = static_cast<unsigned char>(value + i);
    for (size_t at = 0; at < POOL_SIZE; at += PERIOD)
        store_period(pool + at, period);
#ifdef __SSE2__
    _mm_sfence(); // the stores that bypass the cache are complete before anything that follows
#endif
    return static_cast<unsigned char>(value + POOL_SIZE);
}

int main(int argc, char **argv) {
    check_stdout_at_exit("lockpool");
    answer_help(argc, argv, usage);
    if (argc < 2) {
        fprintf(stderr, "Usage: %s N\n", argv[0]); // the program's fixed text, byte for byte
        exit(1);
    }
    // The stores that bypass the cache need an address aligned to 16 bytes; the pool starts on a
    // cache line of 64. (aligned_alloc is malloc with an alignment.)
    unsigned char *pool = static_cast<unsigned char *>(aligned_alloc(64, POOL_SIZE));
    if (pool == nullptr) {
        fprintf(stderr, "pool malloc: %s\n", strerror(errno)); // the program's fixed text
        exit(1);
    }
    bool lock = strtol(argv[1], nullptr, 10) != 0;
    unsigned char value = 0;
    long pass = 0;
    if (lock) {
        // C++ forbids taking the address of main, so lock the page of the code that runs the
        // passes (mlock rounds the address down to its page).
        if (mlock(reinterpret_cast<void *>(&write_pool), 4096) != 0) {
            fprintf(stderr, "main mlock: %s\n", strerror(errno)); // the program's fixed text
            exit(1);
        }
        if (mlock(pool, POOL_SIZE) != 0) {
            fprintf(stderr, "pool mlock: %s\n", strerror(errno)); // the program's fixed text
            exit(1);
        }
    }
    for (;;) {
        value = write_pool(pool, value);
        fprintf(stderr, "loop %5ld\n", pass);
        pass++;
    }
}
