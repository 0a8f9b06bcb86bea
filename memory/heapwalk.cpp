// heapwalk: keeps a ring of heap blocks of random sizes and shows where they end up.
//
// Builds a ring of ACTIVE list records, then walks it COUNT times: at every step it frees the
// block that the current record holds and allocates one of a random size in its place, so the
// heap sees first-in, first-out frees mixed with allocations of varying size. At the end it
// prints the address and size of every block still held, in the order of the records.
//
// Usage: heapwalk [-a ACTIVE] [-c COUNT] [-l MINSIZE] [-m MAXSIZE] [-u MIN_UNIT] [-h|--help]
//        A block has MINSIZE to MAXSIZE-1 units of MIN_UNIT bytes. The default ACTIVE, one
//        thousand million records, does not fit in memory: that run ends in "malloc error".
// Try:   heapwalk -a 10 -c 1000 | sort   and compare each address with its neighbour's.
#include "common.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

struct mem_node {
    void *addr; // the block this record holds, or null
    int size;   // its requested size in bytes
    mem_node *next;
};

// The tuning values, changed only by option(); the values here are the defaults.
int ACTIVE = 1000000000; // -a: records in the ring besides its head
int COUNT = 80000;       // -c: replacement steps
int MINSIZE = 400;       // -l: smallest block size, in units
int MAXSIZE = 4000;      // -m: upper bound of the block size, in units (never reached)
int MIN_UNIT = 1;        // -u: bytes in a unit

// Prints the usage, with each value's default, on standard output and ends with status 0.
[[noreturn]] static void usage() {
    printf("Usage: heapwalk [-a ACTIVE] [-c COUNT] [-l MINSIZE] [-m MAXSIZE] [-u MIN_UNIT]\n"
           "Keeps a ring of ACTIVE heap blocks and replaces them in turn, COUNT times in all, by\n"
           "blocks of random sizes from MINSIZE to MAXSIZE-1 units of MIN_UNIT bytes; then lists\n"
           "the address and size of every block still held. Each option takes the next word as\n"
           "its value; only the letter after the '-' counts (-active is -a).\n"
           "  -a ACTIVE    records in the ring (default %d: too many for memory,\n"
           "               so that run ends in \"malloc error\")\n"
           "  -c COUNT     replacement steps (default %d)\n"
           "  -l MINSIZE   smallest block size in units (default %d)\n"
           "  -m MAXSIZE   upper bound of the block size in units (default %d)\n"
           "  -u MIN_UNIT  bytes in a unit (default %d)\n",
           ACTIVE, COUNT, MINSIZE, MAXSIZE, MIN_UNIT);
    exit(0);
}

// Reads a value like atoi (a word that is not a number gives 0), but refuses one beyond an int.
static int value_of(const char *opt, const char *word) {
    errno = 0;
    long v = strtol(word, nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        fatal("heapwalk", 0, "value %s of option %s does not fit in an int", word, opt);
    return static_cast<int>(v);
}

// The tuning values as the command line sets them, before they replace the defaults.
struct settings {
    int active, count, minsize, maxsize, min_unit;
};

// Options -a, -c, -l, -m, -u, each followed by its value as the next word; only the letter after
// '-' counts, so -active is -a, and a value may itself begin with '-' (-u -4). Other words are
// skipped, an option word of another letter without taking a value. These rules are not
// getopt's (which would read -active as -a with the value "ctive"), hence the loop of our own.
// -h (or any word whose letter is h) and --help print the usage with the defaults: the values
// are gathered in a record first and set only once the whole line has been read.
void option(int argc, char **argv) {
    settings s = {ACTIVE, COUNT, MINSIZE, MAXSIZE, MIN_UNIT};
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '-')
            continue;
        if (argv[i][1] == 'h' || strcmp(argv[i], "--help") == 0)
            usage();
        int *value;
        switch (argv[i][1]) {
        case 'a':
            value = &s.active;
            break;
        case 'c':
            value = &s.count;
            break;
        case 'l':
            value = &s.minsize;
            break;
        case 'm':
            value = &s.maxsize;
            break;
        case 'u':
            value = &s.min_unit;
            break;
        default:
            continue;
        }
        if (i + 1 >= argc)
            fatal("heapwalk", 0, "option %s needs a value", argv[i]);
        *value = value_of(argv[i], argv[i + 1]);
        i++;
    }
    ACTIVE = s.active;
    COUNT = s.count;
    MINSIZE = s.minsize;
    MAXSIZE = s.maxsize;
    MIN_UNIT = s.min_unit;
}

