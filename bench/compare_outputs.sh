#!/usr/bin/env bash
# Converts generated recordings of 100,000 samples in every layout with two
# brelvik programs (say, builds of two commits) and checks that they write
# the same feature files and the same messages, byte for byte.  For changes
# that must not change any result, such as speed work.
#
#   bench/compare_outputs.sh OLD/brelvik NEW/brelvik [work-folder]
#
# The recordings are written by NEW's tools/make_recording (beside NEW, as a
# build folder has it): integer text (fall and random values with 16-bit
# extremes), real text in g and deg/s, real text with three decimals, data
# sets, the nine padded columns read with their profile, and integer text
# with level compensation and full range, and with either difference group
# off.  Exits 1 when anything differs.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
old=$(absolute "$1")
new=$(absolute "$2")
gen=$(dirname "$new")/tools/make_recording
work=$(mkdir -p "${3:-${TMPDIR:-/tmp}/brelvik-compare}" && cd "${3:-${TMPDIR:-/tmp}/brelvik-compare}" && pwd)
for program in "$old" "$new" "$gen"; do
  [ -x "$program" ] || { echo "compare_outputs.sh: $program is not an executable program" >&2; exit 2; }
done

rm -rf "$work/inputs" && mkdir -p "$work/inputs"
cd "$work/inputs"
mkdir int real decimals dataset padded levelled groups1 groups2
"$gen" --scenario fall --form int --samples 100000 --seed 5 -o int/fall.csv
"$gen" --scenario random --form int --samples 100000 --seed 7 -o int/random.csv
"$gen" --scenario fall --form real --samples 100000 --seed 5 -o real/fall.csv
printf 'FILETYPE 2\nACCSCALINGFACTOR 8192\nGYROSCALINGFACTOR 65.536\n' >real/brelvik.cnf
awk -F, -v OFS=, 'NR == 1 { print; next } {
    for (i = 2; i <= 7; ++i) $i = $i "." sprintf("%03d", (NR * 7 + i * 131) % 1000)
    print }' int/random.csv >decimals/random.csv
printf 'FILETYPE 2\n' >decimals/brelvik.cnf
"$gen" --scenario fall --form dataset --samples 100000 --seed 5 -o dataset/fall.bin
"$gen" --scenario random --form dataset --samples 100000 --seed 9 -o dataset/random.bin
"$gen" --scenario fall15 --form padded9 --samples 100000 --seed 11 -o padded/fall.txt
"$gen" --scenario impact --form padded9 --samples 100000 --peak-g 15 --seed 3 -o padded/impact.txt
cp "$src/examples/profiles/sisfall/brelvik.cnf" padded/
cp int/fall.csv levelled/
printf 'ROLLPITCHCOMPENSATION 1\nFULLRANGE 1\n' >levelled/brelvik.cnf
cp int/random.csv groups1/
printf 'POSTUREDIFFOUT 0\n' >groups1/brelvik.cnf
cp int/random.csv groups2/
printf 'RMSDIFFOUT 0\n' >groups2/brelvik.cnf

status=0
for dir in int real decimals dataset padded levelled groups1 groups2; do
  for input in "$dir"/*.csv "$dir"/*.bin "$dir"/*.txt; do
    [ -e "$input" ] || continue
    base=$(basename "$input")
    # Both write to the same path, so that their progress lines read alike.
    for side in old new; do
      program=$old
      [ "$side" = new ] && program=$new
      rm -f "$work/$dir-$base"
      (cd "$dir" && "$program" "$base" "$work/$dir-$base" >"$work/$dir-$base.$side.out" \
        2>"$work/$dir-$base.$side.err") || true
      if [ -f "$work/$dir-$base" ]; then mv "$work/$dir-$base" "$work/$dir-$base.$side"; else : >"$work/$dir-$base.$side"; fi
    done
    if cmp -s "$work/$dir-$base.old" "$work/$dir-$base.new" &&
       cmp -s "$work/$dir-$base.old.out" "$work/$dir-$base.new.out" &&
       cmp -s "$work/$dir-$base.old.err" "$work/$dir-$base.new.err"; then
      echo "identical: $dir/$base ($(wc -l <"$work/$dir-$base.new") lines)"
    else
      echo "DIFFERENT: $dir/$base (see $work/$dir-$base.old and .new)"
      status=1
    fi
  done
done
exit $status
