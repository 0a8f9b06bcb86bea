#!/usr/bin/env bash
# Times schedsim (round robin) on generated task lists of 10,000, 100,000 and 1,000,000 tasks
# whose priorities are (a) distinct and in random order, (b) 1 to 10 at random, (c) already
# ascending. The lengths are the same random 1..200 in every column, so each column prints the
# same number of slices. Prints the time per task and the ratios b/a and c/a, measured side by
# side in one run; the time per task should stay close to flat down each column, and b/a and c/a
# should stay within 3 at 1,000,000 tasks.
# Usage: bench/schedsim.sh [build-dir]
set -euo pipefail
build=${1:-build}
bin="$build/bin/schedsim"
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

generate() { # n kind
    awk -v n="$1" -v kind="$2" 'BEGIN {
        srand(42)
        for (i = 0; i < n; i++) p[i] = i
        for (i = n - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = p[i]; p[i] = p[j]; p[j] = t }
        srand(7)
        for (i = 0; i < n; i++) {
            len = 1 + int(rand() * 200); ten = 1 + int(rand() * 10)
            pri = kind == "a" ? p[i] : kind == "b" ? ten : i
            printf "n 0 T%d %d %d\n", i, len, pri
        }
    }'
}

seconds() { # file
    local start end
    start=$(date +%s.%N)
    "$bin" < "$1" > /dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

printf '%10s %14s %14s %14s %8s %8s\n' tasks "a ns/task" "b ns/task" "c ns/task" "b/a" "c/a"
for n in 10000 100000 1000000; do
    for kind in a b c; do generate "$n" "$kind" > "$tmp/$kind"; done
    ta=$(seconds "$tmp/a"); tb=$(seconds "$tmp/b"); tc=$(seconds "$tmp/c")
    awk -v n="$n" -v a="$ta" -v b="$tb" -v c="$tc" 'BEGIN {
        printf "%10d %14.1f %14.1f %14.1f %8.2f %8.2f\n", n, a / n * 1e9, b / n * 1e9,
               c / n * 1e9, b / a, c / a }'
done
