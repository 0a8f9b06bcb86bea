#!/usr/bin/env bash
# Times schedsim (round robin, quantum 80) on generated task lists of 10,000, 100,000 and 1,000,000
# tasks of four shapes:
#   a  priorities distinct and in random order, lengths 1..200
#   b  priorities 1 to 10 at random, the same lengths
#   c  priorities already ascending, the same lengths
#   d  the convoy: distinct random priorities, n - 1 tasks of length 1..80 and one of length 80 n,
#      which runs alone for n rounds after the others have finished
# For each it prints the time per printed line (trace and report lines) and the ratios b/a, c/a
# and d/a of those; they should stay within 3 at 1,000,000 tasks. The last column compares
# schedsim on list a with `LC_ALL=C sort -s -n -k5,5 --parallel=1` of the same list, timed side by
# side in this run; it should stay at 0.6 or below at 1,000,000 tasks. Times are processor time
# (user + system), the best of three runs, so that other work on the machine disturbs them little.
#
# Then the textbook mode (-a): 1,000,000 tasks in random order, arrival times at random from 0 to
# 100 n - 1 (so that the processor is busy about as long as it is offered work, with queues that
# grow and drain), lengths 1..200, priorities (and tickets) 1..100, under each of the eight
# policies with the default quantum of 80. For each it prints the lines printed (arrivals, slices,
# idle stretches, report), the time per line and the ratio of that to list a's at 1,000,000 tasks
# in the table above; each should stay within 3.
#
# Last the multiprocessor model: 100,000 tasks arriving at random from 0 to 12.5 n - 1 (so that
# eight processors are busy about as long as they are offered work), lengths 1..200, priorities
# 1..100, working sets (ws=) 1..40, on 8 processors with a queue and a cache each (schedsim -a -p
# rr --cpus 8 --per-cpu, the model's other settings at their defaults). It prints the lines, the
# time per line, and its ratio to list a's at the same size, 100,000 tasks ("/a"; it should stay
# within 3), and to list a's at 1,000,000 tasks ("/a 1M", where the fixed costs of a run weigh
# less).
#
# With a reference build (another build of schedsim, an earlier one, say) the same runs are timed
# with it too, each run of one beside the same run of the other, and below each line of figures
# come the reference's figures ("reference") and the ratios of this build's to them ("ratio":
# below 1 where this build is the quicker). The two builds must print the same bytes; where they
# do not, the line says so.
# Usage: bench/schedsim.sh [build-dir [reference-build-dir]]   (default build-dir: the build
#        folder beside this script's folder, so the script runs from any folder)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
bin="$build/bin/schedsim"
[ -x "$bin" ] || { echo "build first: $bin not found" >&2; exit 1; }
ref=""
if [ $# -ge 2 ]; then
    ref="$2/bin/schedsim"
    [ -x "$ref" ] || { echo "reference build: $ref not found" >&2; exit 1; }
fi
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
            pri = kind == "b" ? ten : kind == "c" ? i : p[i]
            if (kind == "d") len = i == int(n / 2) ? 80 * n : 1 + int(rand() * 80)
            printf "n 0 T%d %d %d\n", i, len, pri
        }
    }'
}

# Processor seconds of one run of a command (its output is thrown away).
cpu_once() {
    { TIMEFORMAT='%U %S'; time "$@" > /dev/null; } 2>&1 | awk '{ print $1 + $2 }'
}

smaller() {
    awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'
}

# Processor seconds of the best of three runs of a command.
cpu_seconds() {
    local best="" t
    for _ in 1 2 3; do
        t=$(cpu_once "$@")
        best=$(smaller "$best" "$t")
    done
    echo "$best"
}

# The best of three runs of schedsim with these arguments: "SECONDS", or with a reference build
# "SECONDS REFERENCE-SECONDS", the runs of the two taking turns.
schedsim_seconds() {
    local best="" best_ref="" t
    for _ in 1 2 3; do
        t=$(cpu_once "$bin" "$@")
        best=$(smaller "$best" "$t")
        if [ -n "$ref" ]; then
            t=$(cpu_once "$ref" "$@")
            best_ref=$(smaller "$best_ref" "$t")
        fi
    done
    echo "$best $best_ref"
}

# Says so when the reference prints other bytes than this build for these arguments.
same_output() {
    if [ -n "$ref" ] && ! cmp -s <("$bin" "$@") <("$ref" "$@"); then
        echo "   (the reference prints other bytes for: schedsim $*)"
    fi
    return 0
}

table_line() { # label a b c d ta ts
    awk -v label="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" -v ta="$6" -v ts="$7" 'BEGIN {
        printf "%10s %11.1f %11.1f %11.1f %11.1f %6.2f %6.2f %6.2f %7.2f\n", label, a, b, c, d,
               b / a, c / a, d / a, ta / ts }'
}

printf '%10s %11s %11s %11s %11s %6s %6s %6s %7s\n' tasks "a ns/line" "b ns/line" \
    "c ns/line" "d ns/line" "b/a" "c/a" "d/a" "a/sort"
