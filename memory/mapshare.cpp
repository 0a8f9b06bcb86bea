// mapshare: a shared mapping made before fork is seen by both the parent and the child.
//
// Maps 16384 bytes shared (anonymous, or backed by the named file), forks, and uses the
// mapping's first int as a counter: the parent counts it up to 10000, printing every value,
// while the child watches the same int until it reaches 1000. All lines go to standard error,
// so the lines of the two processes interleave in the order in which they happen.
//
// Usage: mapshare [newfile]
//        mapshare -h|--help
// Try:   mapshare counter 2>&1 | grep -C2 'end child'   then   od -An -td4 -N4 counter
#include "common.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const size_t LENGTH = 16384;

static const char usage[] =
    "Usage: mapshare [newfile]\n"
    "Maps 16384 bytes shared (anonymous, or from newfile, created if need be), forks, and\n"
    "counts the mapping's first int up to 10000 in the parent while the child watches it\n"
    "reach 1000. All lines go to standard error.\n";

int main(int argc, char **argv) {
    check_stdout_at_exit("mapshare");
    answer_help(argc, argv, usage);
    int fd = -1;
    int flags = MAP_SHARED | MAP_ANONYMOUS;
    if (argc > 2) {
        fprintf(stderr, "Usage: %s [newfile]", argv[0]); // no newline: the program's fixed text
        exit(1);
    }
    if (argc == 2) {
        if ((fd = open(argv[1], O_RDWR | O_CREAT, 0666)) == -1) {
            fprintf(stderr, "can't open %s\n", argv[1]); // the name alone: the program's fixed text
            exit(1);
        }
        // The counter needs file behind it: a shorter file (a new one) is grown to 4 bytes.
        struct stat st;
        if (fstat(fd, &st) == -1 || (st.st_size < 4 && ftruncate(fd, 4) == -1)) {
            fprintf(stderr, "%s: %s\n", argv[1], strerror(errno)); // the program's fixed text
            exit(1);
        }
        flags = MAP_SHARED;
    }
    void *map = mmap(nullptr, LENGTH, PROT_READ | PROT_WRITE, flags, fd, 0);
    if (map == MAP_FAILED)
        fatal("mapshare", errno, "mmap");
    fprintf(stderr, "mapped %08" PRIxPTR "\n", reinterpret_cast<uintptr_t>(map));

    // Both processes read and write the whole int at once (atomically); no lock is needed,
    // since only the parent writes it after the fork.
    std::atomic_ref<int> counter(*static_cast<int *>(map));
    const auto relaxed = std::memory_order_relaxed;
    counter.store(0, relaxed);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == -1)
        fatal("mapshare", errno, "fork");
    if (pid == 0) {
        fprintf(stderr, "start child %d\n", counter.load(relaxed));
        while (counter.load(relaxed) < 1000) {
            // A parent that is gone (killed, or ended by a closed pipe) raises the counter no
            // more: stop watching instead of spinning on for ever.
            if (getppid() != parent)
                exit(1);
            msync(map, LENGTH, MS_ASYNC);
        }
        fprintf(stderr, "end child %d\n", counter.load(relaxed));
        exit(0);
    }
    counter.store(0, relaxed);
    sleep(1); // give the child time to start
    for (int i = 0; i < 10000; i++) {
        int value = counter.fetch_add(1, relaxed) + 1;
        fprintf(stderr, "parent %d\n", value);
        msync(map, LENGTH, MS_ASYNC);
    }
    msync(map, LENGTH, MS_ASYNC);
    fprintf(stderr, "end parent %d ", counter.load(relaxed));
    wait(nullptr);
    fprintf(stderr, "%d\n", counter.load(relaxed));
    return 0;
}
