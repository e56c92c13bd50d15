#!/usr/bin/env bash
# The accuracy and cost of the attitude estimators (bench/attitude_bench.cc):
# the inclination error on the orientation trials in ../shared/orientation
# when that folder exists (gzip'd text, decompressed into a temporary
# folder), else on synthetic motion only; the time to settle from a start
# 90 and 180 degrees off; and the instructions per step of the first
# feature set's estimator and of the research feature set's filter
# (callgrind, collecting inside the counted loops only).
#
#   bench/attitude.sh [--build DIR] [--trials DIR] [--no-callgrind]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build"
trials="$src/../shared/orientation"
callgrind=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --trials) trials="$2"; shift 2 ;;
    --no-callgrind) callgrind=0; shift ;;
    *) echo "usage: bench/attitude.sh [--build DIR] [--trials DIR] [--no-callgrind]" >&2; exit 2 ;;
  esac
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S "$src" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target attitude_bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
bench="$build/bench/attitude_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== inclination error (deg): moving rows, rows at rest"
if [ -d "$trials" ] && ls "$trials"/*.csv.gz >/dev/null 2>&1; then
  files=()
  for f in "$trials"/*.csv.gz; do
    out="$work/$(basename "$f" .gz)"
    gzip -dc "$f" >"$out"
    files+=("$out")
  done
  "$bench" "${files[@]}"
else
  echo "(no trials in $trials: synthetic motion only)"
fi
"$bench" --synthetic

echo "== settling"
"$bench" --settle

if [ "$callgrind" = 1 ]; then
  command -v valgrind >/dev/null || { echo "attitude.sh: valgrind is missing (or use --no-callgrind)" >&2; exit 2; }
  echo "== instructions per step (callgrind, 200,000 steps)"
  steps=200000
  for which in first research; do
    loop=RunFirst
    [ "$which" = research ] && loop=RunResearch
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.$which" --toggle-collect="*$loop*" \
      "$bench" --count "$which" "$steps" >/dev/null 2>"$work/cg.log"
    total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/cg.$which" | head -1)
    [ -n "$total" ] || total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$work/cg.$which" | head -1)
    echo "$which: $((total / steps)) instructions per step"
  done
fi
