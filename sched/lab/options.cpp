// The lab's command line, read with getopt_long into one options record (see options.h).
#include "options.h"

#include "common.h"
#include "multicpu.h"
#include "policy.h"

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
// The # operator does not expand its argument, so AS_TEXT(SCHEDSIM_QUANTUM) alone would give the
// macro's name. Passing through MACRO_TEXT expands it first, which gives "80" for the default
// above.
#define AS_TEXT(x) #x
#define MACRO_TEXT(x) AS_TEXT(x)
// Both defaults are kept as text: the policy is looked up by name, the quantum is parsed like a
// typed value, and the usage prints both as they were written in the build.
static const char default_policy[] = MACRO_TEXT(SCHEDSIM_POLICY);
static const char default_quantum[] = MACRO_TEXT(SCHEDSIM_QUANTUM);

// The %s is not filled in by a printf. print_rules writes the opening words itself and then prints
// this text from its first closing parenthesis, so no other ")" may come before that one.
static const char rules[] =
    "The textbook mode (-a, or %s): times are integers. A task that\n"
    "arrives or ends its I/O while another runs joins at that moment. At one instant, in this\n"
    "order: the task whose slice has just ended goes back to its queue, then a policy's timed\n"
    "event (mlfq's boost) falls due, then tasks that arrive now join (input order), then tasks\n"
    "whose I/O ends now join (in the order they started it), then the next task is chosen;\n"
    "--arrivals-first: arrivals, I/O ends, the task put back, the timed event. No task ready: the\n"
    "processor idles until one is. Ties break by arrival time, then input position. A task line\n"
    "may end in FREQ TIME: after every FREQ units of running the task does TIME units of I/O\n"
    "(FREQ 0: none; a run that finishes the task starts none). A name may not be given twice.\n"
    "The policies:\n";

static const char figures[] =
    "Figures: turnaround = end - arrival, response = first run - arrival, waiting = turnaround\n"
    "- length - I/O time; the averages are over all tasks, truncated toward zero.\n";

// The options that belong to one policy; which policy is the registry's to say.
enum {
    // The ids start above the range of a char, so a long option without a short form cannot be
    // taken for 'h', 'a', 'p', 'q', ':' or '?' in the switch of read_options.
    ARRIVALS_FIRST = 256,
    EXPLAIN,
    CPUS,
    PER_CPU,
    PEEK,
    CACHE,
    WARMUP,
    WARM_RATE,
    LEVELS,
    QUANTA,
    ALLOT,
    BOOST,
    SEED,
    LATENCY,
    MIN_SLICE,
    SLICE
};

// The options of the multiprocessor model (--cpus): long name, id, usage.
struct mp_option {
    const char *name;
    // The value getopt_long returns for the option, and so its case in the switch of read_options.
    int id;
    int argument; // getopt_long's has_arg
    const char *usage;
};
static const mp_option mp_options[] = {
    {"cpus", CPUS, required_argument,
     "--cpus N           several processors, 2 to 64: the multiprocessor model"},
    {"per-cpu", PER_CPU, no_argument,
     "--per-cpu         --cpus: one queue per processor (default: one shared queue)"},
    {"peek", PEEK, required_argument,
     "--peek P           --cpus --per-cpu: work stealing every P units, 0 never (default 30)"},
    {"cache", CACHE, required_argument,
     "--cache SIZE       --cpus: each processor's cache, 0 or more (default 100)"},
    {"warmup", WARMUP, required_argument,
     "--warmup T         --cpus: units a task runs on a processor before it is warm there\n"
     "                     (default 10)"},
    {"warm-rate", WARM_RATE, required_argument,
     "--warm-rate R      --cpus: units of work a unit of time while warm, 1 or more (default 2)"},
};
// Sizes the long option table in read_options, so a new entry above needs no change there except
// its own case in the switch.
const size_t MP_OPTIONS = sizeof mp_options / sizeof mp_options[0];
// An option that belongs to one policy. There is no has_arg here because read_options registers
// them all as taking a value. The name must be spelled as in the policy's own options list, since
// owner_of compares the two, and usage is a printf format with one %s for the policy's name.
struct own_option {
    const char *name;
    int id;
    const char *usage; // the option with its value, then what it does (without the policy's name)
};
static const own_option own_options[] = {
    {"levels", LEVELS, "--levels N         %s: the number of levels, 1 to 64 (default 3)"},
    {"quanta", QUANTA,
     "--quanta Q0,Q1,... %s: each level's quantum, top first (default: -q for all)"},
    {"allot", ALLOT, "--allot K          %s: quanta a task may use at one level (default 1)"},
    {"boost", BOOST,
     "--boost S          %s: every task to the top level at multiples of S, 0 never (default 0)"},
    {"seed", SEED,
     "--seed N           %s: the seed of the draws, 0 to 9223372036854775807 (default 1)"},
    {"latency", LATENCY,
     "--latency L        %s: the time that the ready tasks share, 1 to 2147483647 (default 48)"},
    {"min-slice", MIN_SLICE,
     "--min-slice G      %s: the shortest slice, 1 to 2147483647 (default 6)"},
    {"slice", SLICE,
     "--slice S          %s: the request, the units a task runs for each deadline, 1 to "
     "2147483647\n                     (default 3)"},
};