for n in 10000 100000 1000000; do
    declare -A per_line=() ref_line=()
    for kind in a b c d; do
        generate "$n" "$kind" > "$tmp/$kind"
        lines=$("$bin" < "$tmp/$kind" | wc -l)
        read -r t t_ref <<< "$(schedsim_seconds "$tmp/$kind")"
        per_line[$kind]=$(awk -v t="$t" -v l="$lines" 'BEGIN { print t / l * 1e9 }')
        [ "$kind" = a ] && ta=$t
        if [ -n "$ref" ]; then
            ref_line[$kind]=$(awk -v t="$t_ref" -v l="$lines" 'BEGIN { print t / l * 1e9 }')
            [ "$kind" = a ] && ta_ref=$t_ref
        fi
    done
    tsort=$(cpu_seconds env LC_ALL=C sort -s -n -k5,5 --parallel=1 "$tmp/a")
    table_line "$n" "${per_line[a]}" "${per_line[b]}" "${per_line[c]}" "${per_line[d]}" \
        "$ta" "$tsort"
    if [ -n "$ref" ]; then
        table_line reference "${ref_line[a]}" "${ref_line[b]}" "${ref_line[c]}" \
            "${ref_line[d]}" "$ta_ref" "$tsort"
        awk -v a="${per_line[a]}" -v b="${per_line[b]}" -v c="${per_line[c]}" \
            -v d="${per_line[d]}" -v ra="${ref_line[a]}" -v rb="${ref_line[b]}" \
            -v rc="${ref_line[c]}" -v rd="${ref_line[d]}" 'BEGIN {
            printf "%10s %11.2f %11.2f %11.2f %11.2f %6.2f %6.2f %6.2f %7.2f\n", "ratio",
                   a / ra, b / rb, c / rc, d / rd, (b / a) / (rb / ra), (c / a) / (rc / ra),
                   (d / a) / (rd / ra), a / ra }'
        for kind in a b c d; do
            same_output "$tmp/$kind"
        done
    fi
    if [ "$n" = 100000 ]; then
        a_hundred_thousand=${per_line[a]}
        [ -n "$ref" ] && a_hundred_thousand_ref=${ref_line[a]}
    fi
    if [ "$n" = 1000000 ]; then
        a_million=${per_line[a]}
        [ -n "$ref" ] && a_million_ref=${ref_line[a]}
    fi
    unset per_line ref_line
done

generate_arrivals() { # n
    awk -v n="$1" 'BEGIN {
        srand(11)
        for (i = 0; i < n; i++)
            printf "n %d T%d %d %d\n", int(rand() * 100 * n), i, 1 + int(rand() * 200),
                   1 + int(rand() * 100)
    }'
}

n=1000000
generate_arrivals "$n" > "$tmp/arrivals"
echo
printf '%10s %11s %11s %6s\n' "-a policy" lines "ns/line" "/a"
for policy in fifo sjf pri rr stcf mlfq lottery stride; do
    lines=$("$bin" -a -p "$policy" "$tmp/arrivals" | wc -l)
    read -r t t_ref <<< "$(schedsim_seconds -a -p "$policy" "$tmp/arrivals")"
    awk -v p="$policy" -v l="$lines" -v t="$t" -v a="$a_million" 'BEGIN {
        printf "%10s %11d %11.1f %6.2f\n", p, l, t / l * 1e9, t / l * 1e9 / a }'
    if [ -n "$ref" ]; then
        awk -v l="$lines" -v t="$t" -v r="$t_ref" -v a="$a_million_ref" 'BEGIN {
            printf "%10s %11s %11.1f %6.2f\n", "reference", "", r / l * 1e9, r / l * 1e9 / a
            printf "%10s %11s %11.2f\n", "ratio", "", t / r }'
        same_output -a -p "$policy" "$tmp/arrivals"
    fi
done

generate_multicpu() { # n
    awk -v n="$1" 'BEGIN {
        srand(13)
        for (i = 0; i < n; i++)
            printf "n %d T%d %d %d ws=%d\n", int(rand() * 12.5 * n), i, 1 + int(rand() * 200),
                   1 + int(rand() * 100), 1 + int(rand() * 40)
    }'
}

generate_multicpu 100000 > "$tmp/multicpu"
mp=(-a -p rr --cpus 8 --per-cpu "$tmp/multicpu")
echo
printf '%10s %11s %11s %6s %6s\n' "--cpus 8" lines "ns/line" "/a" "/a 1M"
lines=$("$bin" "${mp[@]}" | wc -l)
# A reference build from before the model cannot run it: then only this build is timed.
if [ -n "$ref" ] && ! "$ref" "${mp[@]}" > /dev/null 2>&1; then
    echo "   (the reference cannot run: schedsim ${mp[*]})"
    ref=""
fi
read -r t t_ref <<< "$(schedsim_seconds "${mp[@]}")"
awk -v l="$lines" -v t="$t" -v a="$a_hundred_thousand" -v m="$a_million" 'BEGIN {
    printf "%10s %11d %11.1f %6.2f %6.2f\n", "per-cpu", l, t / l * 1e9, t / l * 1e9 / a,
           t / l * 1e9 / m }'
if [ -n "$ref" ]; then
    awk -v l="$lines" -v t="$t" -v r="$t_ref" -v a="$a_hundred_thousand_ref" \
        -v m="$a_million_ref" 'BEGIN {
        printf "%10s %11s %11.1f %6.2f %6.2f\n", "reference", "", r / l * 1e9, r / l * 1e9 / a,
               r / l * 1e9 / m
        printf "%10s %11s %11.2f\n", "ratio", "", t / r }'
    same_output "${mp[@]}"
fi
