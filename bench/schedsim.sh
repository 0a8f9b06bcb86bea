#!/usr/bin/env bash
# Times schedsim on generated task lists of 10,000, 100,000 and 1,000,000 tasks with distinct
# random priorities and prints the time per task; it should stay close to flat as n grows.
# Usage: bench/schedsim.sh [build-dir]
set -euo pipefail
build=${1:-build}
bin="$build/bin/schedsim"
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '%10s %12s %14s %8s\n' tasks seconds "ns per task" ratio
base=""
for n in 10000 100000 1000000; do
    # Distinct priorities 0..n-1 in random order; lengths 1..200.
    awk -v n="$n" 'BEGIN { srand(42); for (i = 0; i < n; i++) p[i] = i;
        for (i = n - 1; i > 0; i--) { j = int(rand() * (i + 1)); t = p[i]; p[i] = p[j]; p[j] = t }
        for (i = 0; i < n; i++) printf "n 0 T%d %d %d\n", i, 1 + int(rand() * 200), p[i] }' \
        > "$tmp/tasks"
    start=$(date +%s.%N)
    "$bin" < "$tmp/tasks" > /dev/null
    end=$(date +%s.%N)
    awk -v n="$n" -v s="$start" -v e="$end" -v base="$base" 'BEGIN {
        t = e - s; per = t / n * 1e9; r = (base == "") ? 1 : per / base;
        printf "%10d %12.3f %14.1f %8.2f\n", n, t, per, r }'
    [ -n "$base" ] || base=$(awk -v n="$n" -v s="$start" -v e="$end" 'BEGIN { print (e - s) / n * 1e9 }')
done