// The policy whose option this is, or null.
static const sched_policy *owner_of(const char *option) {
    // The policies are searched in registry order, so if two listed the same option the first
    // would be its owner.
    for (int i = 0; i < policy_count; ++i) {
        const sched_policy *p = policies[i];
        // A policy's options list ends with a null pointer, and the list itself may be null for a
        // policy that has none.
        for (const char *const *o = p->options; o != nullptr && *o != nullptr; ++o)
            if (strcmp(*o, option) == 0)
                return p;
    }
    return nullptr;
}

// "a, b, c or d" of the policies' names; only those of the textbook mode alone when textbook_only.
static void print_names(FILE *out, bool textbook_only, const char *last_joint) {
    // A first pass counts the names that will be printed, because the joint before the last name
    // differs. With three names and " or " the second gets ", " and the third, where n + 1 ==
    // total, gets " or ".
    int n = 0, total = 0;
    for (int i = 0; i < policy_count; ++i) {
        const sched_policy *p = policies[i];
        total += !textbook_only || !p->classic ? 1 : 0;
    }
    for (int i = 0; i < policy_count; ++i) {
        const sched_policy *p = policies[i];
        if (textbook_only && p->classic)
            continue;
        fprintf(out, "%s%s", n == 0 ? "" : n + 1 == total ? last_joint : ", ", p->name);
        ++n;
    }
}

// " rr" or " mlfq, lottery and stride": the policies that use the quantum so.
static void print_quantum_users(FILE *out, quantum_use use) {
    // Counts first for the same reason as print_names. The leading space belongs to the first
    // name, so the caller's text before it ends without one, and nothing is printed when no policy
    // matches.
    int n = 0, total = 0;
    for (int i = 0; i < policy_count; ++i)
        total += policies[i]->quantum == use ? 1 : 0;
    for (int i = 0; i < policy_count; ++i) {
        if (policies[i]->quantum != use)
            continue;
        fprintf(out, "%s%s", n == 0 ? " " : n + 1 == total ? " and " : ", ", policies[i]->name);
        ++n;
    }
}

// Writes the full rules from the registry: the names of the policies that imply the textbook mode,
// the common rules, a rule from each policy, the figures and the multiprocessor model. A policy
// added to the registry appears here without a change.
void print_rules(FILE *out) {
    fputs("The textbook mode (-a, or ", out);
    print_names(out, true, ", ");
    // Continues at the ")" that closes the list of names just printed, skipping the opening words
    // and the %s of the template.
    fputs(strchr(rules, ')'), out);
    for (int i = 0; i < policy_count; ++i) {
        const sched_policy *p = policies[i];
        fprintf(out, "%s\n", p->rule);
    }
    fputs(figures, out);
    fputs(multicpu_rules, out);
}

