#!/usr/bin/env bash
# Times one pass of lockpool over its 100 MiB pool against memset of a pool of the same size,
# measured side by side in one run, and prints the ratio (goal: at most 1.1).
# A small helper, compiled here, runs "lockpool 0" and times its "loop" lines; for the reference
# it forks a process that memsets its own 100 MiB pool pass after pass and prints the same lines,
# so that both are timed in the same way. The memset passes write non-zero values, as lockpool
# does (a pool of zeros is written faster on some machines). The first pass of each, which faults
# the pages in, is left out. The two take turns for six rounds of 20 passes each; the result is
# the median of the six rounds' ratios, so that a burst of other work on the machine during one
# round does not decide it.
# Usage: bench/lockpool.sh [build-dir], from any folder; the build is the project's build/ unless
# another is named.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
bin="$build/bin/lockpool"
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat > "$tmp/passes.cpp" <<'CPP'
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

static const size_t POOL = 104857600;
static const int PASSES = 20;
static const int ROUNDS = 6;

static double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The reference: memset passes over a pool of its own, with lockpool's "loop" lines.
[[noreturn]] static void memset_loop() {
    unsigned char *pool = static_cast<unsigned char *>(malloc(POOL));
    if (pool == nullptr)
        _exit(1);
    for (long pass = 0;; pass++) {
        memset(pool, static_cast<int>(pass % 255 + 1), POOL);
        asm volatile("" : : "r"(pool) : "memory"); // the pool counts as read: keep the memset
        fprintf(stderr, "loop %5ld\n", pass);
    }
}

// Seconds per pass of a running "lockpool 0" (bin) or of memset_loop (bin null): the time from
// the end of its first pass to the end of its last, over the number of passes between. (One
// interval at a time says little: a reader held up by other work reads several lines at once.)
static double pass_time(const char *bin) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        if (bin == nullptr)
            memset_loop();
        execl(bin, bin, "0", (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    FILE *in = fdopen(fds[0], "r");
    int lines = 0;
    double first = 0, last = 0;
    char line[64];
    while (lines < PASSES + 1 && fgets(line, sizeof line, in) != nullptr) {
        last = now();
        if (lines++ == 0)
            first = last;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fclose(in);
    return lines == PASSES + 1 ? (last - first) / PASSES : -1;
}

static void show(const char *name, double seconds) {
    printf("%-24s %8.2f ms %8.2f GB/s\n", name, seconds * 1e3, POOL / seconds / 1e9);
}

int main(int, char **argv) {
    // The two take turns, each going first in every other round.
    std::vector<double> m, l;
    for (int round = 0; round < ROUNDS; round++) {
        bool memset_first = round % 2 == 0;
        double a = pass_time(memset_first ? nullptr : argv[1]);
        double b = pass_time(memset_first ? argv[1] : nullptr);
        if (a < 0 || b < 0)
            return 1;
        m.push_back(memset_first ? a : b);
        l.push_back(memset_first ? b : a);
    }
    std::vector<double> ratios;
    for (int round = 0; round < ROUNDS; round++)
        ratios.push_back(l[round] / m[round]);
    show("memset pass (median)", median(m));
    show("lockpool 0 pass (median)", median(l));
    printf("%-24s", "ratios of the rounds");
    for (double r : ratios)
        printf(" %.2f", r);
    printf("\n%-24s %8.2f (goal: at most 1.1)\n", "ratio lockpool/memset", median(ratios));
    return 0;
}
CPP
g++ -O2 -std=c++20 -o "$tmp/passes" "$tmp/passes.cpp"
"$tmp/passes" "$bin"
