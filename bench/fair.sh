#!/usr/bin/env bash
# Compares the shares that nice values give, in the model and on the kernel. Five mixes of
# CPU-bound tasks, all arriving at 0 (nice 0/0, 0/5, 0/10, -5/0/5 and 0/19), each run once by
# schedreal (the kernel's default policy, one process per task, all on one processor; a negative
# nice value needs root) and once by `schedsim -a -p eevdf`. For each task it prints its share of
# the processor over the time that all of them were ready (from the last arrival to the first
# end): its running time there over the time that all the tasks ran there, so that work of other
# programs on the same processor does not count. The kernel's "others" column is that work: the
# part of the window that none of the tasks had. Last, the largest difference between model and
# kernel, in percentage points. A real run differs a little every time and on every machine.
# Usage: bench/fair.sh [build-dir] [length]   (default: the build folder beside this script's
#        folder, so the script runs from any folder; tasks of 3000 units of 1 ms)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
length=${2:-3000}
for program in schedsim schedreal; do
    if [ ! -x "$build/bin/$program" ]; then
        echo "build first: $build/bin/$program not found" >&2
        exit 1
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The shares in a trace: "NAME SHARE OTHERS" a task, in percent of the window from the last
# arrival to the first end. SHARE is of the time the tasks ran in it, OTHERS of the whole window.
shares() {
    awk -F'\t' '
        $2 ~ /: arrives$/ { name = substr($2, 1, length($2) - 9); if ($1 > from) from = $1;
                            order[++tasks] = name; next }
        $2 ~ /: [0-9]+$/ { split($2, w, ": "); n++; start[n] = $1; len[n] = w[2]; who[n] = w[1];
                           end[w[1]] = $1 + w[2] }
        END {
            to = -1
            for (t in end) if (to < 0 || end[t] < to) to = end[t]
            for (i = 1; i <= n; i++) {
                a = start[i] > from ? start[i] : from
                b = start[i] + len[i] < to ? start[i] + len[i] : to
                if (b > a) { ran[who[i]] += b - a; all += b - a }
            }
            for (i = 1; i <= tasks; i++)
                printf "%s %.1f %.1f\n", order[i], 100 * ran[order[i]] / all,
                       100 * (1 - all / (to - from))
        }' "$1"
}

printf '%-9s %-5s %5s %7s %7s %6s %7s\n' mix task nice model kernel diff others
worst=0
worst_at=""
for mix in "0 0" "0 5" "0 10" "-5 0 5" "0 19"; do
    list="$tmp/list"
    : > "$list"
    i=0
    for nice in $mix; do
        i=$((i + 1))
        echo "n 0 T$i $length $nice" >> "$list"
    done
    "$build/bin/schedsim" -a -p eevdf "$list" > "$tmp/model"
    "$build/bin/schedreal" "$list" > "$tmp/kernel"
    shares "$tmp/model" > "$tmp/model-shares"
    shares "$tmp/kernel" > "$tmp/kernel-shares"
    label=${mix// //}
    set -- $mix
    while read -r name model _ && read -r _ kernel others <&3; do
        diff=$(awk -v m="$model" -v k="$kernel" 'BEGIN { printf "%+.1f", k - m }')
        printf '%-9s %-5s %5s %6s%% %6s%% %6s %6s%%\n' "$label" "$name" "$1" "$model" "$kernel" \
            "$diff" "$others"
        shift
        if awk -v d="$diff" -v w="$worst" 'BEGIN { exit !((d < 0 ? -d : d) > w) }'; then
            worst=${diff#[+-]}
            worst_at="$label, $name"
        fi
    done < "$tmp/model-shares" 3< "$tmp/kernel-shares"
done
echo "largest difference: $worst points ($worst_at)"
head -n 1 "$tmp/kernel" # schedreal's own line: the kernel's policy and slice
