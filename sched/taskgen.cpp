// taskgen: a random task list for schedsim, the same on every machine for the same options.
//
// Prints one comment line that records the options, then one task line "n 0 T<i> <length>
// <priority>" per task, T1 to T<count>, with lengths and priorities drawn uniformly from their
// ranges. The numbers come from the seed through a generator defined here in full (splitmix64,
// with rejection sampling for the ranges), so a saved list can be made again anywhere from the
// comment at its top.
//
// Usage: taskgen [-n COUNT] [-s SEED] [-l MIN-MAX] [-r MIN-MAX]
//        (long forms --count, --seed, --lengths, --priorities; defaults 5 tasks, seed 1,
//        lengths 1-200, priorities 1-10)
// Try:   taskgen -n 8 -s 42 > mix.txt; schedsim mix.txt   then   schedsim -p sjf -q 0 mix.txt
//        and compare the average waiting times; a new seed gives a new mix.
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const long MAX_COUNT = 100000000;

// The generator: splitmix64. Each call moves the state on by a fixed odd constant and scrambles
// it into 64 random bits.
static uint64_t state = 0;

static uint64_t next_random() {
    state += 0x9e3779b97f4a7c15;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// A number from lo to hi, every one equally likely. Taking the draw modulo the span would favour
// the small remainders, since 2^64 is not a multiple of the span; so draws below 2^64 mod span are
// thrown away, and what is left holds every remainder equally often.
static long uniform(long lo, long hi) {
    uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    uint64_t too_small = (0 - span) % span; // 2^64 mod span
    uint64_t x;
    do
        x = next_random();
    while (x < too_small);
    return lo + static_cast<long>(x % span);
}

struct range {
    long lo, hi;
};

[[noreturn]] static void usage(bool asked) {
    fprintf(asked ? stdout : stderr,
            "usage: taskgen [-n COUNT] [-s SEED] [-l MIN-MAX] [-r MIN-MAX]\n"
            "  -n, --count COUNT        how many tasks, 1 to %ld (default 5)\n"
            "  -s, --seed SEED          any number from 0 to 18446744073709551615 (default 1)\n"
            "  -l, --lengths MIN-MAX    task lengths, from 0 up to 2147483647 (default 1-200)\n"
            "  -r, --priorities MIN-MAX priorities, any ints (default 1-10)\n"
            "  A range may be one number: -l 80 gives every task the length 80.\n",
            MAX_COUNT);
    exit(asked ? 0 : 1);
}

[[noreturn]] static void bad_usage(const char *option, const char *value, const char *what) {
    fprintf(stderr, "taskgen: %s %s: %s\n", option, value, what);
    usage(false);
}

// A decimal number with an optional minus sign, from [*p, ...) within lo..hi; moves *p past it.
static bool read_number(const char **p, long lo, long hi, long *value) {
    const char *s = *p;
    bool minus = *s == '-';
    if (minus)
        ++s;
    if (*s < '0' || *s > '9')
        return false;
    long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if ((v = v * 10 + (*s - '0')) > 1L + INT_MAX)
            return false;
    v = minus ? -v : v;
    if (v < lo || v > hi)
        return false;
    *value = v;
    *p = s;
    return true;
}

// "MIN-MAX" or one number "N" (N-N), both within lo..hi and MIN not above MAX; want says which.
static range read_range(const char *option, const char *text, long lo, long hi, const char *want) {
    range r;
    const char *p = text;
    bool ok = read_number(&p, lo, hi, &r.lo);
    r.hi = r.lo;
    if (ok && *p == '-') {
        ++p;
        ok = read_number(&p, lo, hi, &r.hi);
    }
    if (!ok)
        bad_usage(option, text, want);
    if (*p != '\0')
        bad_usage(option, text, "want MIN-MAX");
    if (r.lo > r.hi)
        bad_usage(option, text, "the range is reversed (MIN is above MAX)");
    return r;
}

// A decimal number without sign, at most max.
static bool read_unsigned(const char *text, uint64_t max, uint64_t *value) {
    uint64_t v = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (v > (max - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    if (p == text || *p != '\0')
        return false;
    *value = v;
    return true;
}

int main(int argc, char **argv) {
    uint64_t count = 5, seed = 1;
    range lengths = {1, 200}, priorities = {1, 10};
    for (int i = 1; i < argc; ++i) {
        const char *option = argv[i];
        if (strcmp(option, "-h") == 0 || strcmp(option, "--help") == 0)
            usage(true);
        static const char *const names[][2] = {
            {"-n", "--count"}, {"-s", "--seed"}, {"-l", "--lengths"}, {"-r", "--priorities"}};
        int which = -1;
        for (int k = 0; k < 4; ++k)
            if (strcmp(option, names[k][0]) == 0 || strcmp(option, names[k][1]) == 0)
                which = k;
        if (which < 0) {
            fprintf(stderr, "taskgen: unknown option: %s\n", option);
            usage(false);
        }
        if (i + 1 == argc) {
            fprintf(stderr, "taskgen: %s needs a value\n", option);
            usage(false);
        }
        const char *value = argv[++i];
        switch (which) {
        case 0:
            if (!read_unsigned(value, MAX_COUNT, &count) || count == 0)
                bad_usage(option, value, "the count must be a number from 1 to 100000000");
            break;
        case 1:
            if (!read_unsigned(value, UINT64_MAX, &seed))
                bad_usage(option, value,
                          "the seed must be a number from 0 to 18446744073709551615");
            break;
        case 2:
            lengths =
                read_range(option, value, 0, INT_MAX, "want MIN-MAX, lengths from 0 to 2147483647");
            break;
        default:
            priorities = read_range(option, value, INT_MIN, INT_MAX,
                                    "want MIN-MAX, priorities that fit an int");
            break;
        }
    }

    printf("# taskgen --count %" PRIu64 " --seed %" PRIu64
           " --lengths %ld-%ld --priorities %ld-%ld\n",
           count, seed, lengths.lo, lengths.hi, priorities.lo, priorities.hi);
    state = seed;
    // Each task draws its length, then its priority.
    for (uint64_t i = 1; i <= count; ++i) {
        long length = uniform(lengths.lo, lengths.hi);
        long priority = uniform(priorities.lo, priorities.hi);
        printf("n 0 T%" PRIu64 " %ld %ld\n", i, length, priority);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        perror("stdout");
        return 1;
    }
    return 0;
}
