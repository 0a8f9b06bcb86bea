#!/usr/bin/env bash
# Times one pass of lockpool over its 100 MiB pool against memset of a pool of the same size,
# measured side by side in one run, and prints the ratio (goal: at most 1.5).
# A small helper, compiled here, runs "lockpool 0", notes when each "loop" line arrives, and
# times memset passes over its own 100 MiB pool; the first pass of each, which faults the pages
# in, is left out. Usage: bench/lockpool.sh [build-dir]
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

static double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per memset pass over a pool whose pages are already in.
static double memset_pass(unsigned char *pool) {
    std::vector<double> t;
    for (int i = 0; i < PASSES; i++) {
        double start = now();
        memset(pool, i, POOL);
        t.push_back(now() - start);
        if (pool[POOL / 2] != i)
            abort();
    }
    return median(t);
}

// Seconds between consecutive "loop" lines of a running "lockpool 0", after its first pass.
static double lockpool_pass(const char *bin) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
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
    return t.empty() ? -1 : median(t);
}

int main(int, char **argv) {
    unsigned char *pool = static_cast<unsigned char *>(malloc(POOL));
    if (pool == nullptr)
        return 1;
    memset(pool, 0xff, POOL);
    double m1 = memset_pass(pool);
    double l = lockpool_pass(argv[1]);
    double m2 = memset_pass(pool);
    double m = std::min(m1, m2);
    if (l < 0)
        return 1;
    printf("%-22s %10.2f ms %8.2f GB/s\n", "memset pass", m * 1e3, POOL / m / 1e9);
    printf("%-22s %10.2f ms %8.2f GB/s\n", "lockpool 0 pass", l * 1e3, POOL / l / 1e9);
    printf("%-22s %10.2f (goal: at most 1.5)\n", "ratio lockpool/memset", l / m);
    return 0;
}
CPP
g++ -O2 -std=c++20 -o "$tmp/passes" "$tmp/passes.cpp"
"$tmp/passes" "$bin"
