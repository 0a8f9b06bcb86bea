// schedsim's command line, read with getopt_long into one options record. schedcheck takes the
// same options, followed by two files instead of one.
#include "schedsim_options.h"

#include "common.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

// The defaults of -p and -q, chosen when the program is built.
#ifndef SCHEDSIM_POLICY
#define SCHEDSIM_POLICY rr
#endif
#ifndef SCHEDSIM_QUANTUM
#define SCHEDSIM_QUANTUM 80
#endif
// Two steps are needed because # turns its argument into text without expanding it.
// AS_TEXT(SCHEDSIM_POLICY) alone would give "SCHEDSIM_POLICY"; going through MACRO_TEXT expands
// the macro first and gives "rr".
#define AS_TEXT(x) #x
#define MACRO_TEXT(x) AS_TEXT(x)
// Both defaults are kept as text so that they go through find_policy and parse_decimal, just as a
// typed -p or -q value does. A build that overrides them gives the bare word or number, without
// quotes.
static const char default_policy[] = MACRO_TEXT(SCHEDSIM_POLICY);
static const char default_quantum[] = MACRO_TEXT(SCHEDSIM_QUANTUM);

// Only a request for help prints this text. A usage error stops after the list of options, so that
// its message is not pushed far up the screen.
static const char rules[] =
    "The textbook mode (-a, or stcf, mlfq, lottery, stride): times are integers. A task that\n"
    "arrives or ends its I/O while another runs joins at that moment. At one instant, in this\n"
    "order: the task whose slice has just ended goes back to its queue, then (mlfq) a boost falls\n"
    "due, then tasks that arrive now join (input order), then tasks whose I/O ends now join (in "
    "the\n"
    "order they started it), then the next task is chosen; --arrivals-first: arrivals, I/O ends,\n"
    "the task put back, the boost. No task ready: the processor idles until one is. Ties break\n"
    "by arrival time, then input position. A task line may end in FREQ TIME: after every FREQ\n"
    "units of running the task does TIME units of I/O (FREQ 0: none; a run that finishes the\n"
    "task starts none). A task back from I/O under rr, stride or lottery starts a fresh slice.\n"
    "fifo, sjf, pri: the first joined / shortest remaining / smallest priority number runs until\n"
    "it finishes or starts I/O (no quantum). rr: slices of at most the quantum, in order of\n"
    "joining. stcf: shortest remaining time, chosen again whenever a task joins; the running\n"
    "task keeps the processor on a tie. stride: stride = 10000 / tickets (the priority field),\n"
    "pass from 0; the smallest pass runs a slice of at most the quantum, then its pass grows by\n"
    "its stride; a task that joins takes the larger of its pass and the smallest pass of the\n"
    "waiting tasks. lottery: before each slice a ticket is drawn among the ready tasks'. mlfq:\n"
    "level 0 is the top; new tasks join it; the head of the highest non-empty level runs; a task\n"
    "joining a higher level stops the running one at once (it keeps its place and the rest of\n"
    "its quantum); a used-up quantum costs one allotment, at zero the task moves down a level\n"
    "with a fresh allotment; either way a fresh quantum at the tail. A task leaving for I/O\n"
    "keeps what it has left and rejoins its level's tail. A boost at every multiple of S (it\n"
    "ends a running slice there) moves every task to the top level with a fresh quantum and\n"
    "allotment, in level order; tasks in I/O rejoin at the top.\n"
    "Figures: turnaround = end - arrival, response = first run - arrival, waiting = turnaround\n"
    "- length - I/O time; the averages are over all tasks, truncated toward zero.\n";

// The program whose options these are: schedsim, or schedcheck (which ends a usage error with
// status 2, its status for anything it cannot judge).
static const char *program = "schedsim";
static int usage_status = 1;

