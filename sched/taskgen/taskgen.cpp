// taskgen: a random task list for schedsim, the same on every machine for the same options.
//
// Prints one comment line that records the options, then one task line "n <arrival> T<i> <length>
// <priority>" per task, T1 to T<count>, with every number drawn uniformly from its range. With
// --io-every and --io-time a share of the tasks (--io-share, all by default) also get an I/O
// pattern "<every> <time>" after the priority: a mix of interactive and CPU-bound tasks. The
// numbers come from the seed through a generator defined in full in lab/draws.h (splitmix64),
// with rejection sampling for the ranges here, so a saved list can be made again anywhere from
// the comment at its top. --for TEXT takes the seed from a text (a student's name or number)
// through a hash defined here too, so that each student gets a list of their own that can be made
// again; --problem adds the question to work on, as comment lines after the list.
//
// Usage: taskgen [-n COUNT] [-s SEED | --for TEXT] [-l MIN-MAX] [-r MIN-MAX] [--arrivals MIN-MAX]
//                [--io-every MIN-MAX --io-time MIN-MAX [--io-share PERCENT]]
//                [--problem "SCHEDSIM OPTIONS"]      (taskgen --help for the defaults)
// Try:   taskgen -n 8 -s 42 > try-mix.txt; schedsim try-mix.txt   then
//        schedsim -p sjf -q 0 try-mix.txt and compare the average waiting times; a new seed gives
//        a new mix.
#include "common.h"
#include "draws.h"
#include "options.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <vector>

static const long MAX_COUNT = 100000000;

// A number from lo to hi, every one equally likely. Taking the draw modulo the span would favour
// the small remainders, since 2^64 is not a multiple of the span; so draws below 2^64 mod span are
// thrown away, and what is left holds every remainder equally often.
static long uniform(uint64_t *state, long lo, long hi) {
    uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    uint64_t too_small = (0 - span) % span; // 2^64 mod span
    uint64_t x;
    do
        x = next_draw(state);
    while (x < too_small);
    return lo + static_cast<long>(x % span);
}

// The seed of --for: the 64-bit FNV-1a hash of the text's bytes (start from the offset basis
// 14695981039346656037; for every byte, xor it in, then multiply by the prime 1099511628211).
static uint64_t seed_for(const char *text) {
    uint64_t h = 14695981039346656037u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p)
        h = (h ^ *p) * 1099511628211u;
    return h;
}

struct range {
    long lo, hi;
};

struct taskgen_options {
    long count = 5;
    uint64_t seed = 1;
    const char *for_text = nullptr; // --for: the seed came from this text
    range lengths = {1, 200}, priorities = {1, 10}, arrivals = {0, 0};
    bool arrivals_given = false;
    range io_every = {0, 0}, io_time = {0, 0};
    bool io_every_given = false, io_time_given = false;
    long io_share = 100;
    bool io_share_given = false;
    const char *problem = nullptr; // --problem: the schedsim options of the question
    range working_sets = {0, 0};   // --working-sets
    bool working_sets_given = false;
    long cpus = 0;    // --cpus: the processors for --pinned
    long pinned = -1; // --pinned: the share of tasks pinned to some of them; -1: none
};

