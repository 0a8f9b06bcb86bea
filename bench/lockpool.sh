#!/usr/bin/env bash
# Times one pass of lockpool over its 100 MiB pool against memset of a pool of the same size,
# measured side by side in one run, and prints the ratio (goal: at most 1.1).
# A small helper, compiled here, runs "lockpool 0" and notes when each "loop" line arrives; for
# the reference it forks a process that memsets its own 100 MiB pool pass after pass and prints
# the same lines, timed the same way (a process timed from outside shows a slower pass on some
# machines than the same work timed inside one, so both sides are timed from outside). The
# memset passes write non-zero values, as lockpool does (a pool of zeros is written faster on
# some machines). The first pass of each, which faults the pages in, is left out. Each round
# times memset, lockpool, memset again and compares lockpool with the faster memset; the median
# of five rounds is the result, so that a burst of other work on the machine does not decide it.
# Usage: bench/lockpool.sh [build-dir]
set -euo pipefail
build=${1:-build}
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
static const int PASSES = 12;
static const int ROUNDS = 5;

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

// Seconds between consecutive "loop" lines of a running "lockpool 0" (bin) or of memset_loop
// (bin null), after the first pass.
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
    std::vector<double> at;
    char line[64];
    while (at.size() < PASSES + 1 && fgets(line, sizeof line, in) != nullptr)
        at.push_back(now());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fclose(in);
    std::vector<double> t;
    for (size_t i = 1; i < at.size(); i++)
        t.push_back(at[i] - at[i - 1]);
    return t.size() < PASSES ? -1 : median(t);
}

int main(int, char **argv) {
    std::vector<double> ms, ls, ratios;
    for (int round = 0; round < ROUNDS; round++) {
        double m1 = pass_time(nullptr);
        double l = pass_time(argv[1]);
        double m2 = pass_time(nullptr);
        if (m1 < 0 || l < 0 || m2 < 0)
            return 1;
        double m = std::min(m1, m2);
        ms.push_back(m);
        ls.push_back(l);
        ratios.push_back(l / m);
    }
    double m = median(ms), l = median(ls);
    printf("%-22s %10.2f ms %8.2f GB/s\n", "memset pass", m * 1e3, POOL / m / 1e9);
    printf("%-22s %10.2f ms %8.2f GB/s\n", "lockpool 0 pass", l * 1e3, POOL / l / 1e9);
    printf("%-22s", "ratios of the rounds");
    for (double r : ratios)
        printf(" %.2f", r);
    printf("\n%-22s %10.2f (goal: at most 1.1)\n", "ratio lockpool/memset", median(ratios));
    return 0;
}
CPP
g++ -O2 -std=c++20 -o "$tmp/passes" "$tmp/passes.cpp"
"$tmp/passes" "$bin"