// Prints the usage: on standard output when asked for, else on standard error after a fault.
[[noreturn]] static void usage(bool asked) {
    // The default is parsed again here so that the help shows the value in use and not its
    // spelling: a build with 010 shows 10.
    long quantum = 0;
    parse_decimal(default_quantum, 0, INT_MAX, &quantum);
    if (strcmp(program, "schedcheck") == 0)
        fprintf(asked ? stdout : stderr,
                "usage: schedcheck [schedsim's options] TASKS ANSWER\n"
                "  checks ANSWER, a timeline (START NAME LENGTH a line) and/or figures (NAME\n"
                "  RESPONSE TURNAROUND WAITING a line), against schedsim's run of TASKS.\n"
                "  Status 0: all right; 1: something is wrong; 2: a bad task list or answer.\n"
                "schedsim's options:\n");
    else
        fprintf(asked ? stdout : stderr,
                "usage: schedsim [-p POLICY] [-q QUANTUM] [-a] [--arrivals-first] [--explain]\n"
                "                [--levels N] [--quanta Q0,Q1,...] [--allot K] [--boost S]\n"
                "                [--seed N] [FILE]\n");
    // Both programs share this list. Its three conversions take default_policy, quantum and
    // MAX_LEVELS in that order, so a new line with a conversion must put its argument in the
    // matching place.
    fprintf(asked ? stdout : stderr,
            "  -p POLICY   fifo, sjf, pri, rr, stcf, mlfq, lottery or stride (default %s)\n"
            "  -q QUANTUM  the time slice, 0 to 2147483647; 0 runs each task to completion "
            "(default %ld)\n"
            "  -a, --arrivals     honour arrival times and I/O patterns (the textbook mode)\n"
            "  --arrivals-first   at one instant, arrivals and I/O ends join first\n"
            "  --explain          a \"#\" line with the reason for every decision\n"
            "  --levels N         mlfq: the number of levels, 1 to %d (default 3)\n"
            "  --quanta Q0,Q1,... mlfq: each level's quantum, top first (default: -q for all)\n"
            "  --allot K          mlfq: quanta a task may use at one level (default 1)\n"
            "  --boost S          mlfq: every task to the top level at multiples of S, 0 never "
            "(default 0)\n"
            "  --seed N           lottery: the seed of the draws (default 1)\n",
            default_policy, quantum, MAX_LEVELS);
    // schedcheck has no such line, because its heading has already named its two files.
    if (strcmp(program, "schedsim") == 0)
        fputs("  FILE        the task list (default, or -: standard input)\n",
              asked ? stdout : stderr);
    if (asked)
        fputs(rules, stdout);
    exit(asked ? 0 : usage_status);
}

// Callers rely on this never returning: they go on to use the policy or the number without testing
// it again. The two strings are printed with nothing between them, so what must bring its own ": "
// when arg is not empty.
[[noreturn]] static void bad_usage(const char *what, const char *arg) {
    fprintf(stderr, "%s: %s%s\n", program, what, arg);
    usage(false);
}

struct policy_name {
    const char *name;
    textbook_policy policy;
    bool classic; // fifo, sjf, pri and rr also run without -a, as the classic run
};
static const policy_name policies[] = {
    {"fifo", TB_FIFO, true},        {"sjf", TB_SJF, true},
    {"pri", TB_PRI, true},          {"rr", TB_RR, true},
    {"stcf", TB_STCF, false},       {"mlfq", TB_MLFQ, false},
    {"lottery", TB_LOTTERY, false}, {"stride", TB_STRIDE, false}};