// Draws the tasks and prints the list.
static void print_list(const taskgen_options *o) {
    bool io = o->io_every_given;
    printf("# taskgen --count %ld --seed %" PRIu64 " --lengths %ld-%ld --priorities %ld-%ld",
           o->count, o->seed, o->lengths.lo, o->lengths.hi, o->priorities.lo, o->priorities.hi);
    if (o->arrivals_given)
        printf(" --arrivals %ld-%ld", o->arrivals.lo, o->arrivals.hi);
    if (io)
        printf(" --io-every %ld-%ld --io-time %ld-%ld --io-share %ld", o->io_every.lo,
               o->io_every.hi, o->io_time.lo, o->io_time.hi, o->io_share);
    if (o->working_sets_given)
        printf(" --working-sets %ld-%ld", o->working_sets.lo, o->working_sets.hi);
    if (o->pinned >= 0)
        printf(" --cpus %ld --pinned %ld", o->cpus, o->pinned);
    printf("\n");
    if (o->for_text != nullptr)
        printf("# the seed of --for %s\n", o->for_text);
    // Each task draws its length, then its priority. The arrivals and I/O patterns come from a
    // second stream of their own (the seed xor 0x5851f42d4c957f2d), drawn in the order arrival,
    // whether the task does I/O, its every, its time: so a list with them has the very lengths
    // and priorities of the same list without them, and one without them is what it always was.
    // The words of several processors come from a third stream (the seed xor 0x2545f4914f6cdd1d),
    // in the order working set, whether the task is pinned, its processors: lists without them
    // stay as they were.
    uint64_t state = o->seed;
    uint64_t extra = o->seed ^ 0x5851f42d4c957f2d;
    uint64_t more = o->seed ^ 0x2545f4914f6cdd1d;
    for (long i = 1; i <= o->count; ++i) {
        long length = uniform(&state, o->lengths.lo, o->lengths.hi);
        long priority = uniform(&state, o->priorities.lo, o->priorities.hi);
        long arrival = o->arrivals_given ? uniform(&extra, o->arrivals.lo, o->arrivals.hi) : 0;
        printf("n %ld T%ld %ld %ld", arrival, i, length, priority);
        if (io && uniform(&extra, 1, 100) <= o->io_share) {
            long every = uniform(&extra, o->io_every.lo, o->io_every.hi);
            long time = uniform(&extra, o->io_time.lo, o->io_time.hi);
            printf(" %ld %ld", every, time);
        }
        if (o->working_sets_given)
            printf(" ws=%ld", uniform(&more, o->working_sets.lo, o->working_sets.hi));
        if (o->pinned >= 0 && uniform(&more, 1, 100) <= o->pinned) {
            // A non-empty subset of the processors, every one equally likely.
            long mask = uniform(&more, 1, (1L << o->cpus) - 1);
            const char *joint = " cpus=";
            for (long c = 0; c < o->cpus; ++c)
                if ((mask >> c) & 1) {
                    printf("%s%ld", joint, c);
                    joint = ",";
                }
        }
        printf("\n");
    }
}

// The question of --problem, as comment lines after the list: schedsim and schedcheck skip them.
static void print_problem(const taskgen_options *o) {
    printf("#\n"
           "# Problem: run these tasks under schedsim %s (its rules: schedsim --help).\n"
           "# 1. Write the timeline, one slice a line: START NAME LENGTH.\n"
           "# 2. For every task write NAME RESPONSE TURNAROUND WAITING, and the averages.\n"
           "#    response = first run - arrival, turnaround = end - arrival,\n"
           "#    waiting = turnaround - length - time in I/O.\n"
           "# Check your answer: schedcheck %s THIS-FILE YOUR-ANSWER\n",
           o->problem, o->problem);
}

// Options

static const char usage_text[] =
    "usage: taskgen [-n COUNT] [-s SEED | --for TEXT] [-l MIN-MAX] [-r MIN-MAX]\n"
    "               [--arrivals MIN-MAX] [--io-every MIN-MAX --io-time MIN-MAX]\n"
    "               [--io-share PERCENT] [--working-sets MIN-MAX]\n"
    "               [--cpus N --pinned PERCENT] [--problem \"SCHEDSIM OPTIONS\"]\n"
    "  -n, --count COUNT        how many tasks, 1 to %ld (default 5)\n"
    "  -s, --seed SEED          any number from 0 to 18446744073709551615 (default 1)\n"
    "  --for TEXT               the seed from a text, e.g. a student's name or number\n"
    "  -l, --lengths MIN-MAX    task lengths, from 0 up to 2147483647 (default 1-200)\n"
    "  -r, --priorities MIN-MAX priorities, any ints (default 1-10)\n"
    "  --arrivals MIN-MAX       arrival times, from 0 (default 0-0: all at 0)\n"
    "  --io-every MIN-MAX       units of running between two I/Os, from 1 (with --io-time)\n"
    "  --io-time MIN-MAX        units of each I/O, from 0 (with --io-every)\n"
    "  --io-share PERCENT       the share of tasks that do I/O, 0 to 100 (default 100)\n"
    "  --working-sets MIN-MAX   each task's working set (ws=), for schedsim --cpus\n"
    "  --cpus N --pinned PERCENT  that share of tasks may run only on a random non-empty set\n"
    "                           of the N processors (cpus=), N from 2 to 16\n"
    "  --problem \"OPTIONS\"      add the question: run the list under schedsim OPTIONS\n"
    "  A range may be one number: -l 80 gives every task the length 80.\n";

[[noreturn]] static void usage(bool asked) {
    fprintf(asked ? stdout : stderr, usage_text, MAX_COUNT);
    exit(asked ? 0 : 1);
}

[[noreturn]] static void bad_usage(const char *option, const char *value, const char *what) {
    fprintf(stderr, "taskgen: %s %s: %s\n", option, value, what);
    usage(false);
}

