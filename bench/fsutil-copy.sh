#!/usr/bin/env bash
# Moves 1 GiB through a pipe into passthru and teecopy and out through another pipe, side by side
# with dd bs=1024 (the same block size: the goal is a ratio near 1) and tee, and prints each
# program's best time of several rounds and its ratio to its reference.
# Usage: bench/fsutil-copy.sh [build-dir] [rounds]   (from any folder; the build folder is the
# project's build/ unless given)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
rounds=${2:-3}
for p in passthru teecopy; do
    [ -x "$build/bin/$p" ] || { echo "build first: $build/bin/$p not found" >&2; exit 1; }
done
size=$((1024 * 1024 * 1024))

# Prints the seconds that one run of the copy command takes between two pipes.
seconds() {
    local start end
    start=$(date +%s.%N)
    head -c "$size" /dev/zero | "$@" | cat > /dev/null
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

best() { sort -n | head -1; }

declare -A times
for ((r = 1; r <= rounds; r++)); do
    # Each round runs every command once, so a busy moment of the machine hits them alike.
    times[dd]+="$(seconds dd bs=1024 status=none)"$'\n'
    times[passthru]+="$(seconds "$build/bin/passthru")"$'\n'
    times[tee]+="$(seconds tee /dev/null)"$'\n'
    times[teecopy]+="$(seconds "$build/bin/teecopy" /dev/null)"$'\n'
done

printf '%-10s %10s   %-10s %10s %8s\n' program seconds reference seconds ratio
for pair in "passthru dd" "teecopy tee"; do
    set -- $pair
    mine=$(printf '%s' "${times[$1]}" | best)
    ref=$(printf '%s' "${times[$2]}" | best)
    awk -v p="$1" -v m="$mine" -v r="$2" -v t="$ref" \
        'BEGIN { printf "%-10s %10.3f   %-10s %10.3f %8.2f\n", p, m, r, t, m / t }'
done