// Matches the whole name, case included, so "RR" is unknown. The result points into the static
// table and stays valid after the option loop; null means no such policy, which the caller must
// test.
static const policy_name *find_policy(const char *name) {
    for (const policy_name &p : policies)
        if (strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

// "Q0,Q1,...": each a quantum of 1 or more; returns how many, or 0 when the text is not such.
static int read_quanta(const char *text, int *quanta) {
    // strchr cuts the text in place, so the work is done on a copy and the typed argument stays
    // whole for the error message. 1023 characters fit; 64 quanta of ten digits with 63 commas
    // take 703.
    char copy[1024];
    if (strlen(text) >= sizeof copy)
        return 0;
    strcpy(copy, text);
    int n = 0;
    // Each round ends one number at its comma, stores it and steps past the comma. "10,20,40"
    // stores 10, 20 and 40, and the third round finds no comma and returns 2 + 1 = 3.
    for (char *start = copy;; ++n) {
        char *comma = strchr(start, ',');
        if (comma != nullptr)
            *comma = '\0';
        long q = 0;
        // The count is tested before the store, so a 65th number is refused and never written past
        // quanta[63]. On failure the earlier entries have already been overwritten; the caller
        // then ends the program.
        if (n == MAX_LEVELS || !parse_decimal(start, 1, INT_MAX, &q))
            return 0;
        quanta[n] = static_cast<int>(q);
        if (comma == nullptr)
            return n + 1;
        start = comma + 1;
    }
}

// The value of a numeric option from lo to hi, or a usage error naming the option.
static long number(const char *option, const char *value, long lo, long hi) {
    long v = 0;
    if (!parse_decimal(value, lo, hi, &v)) {
        // Only the fixed part of the message is built here; the value, which may be of any length,
        // is passed on separately. The longest case, --seed with a 19-digit upper limit, takes 63
        // characters.
        char what[100];
        snprintf(what, sizeof what, "%s must be a decimal number from %ld to %ld: ", option, lo,
                 hi);
        bad_usage(what, value);
    }
    return v;
}

// Called once the whole command line is read, so the order of options does not matter: --levels 2
// may come before the -p mlfq that permits it, and the last -p decides.
static void finish_options(schedsim_options *o, const policy_name *policy, long quantum,
                           int quanta_given, bool levels_given, const char *mlfq_option,
                           const char *seed_option);

// The long options without a letter start at 256, above any character code, so their cases in the
// switch cannot collide with 'a', 'p' or ':'.
enum { ARRIVALS_FIRST = 256, EXPLAIN, LEVELS, QUANTA, ALLOT, BOOST, SEED };

void read_options(int argc, char **argv, schedsim_options *o, const char *program_name) {
    // These two are set before anything can fail, because bad_usage and usage take the program's
    // name and exit status from them.
    program = program_name;
    bool check = strcmp(program, "schedcheck") == 0;
    usage_status = check ? 2 : 1;
    // The built-in default must be a classic policy, since a plain run without -a has to be the
    // classic run. This is tested before the options are read, so a wrong build refuses even -h.
    const policy_name *policy = find_policy(default_policy);
    long quantum = 0;
    // The build-time default is read as a decimal number: 010 is 10, never octal.
    bool default_ok = parse_decimal(default_quantum, 0, INT_MAX, &quantum);
    if (policy == nullptr || !policy->classic || !default_ok)
        bad_usage("this build's default policy or quantum is wrong: ", default_policy);
    *o = {};
    // These follow the clearing of the record, which would wipe them. Whatever is not set here
    // starts at zero: no boost, flags off, and file and answer null.
    o->levels = 3;
    o->allot = 1;
    o->seed = 1;
    // These locals record what was typed, which the record cannot show: levels is 3 both by
    // default and after --levels 3. mlfq_option keeps the last such option, the one a message will
    // name.
    int quanta_given = 0;
    bool levels_given = false;
    const char *mlfq_option = nullptr, *seed_option = nullptr;

    static const option longs[] = {{"help", no_argument, nullptr, 'h'},
                                   {"arrivals", no_argument, nullptr, 'a'},
                                   {"arrivals-first", no_argument, nullptr, ARRIVALS_FIRST},
                                   {"explain", no_argument, nullptr, EXPLAIN},
                                   {"levels", required_argument, nullptr, LEVELS},
                                   {"quanta", required_argument, nullptr, QUANTA},
                                   {"allot", required_argument, nullptr, ALLOT},
                                   {"boost", required_argument, nullptr, BOOST},
                                   {"seed", required_argument, nullptr, SEED},
                                   {nullptr, 0, nullptr, 0}};
    opterr = 0; // the messages below, not getopt's
    int c;
    // The leading ':' makes getopt_long return ':' for a missing value and '?' for an unknown
    // option, which lands in default.
    while ((c = getopt_long(argc, argv, ":hap:q:", longs, nullptr)) != -1) {
        const char *word = argv[optind - 1]; // the option as typed, for the messages
        switch (c) {
        case 'h':
            // usage does not return, so nothing falls into the next case. Options are handled in
            // order: -h hides faults after it, but a bad option before it is reported first.
            usage(true);
        case 'a':
            o->arrivals = true;
            break;
        case 'p':
            policy = find_policy(optarg);
            if (policy == nullptr)
                bad_usage("unknown policy (want fifo, sjf, pri, rr, stcf, mlfq, lottery or "
                          "stride): ",
                          optarg);
            break;
        case 'q':
            // A sign is refused even where the value would be in range, as with +5 or -0.
            if (!parse_decimal(optarg, 0, INT_MAX, &quantum) || optarg[0] == '-' ||
                optarg[0] == '+')
                bad_usage("the quantum must be a decimal number from 0 to 2147483647: ", optarg);
            break;
        case ARRIVALS_FIRST:
            o->arrivals_first = true;
            break;
        case EXPLAIN:
            o->explain = true;
            break;
        case LEVELS:
            o->levels = static_cast<int>(number("--levels", optarg, 1, MAX_LEVELS));
            mlfq_option = "--levels";
            levels_given = true;
            break;
        case QUANTA:
            // A second --quanta overwrites from the first entry and its count replaces the old
            // one. After 1,2,3 and then 5,6 the array starts 5,6,3 with a count of 2, so only the
            // first levels entries have meaning.
            quanta_given = read_quanta(optarg, o->quanta);
            if (quanta_given == 0)
                bad_usage("--quanta wants quanta of 1 or more separated by commas, at most 64: ",
                          optarg);
            mlfq_option = "--quanta";
            break;
        case ALLOT:
            o->allot = static_cast<int>(number("--allot", optarg, 1, INT_MAX));
            mlfq_option = "--allot";
            break;
        case BOOST:
            o->boost = static_cast<int>(number("--boost", optarg, 0, INT_MAX));
            mlfq_option = "--boost";
            break;
        case SEED:
            // The value passes through a long, so the largest seed is LONG_MAX and the cast never
            // meets a negative number.
            o->seed = static_cast<uint64_t>(number("--seed", optarg, 0, LONG_MAX));
            seed_option = "--seed";
            break;
        case ':':
            bad_usage("this option needs a value: ", word);
        default:
            bad_usage("unknown option: ", word);
        }
    }
    if (check) { // TASKS ANSWER
        // Exactly two words must remain, so too few and too many are both refused. With argc 5 and
        // optind 3 they are argv[3] and argv[4].
        if (optind + 2 != argc)
            bad_usage("want two files, the task list and the answer", "");
        o->file = argv[optind];
        o->answer = argv[optind + 1];
        return finish_options(o, policy, quantum, quanta_given, levels_given, mlfq_option,
                              seed_option);
    }
    // file points into argv and is not a copy, so argv must outlive the record.
    if (optind < argc)
        o->file = argv[optind];
    if (optind + 1 < argc)
        bad_usage("more than one task file: ", argv[optind + 1]);
    // "-" becomes null, the same as no FILE, so later code has one value to test for standard
    // input.
    if (o->file != nullptr && strcmp(o->file, "-") == 0)
        o->file = nullptr;
    finish_options(o, policy, quantum, quanta_given, levels_given, mlfq_option, seed_option);
}

// Derives the rest of the record and checks the options that must agree.
static void finish_options(schedsim_options *o, const policy_name *policy, long quantum,
                           int quanta_given, bool levels_given, const char *mlfq_option,
                           const char *seed_option) {

    o->quantum = static_cast<int>(quantum);
    o->policy = policy->policy;
    // stcf, mlfq, lottery and stride turn on the textbook mode by themselves, but arrivals stays
    // false unless -a was given. The two flags are therefore not interchangeable.
    o->textbook = o->arrivals || !policy->classic;
    if (mlfq_option != nullptr && policy->policy != TB_MLFQ)
        bad_usage("this option is for -p mlfq only: ", mlfq_option);
    if (seed_option != nullptr && policy->policy != TB_LOTTERY)
        bad_usage("this option is for -p lottery only: ", seed_option);
    if (o->arrivals_first && !o->textbook)
        bad_usage("this option is for the textbook mode only (-a, stcf, mlfq, lottery, "
                  "stride): ",
                  "--arrivals-first");
    // The counts are compared only when --levels was typed. --quanta 10,20 alone gives two levels
    // in spite of the default 3, while --levels 3 --quanta 10,20 is refused.
    if (quanta_given != 0 && levels_given && o->levels != quanta_given)
        bad_usage("--levels and --quanta give different numbers of levels: ", "--quanta");
    if (quanta_given != 0) {
        o->levels = quanta_given;
    } else {
        // Without --quanta each level gets the -q value: -q 20 --levels 3 gives 20,20,20. This
        // waits until here because -q may come after --levels.
        for (int i = 0; i < o->levels; ++i)
            o->quanta[i] = o->quantum;
    }
    // A quantum of 0 stays legal for the other policies, where it means running to completion.
    // mlfq with --quanta passes even with -q 0, since read_quanta has held each of its numbers to
    // 1 or more.
    bool needs_quantum = policy->policy == TB_LOTTERY || policy->policy == TB_STRIDE ||
                         (policy->policy == TB_MLFQ && quanta_given == 0);
    if (needs_quantum && o->quantum == 0)
        bad_usage("this policy needs a quantum of 1 or more: -p ", policy->name);
}