// Prints the usage: on standard output when asked for, else on standard error after a fault.
[[noreturn]] static void usage(const options_form *form, bool asked) {
    // The same text serves both uses. Only the stream, the long rules at the end and the exit
    // status depend on asked.
    FILE *out = asked ? stdout : stderr;
    fputs(form->usage_head, out);
    fputs("  -p POLICY   ", out);
    print_names(out, false, " or ");
    fprintf(out,
            " (default %s)\n"
            "  -q QUANTUM  the time slice, 0 to 2147483647 (default %s); 0 runs each task to\n"
            "              completion without -a, and is no limit under",
            default_policy, default_quantum);
    print_quantum_users(out, QUANTUM_OR_ZERO);
    fputs(" with it; with -a\n             ", out);
    print_quantum_users(out, QUANTUM_UNUSED);
    fputs(" take none,", out);
    print_quantum_users(out, QUANTUM_NEEDED);
    fprintf(out, " need 1 or more\n"
                 "  -a, --arrivals     honour arrival times and I/O patterns (the textbook mode)\n"
                 "  --arrivals-first   at one instant, arrivals and I/O ends join first\n"
                 "  --explain          a \"#\" line with the reason for every decision\n");
    // An option that no registered policy claims is left out of the usage, and the null check also
    // protects p->name below.
    for (const own_option &o : own_options) {
        const sched_policy *p = owner_of(o.name);
        if (p == nullptr)
            continue;
        fputs("  ", out);
        // The usage text is itself the format here, so a literal percent sign in own_options would
        // have to be doubled.
        fprintf(out, o.usage, p->name);
        fputs("\n", out);
    }
    for (const mp_option &mp : mp_options)
        fprintf(out, "  %s\n", mp.usage);
    if (form->files_help != nullptr)
        fputs(form->files_help, out);
    // After a fault the rules are left out, so that the error line printed before the usage is not
    // pushed far up by them.
    if (asked)
        print_rules(out);
    exit(asked ? 0 : form->usage_status);
}

// Reports a fault in the command line and does not return, which lets callers go on as if the
// value were good. A form with a refuse function gets the whole message as one string and no usage
// is printed; otherwise the message and the usage go to standard error and usage ends the program.
[[noreturn]] static void bad_usage(const options_form *form, const char *what, const char *arg) {
    if (form->refuse != nullptr) {
        char *message = nullptr;
        size_t n = 0;
        // The memory stream grows as needed, so an argument of any length fits in the message.
        // fclose must come before message is read, as it completes the buffer.
        FILE *text = open_memstream(&message, &n);
        if (text != nullptr) {
            fprintf(text, "%s%s", what, arg);
            fclose(text);
        }
        // If the stream could not be opened, the message goes out without the argument. The exit
        // below covers a refuse that returns.
        form->refuse(message != nullptr ? message : what);
        exit(1);
    }
    fprintf(stderr, "%s: %s%s\n", form->program, what, arg);
    usage(form, false);
}
// "Q0,Q1,...": each a quantum of 1 or more; returns how many, or 0 when the text is not such.
static int read_quanta(const char *text, int *quanta) {
    // The text is cut up in a copy, so the original argument stays whole for the error message.
    // 1023 characters fit with the final null; longer text is refused before the copy.
    char copy[1024];
    if (strlen(text) >= sizeof copy)
        return 0;
    strcpy(copy, text);
    int n = 0;
    // With "10,20,40" the first comma becomes a null and "10" is parsed into quanta[0], then "20"
    // into quanta[1]. "40" has no comma after it, so n is 2 and the result is 3.
    for (char *start = copy;; ++n) {
        char *comma = strchr(start, ',');
        if (comma != nullptr)
            *comma = '\0';
        long q = 0;
        // The count is tested before the store below, so an entry past MAX_LEVELS is refused and
        // not written. Entries already stored stay in quanta on failure; the caller then ends the
        // program.
        if (n == MAX_LEVELS || !parse_decimal(start, 1, INT_MAX, &q))
            return 0;
        quanta[n] = static_cast<int>(q);
        if (comma == nullptr)
            return n + 1;
        start = comma + 1;
    }
}

// The value of a numeric option from lo to hi, or a usage error naming the option.
static long number(const options_form *form, const char *option, const char *value, long lo,
                   long hi) {
    // The callers that cast the result to int rely on hi being at most INT_MAX; bad_usage does not
    // return, so v is within lo and hi at the return.
    long v = 0;
    if (!parse_decimal(value, lo, hi, &v)) {
        char what[100];
        snprintf(what, sizeof what, "%s must be a decimal number from %ld to %ld: ", option, lo,
                 hi);
        bad_usage(form, what, value);
    }
    return v;
}

// What was given on the command line, before the checks that need all of it.
struct given {
    // The build's default until -p is read; when -p is given more than once, the last one counts.
    const sched_policy *policy;
    // A long because parse_decimal writes one. Both places that set it limit it to INT_MAX, so
    // finish_options may cast it to int.
    long quantum;
    int quanta; // how many --quanta gave; 0: none
    // Tells a typed --levels from the default of 3, which the settings alone cannot do.
    bool levels;
    // Has the same index as own_options. An entry is null when the option was not given, else the
    // name without its dashes.
    const char *own[sizeof own_options / sizeof own_options[0]]; // the policies' options given
    const char *mp_given;                                        // an option of --cpus's, not it
};

