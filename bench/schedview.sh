#!/usr/bin/env bash
# Times schedview on schedsim traces of 100,000, 1,000,000 and 4,000,000 slices (100 tasks in
# round robin), side by side with `wc -l` reading the same trace, and shows schedview's peak
# memory (with --svg, so both pictures are made). The time per line should stay close to flat and
# the memory should not grow with the number of slices.
# Then many tasks for many rounds (5,000 tasks x 1,000 rounds, 5,000,000 slices): the picture
# has one bar per task and pixel at most, and rows for the first 1,000 tasks only, so the SVG
# stays under a MB and the memory tens of MB.
# Then a trace of schedsim's textbook mode, where tasks arrive over time and leave for I/O: its
# time per line should stay close to the plain trace's.
# Last, the size of the picture of a trace with very many tasks: an MLFQ trace of 1,000,001
# lines, 499,998 tasks that arrive one after another. The picture draws at most 1,000 task rows
# and 30,000 bars, so that it stays a few hundred KB (all tasks drawn, it took 256 MB).
# Usage: bench/schedview.sh [build-dir]   (default: the build folder beside this script's folder)
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
sim="$build/bin/schedsim" view="$build/bin/schedview"
for bin in "$sim" "$view"; do
    [ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

seconds() { # seconds COMMAND...: the best of three runs with the trace on standard input
    local start end best=""
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" < "$tmp/trace" > /dev/null
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN {
            t = e - s; printf "%.3f", (b == "" || t < b) ? t : b }')
    done
    echo "$best"
}

measure() { # times schedview and wc -l on $tmp/trace, and schedview's peak memory
    lines=$(wc -l < "$tmp/trace")
    view_s=$(seconds "$view" --svg "$tmp/run.svg")
    wc_s=$(seconds wc -l)
    peak=$( { /usr/bin/time -f %M "$view" --svg "$tmp/run.svg" < "$tmp/trace" > /dev/null; } 2>&1 )
}

printf '%10s %12s %10s %8s %14s %8s %12s\n' slices schedview "wc -l" ratio "ns per line" flat "peak KiB"
base=""
for slices in 100000 1000000 4000000; do
    # 100 tasks of equal length, 80 a slice: slices / 100 slices each.
    awk -v len=$((slices / 100 * 80)) 'BEGIN { for (i = 0; i < 100; i++) printf "n 0 T%d %d %d\n", i, len, i }' \
        > "$tmp/tasks"
    "$sim" < "$tmp/tasks" > "$tmp/trace"
    measure
    per=$(awk -v t="$view_s" -v n="$lines" 'BEGIN { print t / n * 1e9 }')
    [ -n "$base" ] || base=$per
    awk -v n="$slices" -v v="$view_s" -v w="$wc_s" -v per="$per" -v base="$base" -v peak="$peak" 'BEGIN {
        printf "%10d %12.3f %10.3f %8.1f %14.1f %8.2f %12d\n", n, v, w, (w > 0 ? v / w : 0), per, per / base, peak }'
done

echo
printf '%8s %7s %10s %10s %8s %8s %12s %10s %8s\n' tasks rounds schedview "wc -l" ratio "ns/line" "peak KiB" "SVG KiB" bars
for shape in "1000 1000" "5000 1000"; do
    read -r tasks rounds <<< "$shape"
    awk -v n="$tasks" -v len=$((rounds * 80)) 'BEGIN { for (i = 0; i < n; i++) printf "n 0 T%d %d 1\n", i, len }' \
        > "$tmp/tasks"
    "$sim" < "$tmp/tasks" > "$tmp/trace"
    measure
    svg_k=$(( $(wc -c < "$tmp/run.svg") / 1024 ))
    bars=$(grep -c '</title></rect>' "$tmp/run.svg")
    awk -v n="$tasks" -v r="$rounds" -v v="$view_s" -v w="$wc_s" -v lines="$lines" -v peak="$peak" \
        -v svg="$svg_k" -v bars="$bars" 'BEGIN {
        printf "%8d %7d %10.3f %10.3f %8.1f %8.1f %12d %10d %8d\n", n, r, v, w, (w > 0 ? v / w : 0),
               v / lines * 1e9, peak, svg, bars }'
done

echo
printf '%10s %12s %10s %8s %14s %12s\n' lines schedview "wc -l" ratio "ns per line" "peak KiB"
# 100 tasks arriving every 10 units, each running 2,000 units in stretches of 20 between I/Os of
# 30, under round robin with a quantum of 10: slices, I/O and arrivals interleave.
awk 'BEGIN { for (i = 0; i < 100; i++) printf "n %d T%d 20000 1 20 30\n", 10 * i, i }' > "$tmp/tasks"
"$sim" -a -p rr -q 10 < "$tmp/tasks" > "$tmp/trace"
measure
awk -v v="$view_s" -v w="$wc_s" -v lines="$lines" -v peak="$peak" 'BEGIN {
    printf "%10d %12.3f %10.3f %8.1f %14.1f %12d\n", lines, v, w, (w > 0 ? v / w : 0), v / lines * 1e9, peak }'

echo
printf '%10s %8s %12s %12s %12s\n' lines tasks schedview "peak KiB" "SVG bytes"
# Each task arrives as the one before it ends and runs 5 units, within its first quantum; the
# processor idles only before the first.
awk 'BEGIN { for (i = 0; i < 499998; i++) printf "n %d T%d 5 1\n", 5 + 5 * i, i }' > "$tmp/tasks"
"$sim" -a -p mlfq -q 10 < "$tmp/tasks" > "$tmp/trace"
lines=$(wc -l < "$tmp/trace")
view_s=$(seconds "$view" --svg "$tmp/run.svg")
peak=$( { /usr/bin/time -f %M "$view" --svg "$tmp/run.svg" < "$tmp/trace" > /dev/null; } 2>&1 )
printf '%10d %8d %12.3f %12d %12d\n' "$lines" 499998 "$view_s" "$peak" "$(wc -c < "$tmp/run.svg")"
