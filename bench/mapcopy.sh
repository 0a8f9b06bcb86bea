#!/usr/bin/env bash
# Copies a 1 GiB file with cp, mapcopy and mapcopy-advise, taking turns, three times each, and
# prints each program's median time and its ratio to cp's. Every copy goes to a new destination,
# which is removed before the next run; the source stays in the page cache after the first read.
# Needs about 2 GiB free under TMPDIR (or /tmp). Usage: bench/mapcopy.sh [build-dir], from any
# folder; the build is the project's build/ unless another is named.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build}
for p in mapcopy mapcopy-advise; do
    [ -x "$build/bin/$p" ] || { echo "build first: $build/bin/$p not found" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

head -c 1073741824 /dev/urandom > "$tmp/source"
cat "$tmp/source" > /dev/null

declare -A times
run() { # name command...: times one copy into a new destination and checks it
    local name=$1; shift
    rm -f "$tmp/dest"
    local start end
    start=$(date +%s.%N)
    "$@" "$tmp/source" "$tmp/dest"
    end=$(date +%s.%N)
    cmp -s "$tmp/source" "$tmp/dest" || { echo "$name: the copy differs" >&2; exit 1; }
    times[$name]+="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') "
}
for round in 1 2 3; do
    run cp cp
    run mapcopy "$build/bin/mapcopy"
    run mapcopy-advise "$build/bin/mapcopy-advise"
done
rm -f "$tmp/dest"

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | sed -n 2p; }
base=$(median "${times[cp]}")
printf '%-16s %10s %8s\n' program seconds "vs cp"
for name in cp mapcopy mapcopy-advise; do
    m=$(median "${times[$name]}")
    awk -v n="$name" -v m="$m" -v b="$base" 'BEGIN { printf "%-16s %10.3f %8.2f\n", n, m, m / b }'
done