static void finish_options(const options_form *form, const given *g, lab_options *o);

// Fills o in three stages: the defaults, then the options in the order typed, then the file names.
// Checks between options are left to finish_options, so their order on the command line does not
// matter: "--levels 4 -p mlfq" is treated like "-p mlfq --levels 4".
void read_options(int argc, char **argv, const options_form *form, lab_options *o) {
    given g = {};
    // The build's default must be a classic policy, one that also runs without -a; otherwise a
    // plain command line would switch to the textbook mode.
    g.policy = find_policy(default_policy);
    // The build-time default is read as a decimal number: 010 is 10, never octal.
    bool default_ok = parse_decimal(default_quantum, 0, INT_MAX, &g.quantum);
    if (g.policy == nullptr || !g.policy->classic || !default_ok)
        bad_usage(form, "this build's default policy or quantum is wrong: ", default_policy);
    *o = {};
    lab_settings *s = &o->settings;
    // These values are repeated as words in the usage texts of mp_options and own_options, so a
    // change here needs the same change there.
    s->levels = 3;
    s->allot = 1;
    s->seed = 1;
    s->latency = 48;
    s->min_slice = 6;
    s->request = 3;
    // One processor means that --cpus was not given, since the option itself accepts 2 or more.
    // finish_options relies on this.
    s->cpus = 1;
    s->peek = 30;
    s->cache = 100;
    s->warmup = 10;
    s->warm_rate = 2;

    // The 5 extra places are the four entries written here and a last one left all zero, which
    // getopt_long needs to find the end of the table.
    static option longs[sizeof own_options / sizeof own_options[0] + MP_OPTIONS + 5] = {
        {"help", no_argument, nullptr, 'h'},
        {"arrivals", no_argument, nullptr, 'a'},
        {"arrivals-first", no_argument, nullptr, ARRIVALS_FIRST},
        {"explain", no_argument, nullptr, EXPLAIN}};
    size_t n = 4;
    for (const mp_option &mp : mp_options)
        longs[n++] = {mp.name, mp.argument, nullptr, mp.id};
    for (const own_option &own : own_options)
        longs[n++] = {own.name, required_argument, nullptr, own.id};
    opterr = 0; // the messages below, not getopt's
    int c;
    // The leading ":" in the short options makes getopt_long return ':' for a missing value and
    // '?' for an unknown option, so the two get different messages.
    while ((c = getopt_long(argc, argv, ":hap:q:", longs, nullptr)) != -1) {
        const char *word = argv[optind - 1]; // the option as typed, for the messages
        // Notes which policy options were typed. Whether they suit the policy is checked later,
        // since a -p may still follow.
        for (size_t i = 0; i < sizeof own_options / sizeof own_options[0]; ++i)
            if (own_options[i].id == c)
                g.own[i] = own_options[i].name;
        switch (c) {
        case 'h':
            // A form with a refuse function takes a request for help as a fault. Otherwise usage
            // exits, so control does not run on into the next case.
            if (form->refuse != nullptr)
                bad_usage(form, "asks for help: ", word);
            usage(form, true);
        case 'a':
            o->arrivals = true;
            break;
        case 'p':
            g.policy = find_policy(optarg);
            if (g.policy == nullptr) {
                char what[200];
                // snprintf returns the length it wanted, so at could pass the end of what and the
                // size left would wrap round. Stopping at 150 of the 200 bytes leaves room for one
                // more joint and name, which must take less than 50.
                int at = snprintf(what, sizeof what, "unknown policy (want ");
                for (int i = 0; i < policy_count && at < 150; ++i)
                    at += snprintf(what + at, sizeof what - static_cast<size_t>(at), "%s%s",
                                   i == 0                  ? ""
                                   : i + 1 == policy_count ? " or "
                                                           : ", ",
                                   policies[i]->name);
                snprintf(what + at, sizeof what - static_cast<size_t>(at), "): ");
                bad_usage(form, what, optarg);
            }
            break;
        case 'q':
            // The tests of the first character refuse a signed number such as "+5" or "-0",
            // whatever parse_decimal makes of it.
            if (!parse_decimal(optarg, 0, INT_MAX, &g.quantum) || optarg[0] == '-' ||
                optarg[0] == '+')
                bad_usage(form,
                          "the quantum must be a decimal number from 0 to 2147483647: ", optarg);
            break;
        case ARRIVALS_FIRST:
            s->arrivals_first = true;
            break;
        case EXPLAIN:
            s->explain = true;
            break;
        case LEVELS:
            s->levels = static_cast<int>(number(form, "--levels", optarg, 1, MAX_LEVELS));
            g.levels = true;
            break;
        case QUANTA:
            // The quanta go straight into the settings. Only their number is kept in g, for
            // finish_options to set or compare the levels.
            g.quanta = read_quanta(optarg, s->quanta);
            if (g.quanta == 0)
                bad_usage(
                    form,
                    "--quanta wants quanta of 1 or more separated by commas, at most 64: ", optarg);
            break;
        case ALLOT:
            s->allot = static_cast<int>(number(form, "--allot", optarg, 1, INT_MAX));
            break;
        case BOOST:
            s->boost = static_cast<int>(number(form, "--boost", optarg, 0, INT_MAX));
            break;
        case CPUS:
            s->cpus = static_cast<int>(number(form, "--cpus", optarg, 2, 64));
            break;
        case PER_CPU:
            s->per_cpu = true;
            // Only the last of these options is remembered, which is enough for the error message
            // when --cpus is missing. --cpus itself does not set it.
            g.mp_given = "--per-cpu";
            break;
        case PEEK:
            s->peek = static_cast<int>(number(form, "--peek", optarg, 0, INT_MAX));
            g.mp_given = "--peek";
            break;
        case CACHE:
            s->cache = static_cast<int>(number(form, "--cache", optarg, 0, INT_MAX));
            g.mp_given = "--cache";
            break;
        case WARMUP:
            s->warmup = static_cast<int>(number(form, "--warmup", optarg, 0, INT_MAX));
            g.mp_given = "--warmup";
            break;
        case WARM_RATE:
            s->warm_rate = static_cast<int>(number(form, "--warm-rate", optarg, 1, INT_MAX));
            g.mp_given = "--warm-rate";
            break;
        case SEED:
            // The lower bound of 0 keeps the cast to unsigned from turning a negative number into
            // a huge seed.
            s->seed = static_cast<uint64_t>(number(form, "--seed", optarg, 0, LONG_MAX));
            break;
        case LATENCY:
            s->latency = static_cast<int>(number(form, "--latency", optarg, 1, INT_MAX));
            break;
        case MIN_SLICE:
            s->min_slice = static_cast<int>(number(form, "--min-slice", optarg, 1, INT_MAX));
            break;
        case SLICE:
            s->request = static_cast<int>(number(form, "--slice", optarg, 1, INT_MAX));
            break;
        case ':':
            bad_usage(form, "this option needs a value: ", word);
        default:
            bad_usage(form, "unknown option: ", word);
        }
    }
    // From here optind is the index of the first argument that is not an option. A form with no
    // files refuses it.
    if (form->files == 0 && optind < argc)
        bad_usage(form, "names a file: ", argv[optind]);
    // Exactly two names must be left. The strings are not copied: files points into argv.
    if (form->files == 2) {
        if (optind + 2 != argc)
            bad_usage(form, "want two files, the task list and the answer", "");
        o->files[0] = argv[optind];
        o->files[1] = argv[optind + 1];
    } else {
        // Here the file is optional, and files[0] stays null without one. A "-" is turned into
        // null too, so later code has one case to handle and not two.
        if (optind < argc)
            o->files[0] = argv[optind];
        if (optind + 1 < argc)
            bad_usage(form, "more than one task file: ", argv[optind + 1]);
        if (o->files[0] != nullptr && strcmp(o->files[0], "-") == 0)
            o->files[0] = nullptr;
    }
    finish_options(form, &g, o);
}

