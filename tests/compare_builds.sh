#!/usr/bin/env bash
# Builds brelvik with GCC and Clang at -O0 and -O3 and checks that all four
# write byte-identical feature files for the bundled sample and for larger
# generated recordings in both text forms, as a data set, and in the
# nine-column padded layout read with its profile (full range, remapped
# axes, 200 rows per second); and the same integer recordings under
# FEATURESET 2, the research feature set, with level compensation and 30 rows
# per second (times with six decimals), and at 102.4 rows per second, a rate
# that is not whole.
#
#   tests/compare_builds.sh [work-folder]     (default: build-compare)
#
# The four builds are the presets compare-gcc-O0, compare-gcc-O3,
# compare-clang-O0 and compare-clang-O3 (CMakePresets.json), each in its
# folder build-compare/<preset>; the inputs and the feature files go to the
# work folder.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$src/build-compare}" && cd "${1:-$src/build-compare}" && pwd)
cd "$src"

variants=(compare-gcc-O0 compare-gcc-O3 compare-clang-O0 compare-clang-O3)
for preset in "${variants[@]}"; do
  log="$work/$preset.log"
  { cmake --preset "$preset" && cmake --build --preset "$preset" -j2; } >"$log" 2>&1 ||
    { cat "$log" >&2; echo "compare_builds.sh: the $preset build failed" >&2; exit 1; }
done
# The programs, in the presets' binary folders.
program() { echo "$src/build-compare/$1/$2"; }

gen=$(program "${variants[0]}" tools/make_recording)
inputs="$work/inputs"
rm -rf "$inputs" && mkdir -p "$inputs/int" "$inputs/real" "$inputs/padded" "$inputs/fs2" "$inputs/fs2-real-rate" \
  "$inputs/split"
cp "$src/examples/fall_sample.csv" "$src/examples/brelvik.cnf" "$inputs/int/"
"$gen" --scenario random --form int --samples 100000 --seed 7 -o "$inputs/int/random.csv"
"$gen" --scenario walk --form int --samples 100000 --seed 3 -o "$inputs/int/walk.csv"
"$gen" --scenario fall --form real --samples 100000 --seed 5 -o "$inputs/real/fall_real.csv"
"$gen" --scenario random --form dataset --samples 100000 --seed 9 -o "$inputs/int/random_set.bin"
printf 'FILETYPE 2\nSKIPDATACOUNT 1\nACCSCALINGFACTOR 8192\nGYROSCALINGFACTOR 65.536\nROLLPITCHCOMPENSATION 1\n' \
  >"$inputs/real/brelvik.cnf"
"$gen" --scenario fall15 --form padded9 --samples 100000 --seed 11 -o "$inputs/padded/fall15.txt"
cp "$src/examples/profiles/sisfall/brelvik.cnf" "$inputs/padded/"
cp "$src/examples/fall_sample.csv" "$inputs/int/random.csv" "$inputs/int/walk.csv" "$inputs/fs2/"
printf 'SEQNOINDEX 1\nFEATURESET 2\nROLLPITCHCOMPENSATION 1\nSAMPLINGFREQUENCY 30\nATTITUDEFREQUENCY 30\n' \
  >"$inputs/fs2/brelvik.cnf"
# A rate that is not whole: the filter design, the attitude step and time_s.
cp "$inputs/int/walk.csv" "$inputs/fs2-real-rate/"
printf 'FEATURESET 2\nSAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 102.4\n' >"$inputs/fs2-real-rate/brelvik.cnf"
# A split, timed layout: two files at irregular times, resampled.
"$gen" --scenario fall15 --form mobifall --seed 13 -o "$inputs/split/FOL_acc_1_1.txt"
cp "$src/examples/profiles/mobifall/brelvik.cnf" "$inputs/split/"

status=0
for dir in int real padded fs2 fs2-real-rate split; do
  for input in "$inputs/$dir"/*.csv "$inputs/$dir"/*.bin "$inputs/$dir"/*.txt; do
    [ -e "$input" ] || continue
    case "$input" in *_JUX.csv | *_gyro_*) continue ;; esac
    base=$dir-$(basename "$input"); base=${base%.*}
    reference=""
    for v in "${variants[@]}"; do
      out="$work/out-$v-$base.csv"
      (cd "$inputs/$dir" && "$(program "$v" brelvik)" "$(basename "$input")" "$out" >/dev/null)
      if [ -z "$reference" ]; then
        reference="$out"
      elif ! cmp -s "$reference" "$out"; then
        echo "DIFFERENT: $base: $v differs from ${variants[0]}" >&2
        status=1
      fi
    done
    echo "same feature file from ${#variants[@]} builds: $base ($(wc -l <"$reference") lines)"
  done
done
exit $status