// The decimal number at the start of text (an optional minus sign, then digits), within lo..hi,
// into *value; *end is set past it. False when there is none or it is out of range.
static bool leading_number(const char *text, long lo, long hi, long *value, const char **end) {
    const char *p = text + (*text == '-' ? 1 : 0);
    while (*p >= '0' && *p <= '9')
        ++p;
    *end = p;
    char digits[32];
    size_t n = static_cast<size_t>(p - text);
    if (n >= sizeof digits)
        return false;
    memcpy(digits, text, n);
    digits[n] = '\0';
    return parse_decimal(digits, lo, hi, value);
}

// "MIN-MAX" or one number "N" (N-N), both within lo..hi and MIN not above MAX; want says which.
static range read_range(const char *option, const char *text, long lo, long hi, const char *want) {
    range r = {0, 0};
    const char *p = text;
    if (!leading_number(p, lo, hi, &r.lo, &p))
        bad_usage(option, text, want);
    r.hi = r.lo;
    if (*p == '-' && !leading_number(p + 1, lo, hi, &r.hi, &p))
        bad_usage(option, text, want);
    if (*p != '\0')
        bad_usage(option, text, "want MIN-MAX");
    if (r.lo > r.hi)
        bad_usage(option, text, "the range is reversed (MIN is above MAX)");
    return r;
}

// The seed: a decimal number without sign up to 2^64 - 1, a range that parse_decimal's long
// cannot hold.
static bool read_seed(const char *text, uint64_t *value) {
    uint64_t v = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    if (p == text || *p != '\0')
        return false;
    *value = v;
    return true;
}

// The text of --for and --problem goes into comment lines: one line of printable characters.
static bool printable_line(const char *text) {
    for (const char *p = text; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < ' ' || *p == 127)
            return false;
    return *text != '\0';
}

enum { FOR = 256, ARRIVALS, IO_EVERY, IO_TIME, IO_SHARE, PROBLEM, WORKING_SETS, CPUS, PINNED };

static void read_options(int argc, char **argv, taskgen_options *o) {
    static const option longs[] = {{"help", no_argument, nullptr, 'h'},
                                   {"count", required_argument, nullptr, 'n'},
                                   {"seed", required_argument, nullptr, 's'},
                                   {"lengths", required_argument, nullptr, 'l'},
                                   {"priorities", required_argument, nullptr, 'r'},
                                   {"for", required_argument, nullptr, FOR},
                                   {"arrivals", required_argument, nullptr, ARRIVALS},
                                   {"io-every", required_argument, nullptr, IO_EVERY},
                                   {"io-time", required_argument, nullptr, IO_TIME},
                                   {"working-sets", required_argument, nullptr, WORKING_SETS},
                                   {"cpus", required_argument, nullptr, CPUS},
                                   {"pinned", required_argument, nullptr, PINNED},
                                   {"io-share", required_argument, nullptr, IO_SHARE},
                                   {"problem", required_argument, nullptr, PROBLEM},
                                   {nullptr, 0, nullptr, 0}};
    opterr = 0; // the messages below, not getopt's
    bool seed_given = false;
    int c;
    while ((c = getopt_long(argc, argv, ":hn:s:l:r:", longs, nullptr)) != -1) {
        // The option as typed, for the messages: the word before a separate value, else the
        // word that holds both.
        const char *option = argv[optind - 1];
        char typed[64];
        if (optarg != nullptr && optarg == argv[optind - 1] && optind >= 2) {
            option = argv[optind - 2];
        } else if (optarg != nullptr) {
            size_t n = strcspn(option, "=");
            snprintf(typed, sizeof typed, "%.*s",
                     static_cast<int>(n < 2              ? n
                                      : option[1] == '-' ? n
                                                         : 2),
                     option);
            option = typed;
        }
        long value = 0;
        switch (c) {
        case 'h':
            usage(true);
        case 'n':
            if (!parse_decimal(optarg, 1, MAX_COUNT, &value) || optarg[0] == '+')
                bad_usage(option, optarg, "the count must be a number from 1 to 100000000");
            o->count = value;
            break;
        case 's':
            if (!read_seed(optarg, &o->seed))
                bad_usage(option, optarg,
                          "the seed must be a number from 0 to 18446744073709551615");
            seed_given = true;
            break;
        case FOR:
            if (!printable_line(optarg))
                bad_usage(option, optarg, "want a text of printable characters on one line");
            o->for_text = optarg;
            o->seed = seed_for(optarg);
            break;
        case 'l':
            o->lengths = read_range(option, optarg, 0, INT_MAX,
                                    "want MIN-MAX, lengths from 0 to 2147483647");
            break;
        case 'r':
            o->priorities = read_range(option, optarg, INT_MIN, INT_MAX,
                                       "want MIN-MAX, priorities that fit an int");
            break;
        case ARRIVALS:
            o->arrivals = read_range(option, optarg, 0, INT_MAX,
                                     "want MIN-MAX, arrival times from 0 to 2147483647");
            o->arrivals_given = true;
            break;
        case IO_EVERY:
            o->io_every = read_range(option, optarg, 1, INT_MAX,
                                     "want MIN-MAX, units of running from 1 to 2147483647");
            o->io_every_given = true;
            break;
        case IO_TIME:
            o->io_time = read_range(option, optarg, 0, INT_MAX,
                                    "want MIN-MAX, I/O times from 0 to 2147483647");
            o->io_time_given = true;
            break;
        case IO_SHARE:
            if (!parse_decimal(optarg, 0, 100, &value))
                bad_usage(option, optarg, "the share must be a percentage from 0 to 100");
            o->io_share = value;
            o->io_share_given = true;
            break;
        case WORKING_SETS:
            o->working_sets = read_range(option, optarg, 0, INT_MAX,
                                         "want MIN-MAX, working sets from 0 to 2147483647");
            o->working_sets_given = true;
            break;
        case CPUS:
            if (!parse_decimal(optarg, 2, 16, &value))
                bad_usage(option, optarg, "the processors must be a number from 2 to 16");
            o->cpus = value;
            break;
        case PINNED:
            if (!parse_decimal(optarg, 0, 100, &value))
                bad_usage(option, optarg, "the share must be a percentage from 0 to 100");
            o->pinned = value;
            break;
        case PROBLEM:
            if (!printable_line(optarg))
                bad_usage(option, optarg, "want schedsim's options on one line");
            o->problem = optarg;
            break;
        case ':':
            fprintf(stderr, "taskgen: %s needs a value\n", argv[optind - 1]);
            usage(false);
        default:
            fprintf(stderr, "taskgen: unknown option: %s\n", argv[optind - 1]);
            usage(false);
        }
    }
    if (optind < argc) {
        fprintf(stderr, "taskgen: unknown option: %s\n", argv[optind]);
        usage(false);
    }
    if (seed_given && o->for_text != nullptr) {
        fprintf(stderr, "taskgen: --seed and --for both choose the seed: give one\n");
        usage(false);
    }
    if ((o->cpus != 0) != (o->pinned >= 0)) {
        fprintf(stderr, "taskgen: --cpus and --pinned go together\n");
        usage(false);
    }
    if (o->io_every_given != o->io_time_given || (o->io_share_given && !o->io_every_given)) {
        fprintf(stderr, "taskgen: --io-every and --io-time go together (--io-share with them)\n");
        usage(false);
    }
}