// The size formula needs a positive range and a positive unit, and every size must fit an int.
static void check_sizes() {
    if (MAXSIZE <= MINSIZE)
        fatal("heapwalk", 0, "MAXSIZE (-m %d) must be greater than MINSIZE (-l %d)", MAXSIZE,
              MINSIZE);
    if (MIN_UNIT <= 0)
        fatal("heapwalk", 0, "MIN_UNIT (-u %d) must be greater than 0", MIN_UNIT);
    long long range = static_cast<long long>(MAXSIZE) - MINSIZE;
    long long lo = static_cast<long long>(MINSIZE) * MIN_UNIT;
    long long hi = (static_cast<long long>(MAXSIZE) - 1) * MIN_UNIT;
    if (range > INT_MAX || lo < INT_MIN || hi > INT_MAX)
        fatal("heapwalk", 0, "block sizes from %lld to %lld bytes overflow an int", lo, hi);
}

// Without an address-space limit, a ring too big for memory (the default one) would use up the
// machine's memory before malloc ever failed, and slowly. So, when none is set, limit the process
// to a sixteenth of the physical memory, at most 512 MiB; set a limit of your own (ulimit -v) for a
// bigger ring. (Not under AddressSanitizer, which reserves terabytes of address space.)
static void limit_address_space() {
#ifndef __SANITIZE_ADDRESS__
    const rlim_t MAX_LIMIT = 512UL << 20;
    rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) != 0)
        fatal("heapwalk", errno, "getrlimit");
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (rl.rlim_cur != RLIM_INFINITY || pages <= 0 || page_size <= 0)
        return;
    rl.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(page_size) / 16;
    if (rl.rlim_cur > MAX_LIMIT)
        rl.rlim_cur = MAX_LIMIT;
    if (setrlimit(RLIMIT_AS, &rl) != 0)
        fatal("heapwalk", errno, "setrlimit");
#endif
}

// Prints "address size" for every record after head that holds a block.
void print_mem_list(mem_node *head) {
    if (head == nullptr)
        return;
    for (mem_node *p = head->next; p != head && p != nullptr; p = p->next)
        if (p->addr != nullptr)
            printf("0x%08" PRIxPTR " 0x%08x\n", reinterpret_cast<uintptr_t>(p->addr),
                   static_cast<unsigned>(p->size));
}

int main(int argc, char **argv) {
    check_stdout_at_exit("heapwalk");
    mem_node head;
    option(argc, argv);
    check_sizes();
    limit_address_space();

    head.addr = nullptr;
    head.size = 0;
    mem_node *tail = &head;
    for (int i = 0; i < ACTIVE; i++) {
        mem_node *node = static_cast<mem_node *>(malloc(sizeof(mem_node)));
        // Status 1: a run that could not hold its blocks lists nothing, and a script that runs
        // it must not take that for success.
        if (node == nullptr) {
            fputs("malloc error\n", stderr); // the program's fixed text, byte for byte
            exit(1);
        }
        node->addr = nullptr;
        node->next = nullptr;
        tail->next = node;
        tail = node;
    }
    tail->next = &head;

    // Start at the last record; the head takes its turn like any other record.
    mem_node *cur = tail;
    for (int i = 0; i < COUNT; i++) {
        int r = static_cast<int>(random());
        int size = (r % (MAXSIZE - MINSIZE) + MINSIZE) * MIN_UNIT;
        if (cur->addr != nullptr)
            free(cur->addr);
        cur->size = size;
        cur->addr = malloc(static_cast<size_t>(size));
        if (cur->addr == nullptr) {
            fputs("malloc error\n", stderr); // the program's fixed text; status 1 as above
            exit(1);
        }
        cur = cur->next;
    }
    print_mem_list(&head);
    return 0;
}