// Derives the rest of the record and checks the options that must agree.
static void finish_options(const options_form *form, const given *g, lab_options *o) {
    // Runs after the whole command line is read. The checks come in a fixed order and the first
    // that fails ends the program, so one fault is reported at a time.
    lab_settings *s = &o->settings;
    s->quantum = static_cast<int>(g->quantum);
    s->policy = g->policy;
    // Three things lead to the textbook mode: -a, a policy that has no classic run, or several
    // processors. The tests below and list_rules use this and not arrivals alone.
    o->textbook = o->arrivals || !g->policy->classic || s->cpus > 1;
    if (g->mp_given != nullptr && s->cpus == 1)
        bad_usage(form, "this option is for --cpus only: ", g->mp_given);
    // The message lists the policies that can run on several processors, with the same limit of
    // 150 on the text as for an unknown policy.
    if (s->cpus > 1 && !g->policy->multiprocessor) {
        char what[200];
        int at = snprintf(what, sizeof what, "with --cpus the policy is");
        for (int i = 0; i < policy_count; ++i)
            if (policies[i]->multiprocessor && at < 150)
                at += snprintf(what + at, sizeof what - static_cast<size_t>(at), " %s",
                               policies[i]->name);
        snprintf(what + at, sizeof what - static_cast<size_t>(at), ", not -p ");
        bad_usage(form, what, g->policy->name);
    }
    if (s->cpus > 1 && s->arrivals_first)
        bad_usage(form, "--cpus has an instant order of its own: ", "--arrivals-first");
    // A quantum of 0 means no limit to some policies, but the multiprocessor model needs a real
    // slice. This also catches a build whose default quantum is 0.
    if (s->cpus > 1 && g->quantum == 0)
        bad_usage(form, "with --cpus the quantum must be 1 or more: -q ", "0");
    // Each policy option typed must belong to the policy finally chosen. For example, --seed with
    // a policy that does not list "seed" stops here, and the message names the policy that does.
    for (const char *own : g->own) {
        if (own == nullptr)
            continue;
        const sched_policy *p = owner_of(own);
        if (p != g->policy) {
            char what[100];
            snprintf(what, sizeof what, "this option is for -p %s only: --", p->name);
            bad_usage(form, what, own);
        }
    }
    // The names of the policies that imply the textbook mode have no fixed length, so the message
    // is built in a memory stream and not in an array.
    if (s->arrivals_first && !o->textbook) {
        char *what = nullptr;
        size_t n = 0;
        FILE *text = open_memstream(&what, &n);
        if (text != nullptr) {
            fputs("this option is for the textbook mode only (-a, ", text);
            print_names(text, true, ", ");
            fputs("): ", text);
            fclose(text);
        }
        bad_usage(form, what != nullptr ? what : "", "--arrivals-first");
    }
    // Both options may be given when they agree: --levels 3 with --quanta 10,20,40 passes,
    // --levels 2 with it does not.
    if (g->quanta != 0 && g->levels && s->levels != g->quanta)
        bad_usage(form, "--levels and --quanta give different numbers of levels: ", "--quanta");
    // The list decides the number of levels when there is one. Without it every level gets the
    // quantum of -q, so with the defaults of 3 and 80 the first three entries are 80. Afterwards
    // quanta is set for all levels in use.
    if (g->quanta != 0) {
        s->levels = g->quanta;
    } else {
        for (int i = 0; i < s->levels; ++i)
            s->quanta[i] = s->quantum;
    }
    // The quantum is needed unless each level's is given.
    if (g->policy->quantum == QUANTUM_NEEDED && g->quanta == 0 && s->quantum == 0)
        bad_usage(form, "this policy needs a quantum of 1 or more: -p ", g->policy->name);
}