// The question's options are schedsim's: they are read as schedsim reads them, and a problem
// that schedsim would refuse (an unknown policy, a quantum it cannot take, priorities that are no
// tickets for a policy that wants them) is refused here, before a list is printed.
static const char *problem_text = nullptr;

[[noreturn]] static void refuse_problem(const char *message) {
    fprintf(stderr, "taskgen: --problem \"%s\": %s\n", problem_text, message);
    exit(1);
}

static void check_problem(const taskgen_options *o) {
    problem_text = o->problem;
    std::vector<char *> args = {const_cast<char *>("schedsim")};
    char *words = strdup(o->problem);
    if (words == nullptr)
        fatal("taskgen", errno, "--problem");
    for (char *w = strtok(words, " \t"); w != nullptr; w = strtok(nullptr, " \t"))
        args.push_back(w);
    args.push_back(nullptr);
    static const options_form form = {"taskgen", "", nullptr, 0, 1, refuse_problem};
    lab_options lab;
    optind = 0; // getopt starts afresh on the question's words
    read_options(static_cast<int>(args.size()) - 1, args.data(), &form, &lab);
    task_list_rules rules;
    list_rules(&lab, "taskgen", 1, true, &rules);
    if (rules.priority_range &&
        (o->priorities.lo < rules.priority_lo || o->priorities.hi > rules.priority_hi)) {
        char what[200];
        snprintf(what, sizeof what, "the priorities %ld-%ld do not fit it: %s", o->priorities.lo,
                 o->priorities.hi, rules.priority_why);
        refuse_problem(what);
    }
    free(words);
}

int main(int argc, char **argv) {
    check_stdout_at_exit("taskgen");
    taskgen_options o;
    read_options(argc, argv, &o);
    if (o.problem != nullptr)
        check_problem(&o);
    print_list(&o);
    if (o.problem != nullptr)
        print_problem(&o);
    return 0;
}
