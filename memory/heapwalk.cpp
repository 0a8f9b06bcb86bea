// heapwalk: keeps a ring of heap blocks of random sizes and shows where they end up.
//
// Builds a ring of ACTIVE list records, then walks it COUNT times: at every step it frees the
// block that the current record holds and allocates one of a random size in its place, so the
// heap sees first-in, first-out frees mixed with allocations of varying size. At the end it
// prints the address and size of every block still held, in the order of the records.
//
// Usage: heapwalk [-a ACTIVE] [-c COUNT] [-l MINSIZE] [-m MAXSIZE] [-u MIN_UNIT]
//        A block has MINSIZE to MAXSIZE-1 units of MIN_UNIT bytes. The default ACTIVE, one
//        thousand million records, does not fit in memory: that run ends in "malloc error".
// Try:   heapwalk -a 10 -c 1000 | sort   and compare each address with its neighbour's.
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

struct mem_node {
    void *addr; // the block this record holds, or null
    int size;   // its requested size in bytes
    mem_node *next;
};

int ACTIVE = 1000000000;
int COUNT = 80000;
int MINSIZE = 400;
int MAXSIZE = 4000;
int MIN_UNIT = 1;

void die(const char *message) {
    fprintf(stderr, "%s\n", message);
    exit(1);
}

// Reads a value like atoi (a word that is not a number gives 0), but refuses one beyond an int.
static int value_of(const char *opt, const char *word) {
    errno = 0;
    long v = strtol(word, nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) {
        fprintf(stderr, "heapwalk: value %s of option %s does not fit in an int\n", word, opt);
        exit(1);
    }
    return static_cast<int>(v);
}

// Options -a, -c, -l, -m, -u, each followed by its value; only the letter after '-' counts.
// Other words are skipped.
void option(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '-')
            continue;
        int *global;
        switch (argv[i][1]) {
        case 'a':
            global = &ACTIVE;
            break;
        case 'c':
            global = &COUNT;
            break;
        case 'l':
            global = &MINSIZE;
            break;
        case 'm':
            global = &MAXSIZE;
            break;
        case 'u':
            global = &MIN_UNIT;
            break;
        default:
            continue;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "heapwalk: option %s needs a value\n", argv[i]);
            exit(1);
        }
        *global = value_of(argv[i], argv[i + 1]);
        i++;
    }
}

// The size formula needs a positive range and a positive unit, and every size must fit an int.
static void check_sizes() {
    if (MAXSIZE <= MINSIZE) {
        fprintf(stderr, "heapwalk: MAXSIZE (-m %d) must be greater than MINSIZE (-l %d)\n", MAXSIZE,
                MINSIZE);
        exit(1);
    }
    if (MIN_UNIT <= 0) {
        fprintf(stderr, "heapwalk: MIN_UNIT (-u %d) must be greater than 0\n", MIN_UNIT);
        exit(1);
    }
    long long range = static_cast<long long>(MAXSIZE) - MINSIZE;
    long long lo = static_cast<long long>(MINSIZE) * MIN_UNIT;
    long long hi = (static_cast<long long>(MAXSIZE) - 1) * MIN_UNIT;
    if (range > INT_MAX || lo < INT_MIN || hi > INT_MAX) {
        fprintf(stderr, "heapwalk: block sizes from %lld to %lld bytes overflow an int\n", lo, hi);
        exit(1);
    }
}

// Without an address-space limit, a ring too big for memory (the default one) would use up the
// machine's memory before malloc ever failed, and slowly. So, when none is set, limit the process
// to a sixteenth of the physical memory, at most 512 MiB; set a limit of your own (ulimit -v) for a
// bigger ring. (Not under AddressSanitizer, which reserves terabytes of address space.)
static void limit_address_space() {
#ifndef __SANITIZE_ADDRESS__
    const rlim_t MAX_LIMIT = 512UL << 20;
    rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) != 0) {
        perror("getrlimit");
        exit(1);
    }
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (rl.rlim_cur != RLIM_INFINITY || pages <= 0 || page_size <= 0)
        return;
    rl.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(page_size) / 16;
    if (rl.rlim_cur > MAX_LIMIT)
        rl.rlim_cur = MAX_LIMIT;
    if (setrlimit(RLIMIT_AS, &rl) != 0) {
        perror("setrlimit");
        exit(1);
    }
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
    mem_node head;
    option(argc, argv);
    check_sizes();
    limit_address_space();

    head.addr = nullptr;
    head.size = 0;
    mem_node *tail = &head;
    for (int i = 0; i < ACTIVE; i++) {
        mem_node *node = static_cast<mem_node *>(malloc(sizeof(mem_node)));
        if (node == nullptr)
            die("malloc error");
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
        if (cur->addr == nullptr)
            die("malloc error");
        cur = cur->next;
    }
    print_mem_list(&head);
    if (fflush(stdout) != 0) {
        perror("stdout");
        return 1;
    }
    return 0;
}