// Turns the finished options into the rules for reading a task list. It must run after
// read_options, as it uses the policy and textbook. The braces fill the fields by position, so
// their order must match task_list_rules.
void list_rules(const lab_options *o, const char *program, int status, bool keyed,
                task_list_rules *rules) {
    const sched_policy *p = o->settings.policy;
    // Static because rules keeps a pointer to it after the return. A second call writes over the
    // same text, so two rules records share one message.
    static char why[100];
    *rules = {program, status, o->arrivals, o->textbook, keyed || o->textbook, false, 0, 0, why};
    if (!o->textbook)
        return; // the classic run takes any priority
    // Tickets have no upper limit but that of an int. A policy with another kind of priority keeps
    // priority_range false and the zero bounds set above.
    if (p->priority == PRIORITY_TICKETS) {
        snprintf(why, sizeof why, "-p %s needs 1 or more tickets (the priority)", p->name);
        rules->priority_range = true;
        rules->priority_lo = 1;
        rules->priority_hi = INT_MAX;
    } else if (p->priority == PRIORITY_NICE) {
        snprintf(why, sizeof why, "the nice value (the priority) must be from -20 to 19");
        // This second text is a format: its %d stands for the priority that was out of range.
        rules->priority_value_why = "the nice value %d (the priority) is outside -20..19";
        rules->priority_range = true;
        rules->priority_lo = -20;
        rules->priority_hi = 19;
    }
}
