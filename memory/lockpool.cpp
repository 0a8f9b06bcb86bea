// lockpool: locks a 100 MiB pool into physical memory and writes it over and over.
//
// Allocates the pool and, when N is nonzero, locks a page of the program's code and then the
// whole pool into memory with mlock, so that neither can be paged out. It then writes every byte
// of the pool, pass after pass, without end, printing "loop N" after each pass; stop it with ^C.
//
// Usage: lockpool N      (N nonzero: lock the memory; 0: do not)
// Try:   grep VmLck /proc/$(pgrep -n lockpool)/status   while lockpool 1 runs, then with 0.
//        As a normal user, (ulimit -l 1024; lockpool 1) fails: the limit is below 100 MiB.
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>

static const size_t POOL_SIZE = 104857600; // 100 MiB, a multiple of 256

// One pass: each byte in turn gets the low 8 bits of a running count, so byte i gets i mod 256.
// Only those 8 bits are kept: an unsigned char wraps around (where an int would overflow after
// 20 passes), and the compiler can then write 16 or 32 bytes per instruction.
static unsigned char write_pool(unsigned char *pool, unsigned char value) {
    for (size_t i = 0; i < POOL_SIZE; i++)
        pool[i] = value++;
    return value;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "Usage: %s N\n", argv[0]);
        return 1;
    }
    unsigned char *pool = static_cast<unsigned char *>(malloc(POOL_SIZE));
    if (pool == nullptr) {
        perror("pool malloc");
        return 1;
    }
    bool lock = strtol(argv[1], nullptr, 10) != 0;
    unsigned char value = 0;
    long pass = 0;
    if (lock) {
        // C++ forbids taking the address of main, so lock the page of the code that runs the
        // passes (mlock rounds the address down to its page).
        if (mlock(reinterpret_cast<void *>(&write_pool), 4096) != 0) {
            perror("main mlock");
            return 1;
        }
        if (mlock(pool, POOL_SIZE) != 0) {
            perror("pool mlock");
            return 1;
        }
    }
    for (;;) {
        value = write_pool(pool, value);
        fprintf(stderr, "loop %5ld\n", pass);
        pass++;
    }
}
