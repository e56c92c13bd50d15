#!/usr/bin/env bash
# Measures brelvik's speed and memory with one command: builds the Release
# program and the benchmark suite, generates the inputs, runs the suite (one
# case per stage and whole conversions), counts the instructions of each stage
# and of the whole program with callgrind, times the real program end to end
# (best of 5), and measures its peak resident memory on a 10,000,000-sample
# recording and on a recording that is one 200 MB line.  Besides the integer
# form and the data set it measures the real form (the same values with three
# decimals, FILETYPE 2), the nine padded columns of the padded9 profile, and
# a walk (-r) over a tree of 4,500 recordings of 10 samples, a walk over
# 4,500 recordings of 2,000 samples one and two at once (-j 1, -j 2), the integer
# form under FEATURESET 2, the research feature set, and two split, timed
# layouts read with the mobifall profile (acceleration and angular rate in
# files of their own, at irregular times in nanoseconds, resampled at 100
# rows per second): the dataset's 87 and 200 Hz, and both streams at 100 Hz.
# Ends with a table.
#
#   bench/run.sh [options]
#
#   --build DIR      build folder (default: build), configured for Release
#                    (Ninja when a new folder and ninja is installed)
#   --work DIR       folder for the generated inputs and outputs; kept, and
#                    its inputs reused by later runs (default: a fresh folder
#                    under ${TMPDIR:-/tmp}, removed at the end)
#   --baseline PROG  another brelvik program (say, a build of an earlier
#                    commit): timed alternately with this build in the same
#                    run, counted by callgrind, and its feature files compared
#                    byte for byte with this build's
#   --quick          a short run: stage cases briefly, no whole conversions in
#                    the suite, best of 3, callgrind on 50,000 samples, no
#                    per-stage instruction counts and no memory measurements
#   --no-suite       skip the Google Benchmark suite
#   --no-callgrind   skip every instruction count
#   --no-memory      skip the peak-memory measurements
#
# Needs cmake, a C++ compiler, Google Benchmark (libbenchmark-dev), valgrind
# and GNU time (/usr/bin/time; Debian package "time").  The inputs take about
# 700 MB of disk while the memory measurements run.
set -euo pipefail
export LC_ALL=C

src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build"
work=""
baseline=""
quick=0
suite=1
callgrind=1
memory=1

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --work) work=$(mkdir -p "$2" && cd "$2" && pwd); shift 2 ;;
    --baseline) baseline=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --quick) quick=1; shift ;;
    --no-suite) suite=0; shift ;;
    --no-callgrind) callgrind=0; shift ;;
    --no-memory) memory=0; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done
if [ "$quick" = 1 ]; then memory=0; fi
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
  echo "run.sh: the baseline $baseline is not an executable program" >&2
  exit 2
fi

keep_work=1
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/brelvik-bench-XXXXXX")
  keep_work=0
fi
cleanup() {
  if [ "$keep_work" = 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# The configuration files would change what is measured: defaults only.
if [ -e "$work/brelvik.cnf" ]; then
  echo "run.sh: $work/brelvik.cnf would change the conversion; remove it" >&2
  exit 2
fi

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "run.sh: $1 is missing ($2)" >&2
    exit 2
  fi
}
need cmake "apt-get install cmake"
if [ "$callgrind" = 1 ]; then need valgrind "apt-get install valgrind, or use --no-callgrind"; fi
if [ "$memory" = 1 ] && [ ! -x /usr/bin/time ]; then
  echo "run.sh: /usr/bin/time is missing (apt-get install time, or use --no-memory)" >&2
  exit 2
fi

# ---- build -----------------------------------------------------------------
echo "== building Release in $build"
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S "$src" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=(brelvik make_recording)
if [ "$suite" = 1 ] || [ "$callgrind" = 1 ]; then targets+=(brelvik_bench); fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
program="$build/brelvik"
generator_program="$build/tools/make_recording"
bench_program="$build/bench/brelvik_bench"
if [ "$suite" = 1 ] || [ "$callgrind" = 1 ]; then
  if [ ! -x "$bench_program" ]; then
    echo "run.sh: brelvik_bench was not built (is libbenchmark-dev installed?)" >&2
    exit 2
  fi
fi

# ---- inputs ----------------------------------------------------------------
# recording FORM SAMPLES: the path of a fall recording, generated when missing.
# FORM is int, dataset, real (the int recording's values with three decimals,
# in the folder real/ with FILETYPE 2), padded9 (200 rows per second, in the
# folder padded9/ with the profile for that layout) or fs2 (the int recording
# in the folder fs2/ with FEATURESET 2).
recording() {
  local ending=csv folder=$work
  case $1 in
    dataset) ending=bin ;;
    real)
      folder=$work/real
      mkdir -p "$folder"
      printf 'FILETYPE 2\n' >"$folder/brelvik.cnf" ;;
    padded9)
      ending=txt
      folder=$work/padded9
      mkdir -p "$folder"
      cp "$src/examples/profiles/sisfall/brelvik.cnf" "$folder/brelvik.cnf" ;;
    fs2)
      folder=$work/fs2
      mkdir -p "$folder"
      printf 'FEATURESET 2\n' >"$folder/brelvik.cnf" ;;
    split|split100)
      ending=txt
      folder=$work/$1
      mkdir -p "$folder"
      cp "$src/examples/profiles/mobifall/brelvik.cnf" "$folder/brelvik.cnf" ;;
  esac
  local path="$folder/fall_$1_$2.$ending"
  case $1 in split|split100) path="$folder/fall_acc_$2.txt" ;; esac
  if [ ! -f "$path" ]; then
    if [ "$1" = split ] || [ "$1" = split100 ]; then
      # About SAMPLES rows at 100 a second: as long as that many
      # acceleration samples at its rate.
      local rates=(--acc-rate 87 --gyro-rate 200) acc_samples=$(($2 * 87 / 100))
      if [ "$1" = split100 ]; then rates=(--acc-rate 100 --gyro-rate 100); acc_samples=$2; fi
      "$generator_program" --scenario fall --form mobifall "${rates[@]}" --samples "$acc_samples" -o "$path.part"
      mv "$folder/fall_gyro_$2.txt.part" "$folder/fall_gyro_$2.txt"
    elif [ "$1" = fs2 ]; then
      cp "$(recording int "$2")" "$path.part"
    elif [ "$1" = real ]; then
      # Each value v becomes v.ddd: the same counts once truncated.
      awk -F, -v OFS=, 'NR == 1 { print; next } {
          for (i = 2; i <= 7; ++i) $i = $i "." sprintf("%03d", (NR * 7 + i * 131) % 1000)
          print }' "$(recording int "$2")" >"$path.part"
    else
      "$generator_program" --scenario fall --form "$1" --samples "$2" -o "$path.part"
    fi
    mv "$path.part" "$path"
  fi
  echo "$path"
}

# walk_tree: a tree of 4,500 recordings of 10 samples (45 folders of 100).
walk_tree() {
  local tree="$work/walk"
  if [ ! -f "$tree/done" ]; then
    rm -rf "$tree"
    mkdir -p "$tree"
    "$generator_program" --scenario fall --form int --samples 10 -o "$tree/one.csv"
    local d f
    for ((d = 0; d < 45; ++d)); do
      mkdir "$tree/s$d"
      for ((f = 0; f < 100; ++f)); do cp "$tree/one.csv" "$tree/s$d/r$f.csv"; done
    done
    rm "$tree/one.csv"
    touch "$tree/done"
  fi
  echo "$tree"
}

# parallel_tree: a tree of 4,500 recordings of 2,000 samples (45 folders of
# 100), ten recordings of their own noise copied round.
parallel_tree() {
  local tree="$work/parallel"
  if [ ! -f "$tree/done" ]; then
    rm -rf "$tree"
    mkdir -p "$tree"
    local d f
    for ((f = 0; f < 10; ++f)); do
      "$generator_program" --scenario fall --form int --samples 2000 --noise 20 --seed $((f + 1)) -o "$tree/one$f.csv"
    done
    for ((d = 0; d < 45; ++d)); do
      mkdir "$tree/s$d"
      for ((f = 0; f < 100; ++f)); do cp "$tree/one$((f % 10)).csv" "$tree/s$d/r$f.csv"; done
    done
    rm "$tree"/one*.csv
    touch "$tree/done"
  fi
  echo "$tree"
}

# One line of 200 MB without a line feed: seven fields, then junk.
long_line() {
  local path="$work/one_line_200MB.csv"
  if [ ! -f "$path" ]; then
    { printf '17,100,-200,8192,5,6,7'
      yes ',junk;12345,,-9x' | tr -d '\n' | head -c 200000000 || true
    } >"$path.part"
    mv "$path.part" "$path"
  fi
  echo "$path"
}

echo "== inputs in $work"
long_int=$(recording int 2000000)
long_dataset=$(recording dataset 2000000)
long_real=$(recording real 2000000)
long_padded=$(recording padded9 2000000)
long_fs2=$(recording fs2 2000000)
long_split=$(recording split 2000000)
long_split100=$(recording split100 2000000)
if [ "$quick" = 1 ]; then counted_samples=50000; else counted_samples=200000; fi
counted_int=$(recording int "$counted_samples")
counted_dataset=$(recording dataset "$counted_samples")
counted_real=$(recording real "$counted_samples")
counted_padded=$(recording padded9 "$counted_samples")
counted_fs2=$(recording fs2 "$counted_samples")
counted_split=$(recording split "$counted_samples")
counted_split100=$(recording split100 "$counted_samples")
tree=$(walk_tree)
ptree=$(parallel_tree)

# ---- helpers ---------------------------------------------------------------
# seconds PROG INPUT OUTPUT: wall time of one conversion, run in the input's
# folder (which holds its configuration, if any).
seconds() {
  local start end out=$3
  if [ "$out" != /dev/null ]; then out="$work/$out"; fi
  start=$EPOCHREALTIME
  (cd "$(dirname "$2")" && "$1" "$(basename "$2")" "$out" >/dev/null)
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

# rows_written FILE SAMPLES: ends the run unless FILE holds a header and one
# row per sample (the program's exit status says nothing about a failure).
rows_written() {
  local lines
  lines=$(wc -l <"$1" 2>/dev/null || echo 0)
  if [ "$lines" -ne $(($2 + 1)) ]; then
    echo "run.sh: $1 holds $lines lines, not $(($2 + 1)): the conversion failed" >&2
    exit 1
  fi
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }

# rows_of INPUT: the rows the program makes of a recording whose count of
# rows is not that of its lines (the split layouts).
rows_of() {
  (cd "$(dirname "$1")" && "$program" "$(basename "$1")" "$work/rows_JUX.csv" >/dev/null)
  echo $(($(wc -l <"$work/rows_JUX.csv") - 1))
  rm -f "$work/rows_JUX.csv"
}

# instructions PROG INPUT SAMPLES [LABEL]: Ir per sample of a whole
# conversion under callgrind; the profile is kept as callgrind.LABEL.out.
instructions() {
  local out="$work/callgrind.${4:-run}.out"
  (cd "$(dirname "$2")" && valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$1" "$(basename "$2")" "$work/counted_JUX.csv" >/dev/null 2>"$work/callgrind.log")
  rm -f "$work/counted_JUX.csv"
  awk -v n="$3" '/^totals:|^summary:/ { printf "%.0f", $2 / n; exit }' "$out"
}

# The functions with the largest own share of a profile, per sample.
top_functions() {
  callgrind_annotate --inclusive=no "$1" 2>/dev/null |
    awk -v n="$2" '
      /PROGRAM TOTALS/ { next }
      /^ *[0-9,]+ +\( *[0-9.]+%\) +/ {
        ir = $1; gsub(",", "", ir)
        share = $0; sub(/^[^(]*\( */, "", share); sub(/%\).*/, "", share)
        name = $0; sub(/^[^)]*\) +/, "", name); sub(/^[^:]*:/, "", name)
        sub(/ \[[^]]*\]$/, "", name); gsub(/\(anonymous namespace\)/, "{anonymous}", name)
        sub(/\(.*/, "", name)
        printf "    %6.1f%%  %7.1f per sample  %s\n", share, ir / n, name
        if (++shown == 12) exit
      }'
}

rss_kib() {
  (cd "$work" && /usr/bin/time -v "$1" "$(basename "$2")" "$3" >/dev/null 2>"$work/time.log") || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log"
}

table=()
row() { table+=("$(printf '%-68s %s' "$1" "$2")"); }

# ---- the suite -------------------------------------------------------------
stage_cases='ParseIntegerLine|ParseRealLine|FilterAndMeasure|UpdateAttitude|AdvanceAttitude|Angles|FormatRow|ProcessSample|ProcessSampleResearch'
if [ "$suite" = 1 ]; then
  echo "== benchmark suite"
  suite_args=(--inputs="$work" --benchmark_out="$work/suite.csv" --benchmark_out_format=csv)
  if [ "$quick" = 1 ]; then
    suite_args+=(--benchmark_filter="^($stage_cases)\$" --benchmark_min_time=0.1)
  fi
  "$bench_program" "${suite_args[@]}"
  # name, iterations, real_time, cpu_time, time_unit, bytes_per_second, items_per_second, ...
  # Items per second are taken over CPU time, over wall time for the whole
  # conversions.
  while IFS=, read -r name _ real cpu unit _ items _; do
    name=${name//\"/}
    name=${name%%/min_time:*}
    case "$unit" in ns|us|ms|s) ;; *) continue ;; esac
    row "suite: $name" "$(awk -v t="$real" -v c="$cpu" -v u="$unit" -v i="$items" 'BEGIN {
        printf "%8.1f %s wall %8.1f %s CPU  %7.2f M items/s", t, u, c, u, i / 1e6 }')"
  done < <(grep '^"' "$work/suite.csv")
fi

# ---- instructions per stage ------------------------------------------------
if [ "$callgrind" = 1 ] && [ "$quick" = 0 ]; then
  echo "== instructions per item of each stage (callgrind, 200,000 iterations each)"
  for c in ${stage_cases//|/ }; do
    out="$work/callgrind.stage.$c.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="*BM_$c(*" \
      "$bench_program" --inputs="$work" --iterations=200000 --benchmark_filter="^$c/" \
      >/dev/null 2>"$work/callgrind.log"
    ir=$(awk '/^totals:|^summary:/ { printf "%.0f", $2 / 200000; exit }' "$out")
    echo "  $c: $ir"
    row "instructions per item: $c" "$ir"
  done
fi

# ---- the real program end to end -------------------------------------------
if [ "$quick" = 1 ]; then runs=3; else runs=5; fi
echo "== end to end with $program, best of $runs"
end_to_end() {  # label input output-name samples [no-baseline]
  local best="" base_best="" t i base_out=/dev/null baseline=$baseline
  # An older build may not read the layout at all.
  if [ "${5:-}" = no-baseline ]; then baseline=""; fi
  if [ "$3" != /dev/null ]; then base_out="baseline_$3"; fi
  for ((i = 0; i < runs; ++i)); do
    if [ -n "$baseline" ]; then
      t=$(seconds "$baseline" "$2" "$base_out")
      base_best=$(min "$t" "$base_best")
    fi
    t=$(seconds "$program" "$2" "$3")
    best=$(min "$t" "$best")
  done
  if [ "$3" != /dev/null ]; then
    rows_written "$work/$3" "$4"
    if [ -n "$baseline" ]; then rows_written "$work/$base_out" "$4"; fi
  fi
  local rate
  rate=$(awk -v s="$best" -v n="$4" 'BEGIN { printf "%.2f", n / s / 1e6 }')
  echo "  $1: $best s, $rate M samples/s"
  row "end to end: $1" "$(printf '%8.3f s  %6.2f M samples/s' "$best" "$rate")"
  if [ -n "$baseline" ]; then
    rate=$(awk -v s="$base_best" -v n="$4" 'BEGIN { printf "%.2f", n / s / 1e6 }')
    echo "  baseline $1: $base_best s, $rate M samples/s"
    row "baseline end to end: $1" "$(printf '%8.3f s  %6.2f M samples/s' "$base_best" "$rate")"
    if [ "$3" != /dev/null ]; then
      if cmp -s "$work/$3" "$work/baseline_$3"; then
        row "feature files of baseline and build: $1" "identical"
      else
        row "feature files of baseline and build: $1" "DIFFERENT"
        echo "  DIFFERENT feature files: $work/$3 and $work/baseline_$3" >&2
      fi
      rm -f "$work/baseline_$3"
    fi
  fi
  if [ "$3" != /dev/null ]; then rm -f "$work/$3"; fi
}
end_to_end "2,000,000 samples, integer text -> file" "$long_int" long_int_JUX.csv 2000000
end_to_end "2,000,000 samples, integer text -> /dev/null" "$long_int" /dev/null 2000000
end_to_end "2,000,000 samples, data set -> file" "$long_dataset" long_dataset_JUX.csv 2000000
end_to_end "2,000,000 samples, real text (3 decimals) -> file" "$long_real" long_real_JUX.csv 2000000
end_to_end "2,000,000 samples, nine padded columns at 200 Hz -> file" "$long_padded" long_padded_JUX.csv 2000000 \
  no-baseline
# An older build may not know FEATURESET 2 (it warns and writes the first set).
end_to_end "2,000,000 samples, integer text, FEATURESET 2 -> file" "$long_fs2" long_fs2_JUX.csv 2000000 no-baseline
long_split_rows=$(rows_of "$long_split")
long_split100_rows=$(rows_of "$long_split100")
end_to_end "$long_split_rows rows, split timed 87 + 200 Hz -> 100 rows/s -> file" "$long_split" long_split_JUX.csv \
  "$long_split_rows" no-baseline
end_to_end "$long_split100_rows rows, split timed 100 + 100 Hz -> 100 rows/s -> file" "$long_split100" \
  long_split100_JUX.csv "$long_split100_rows" no-baseline

# ---- a walk over many small recordings -------------------------------------
# walk_seconds PROG: wall time of brelvik -r over the tree, its feature files
# removed before each run so that every run creates them.
walk_seconds() {
  local start end
  find "$tree" -name '*_JUX.csv' -delete
  start=$EPOCHREALTIME
  (cd "$tree" && "$1" -r >/dev/null)
  end=$EPOCHREALTIME
  local written
  written=$(find "$tree" -name '*_JUX.csv' | wc -l)
  if [ "$written" -ne 4500 ]; then
    echo "run.sh: the walk wrote $written feature files, not 4500" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
walk_best="" walk_base_best=""
for ((i = 0; i < runs; ++i)); do
  if [ -n "$baseline" ]; then walk_base_best=$(min "$(walk_seconds "$baseline")" "$walk_base_best"); fi
  walk_best=$(min "$(walk_seconds "$program")" "$walk_best")
done
per_file() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 4500 * 1e6 }'; }
echo "  walk over 4,500 recordings of 10 samples: $walk_best s, $(per_file "$walk_best") us per file"
row "end to end: walk (-r) over 4,500 recordings of 10 samples" \
  "$(printf '%8.3f s  %6s us per file' "$walk_best" "$(per_file "$walk_best")")"
if [ -n "$baseline" ]; then
  echo "  baseline walk: $walk_base_best s, $(per_file "$walk_base_best") us per file"
  row "baseline end to end: walk (-r) over 4,500 recordings" \
    "$(printf '%8.3f s  %6s us per file' "$walk_base_best" "$(per_file "$walk_base_best")")"
fi
find "$tree" -name '*_JUX.csv' -delete

# ---- the same walk over larger recordings, one and two at once ----------------
# parallel_seconds JOBS: wall time of brelvik -j JOBS -r over the larger
# tree, its feature files removed before each run; its stdout, stderr and a
# digest of every feature file kept in $work/parallel-JOBS.*.
parallel_seconds() {
  local start end
  find "$ptree" -name '*_JUX.csv' -delete
  start=$EPOCHREALTIME
  (cd "$ptree" && "$program" -j "$1" -r >"$work/parallel-$1.out" 2>"$work/parallel-$1.err")
  end=$EPOCHREALTIME
  (cd "$ptree" && find . -name '*_JUX.csv' | LC_ALL=C sort | xargs md5sum) >"$work/parallel-$1.md5"
  if [ "$(wc -l <"$work/parallel-$1.md5")" -ne 4500 ]; then
    echo "run.sh: the walk with -j $1 wrote $(wc -l <"$work/parallel-$1.md5") feature files, not 4500" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
echo "== walk over 4,500 recordings of 2,000 samples, -j 1 and -j 2 ($(nproc) cores)"
j1_best="" j2_best=""
for ((i = 0; i < runs; ++i)); do
  j1_best=$(min "$(parallel_seconds 1)" "$j1_best")
  j2_best=$(min "$(parallel_seconds 2)" "$j2_best")
done
for part in out err md5; do
  if ! cmp -s "$work/parallel-1.$part" "$work/parallel-2.$part"; then
    echo "run.sh: -j 2 and -j 1 differ in their $part" >&2
    exit 1
  fi
done
j_ratio=$(awk -v a="$j1_best" -v b="$j2_best" 'BEGIN { printf "%.2f", a / b }')
j_rate() { awk -v s="$1" 'BEGIN { printf "%.2f", 4500 * 2000 / s / 1e6 }'; }
echo "  -j 1: $j1_best s ($(j_rate "$j1_best") M samples/s); -j 2: $j2_best s ($(j_rate "$j2_best") M samples/s):" \
  "$j_ratio times the throughput; stdout, stderr and feature files identical"
row "end to end: walk (-r) over 4,500 recordings of 2,000 samples, -j 1" \
  "$(printf '%8.3f s  %6s M samples/s' "$j1_best" "$(j_rate "$j1_best")")"
row "end to end: the same, -j 2 (identical output)" \
  "$(printf '%8.3f s  %6s M samples/s  %s x' "$j2_best" "$(j_rate "$j2_best")" "$j_ratio")"
find "$ptree" -name '*_JUX.csv' -delete

# ---- instructions of the whole program -------------------------------------
if [ "$callgrind" = 1 ]; then
  echo "== instructions per sample of the whole program (callgrind, $counted_samples samples)"
  ir=$(instructions "$program" "$counted_int" "$counted_samples" int)
  echo "  integer text: $ir per sample; largest own shares:"
  top_functions "$work/callgrind.int.out" "$counted_samples"
  row "instructions per sample: integer text -> file" "$ir"
  ir=$(instructions "$program" "$counted_dataset" "$counted_samples" dataset)
  echo "  data set: $ir per sample"
  row "instructions per sample: data set -> file" "$ir"
  ir=$(instructions "$program" "$counted_real" "$counted_samples" real)
  echo "  real text (3 decimals): $ir per sample"
  row "instructions per sample: real text (3 decimals) -> file" "$ir"
  ir=$(instructions "$program" "$counted_padded" "$counted_samples" padded9)
  echo "  nine padded columns at 200 Hz: $ir per sample"
  row "instructions per sample: nine padded columns at 200 Hz -> file" "$ir"
  ir=$(instructions "$program" "$counted_fs2" "$counted_samples" fs2)
  echo "  integer text, FEATURESET 2: $ir per sample; largest own shares:"
  top_functions "$work/callgrind.fs2.out" "$counted_samples"
  row "instructions per sample: integer text, FEATURESET 2 -> file" "$ir"
  rows=$(rows_of "$counted_split")
  ir=$(instructions "$program" "$counted_split" "$rows" split)
  echo "  split timed, 87 + 200 Hz resampled at 100 rows/s: $ir per row ($rows rows); largest own shares:"
  top_functions "$work/callgrind.split.out" "$rows"
  row "instructions per row: split timed 87 + 200 Hz -> 100 rows/s" "$ir"
  rows=$(rows_of "$counted_split100")
  ir=$(instructions "$program" "$counted_split100" "$rows" split100)
  echo "  split timed, 100 + 100 Hz resampled at 100 rows/s: $ir per row ($rows rows)"
  row "instructions per row: split timed 100 + 100 Hz -> 100 rows/s" "$ir"
  if [ -n "$baseline" ]; then
    for form in int dataset real; do
      case $form in
        int) input=$counted_int; label="integer text" ;;
        dataset) input=$counted_dataset; label="data set" ;;
        real) input=$counted_real; label="real text (3 decimals)" ;;
      esac
      ir=$(instructions "$baseline" "$input" "$counted_samples" "baseline.$form")
      echo "  baseline, $label: $ir per sample"
      row "baseline instructions per sample: $label" "$ir"
    done
  fi
fi

# ---- peak memory -----------------------------------------------------------
if [ "$memory" = 1 ]; then
  echo "== peak resident memory"
  huge=$(recording int 10000000)
  kib=$(rss_kib "$program" "$huge" huge_JUX.csv)
  rows_written "$work/huge_JUX.csv" 10000000
  rm -f "$work/huge_JUX.csv"
  [ "$keep_work" = 1 ] || rm -f "$huge"
  echo "  10,000,000 samples: $kib KiB"
  row "peak resident memory: 10,000,000 samples" "$(awk -v k="$kib" 'BEGIN { printf "%.2f MiB", k / 1024 }')"
  line=$(long_line)
  kib=$(rss_kib "$program" "$line" line_JUX.csv)
  rows_written "$work/line_JUX.csv" 1
  rm -f "$work/line_JUX.csv"
  [ "$keep_work" = 1 ] || rm -f "$line"
  echo "  one 200 MB line: $kib KiB"
  row "peak resident memory: one 200 MB line" "$(awk -v k="$kib" 'BEGIN { printf "%.2f MiB", k / 1024 }')"
  # The two files of a split layout are streamed together: the same memory
  # for ten times the rows.
  for input in "$counted_split" "$long_split"; do
    (cd "$(dirname "$input")" && /usr/bin/time -v "$program" "$(basename "$input")" "$work/split_JUX.csv" \
      >/dev/null 2>"$work/time.log") || true
    kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.log")
    rows=$(($(wc -l <"$work/split_JUX.csv") - 1))
    rm -f "$work/split_JUX.csv"
    echo "  split timed, $rows rows: $kib KiB"
    row "peak resident memory: split timed, $rows rows" "$(awk -v k="$kib" 'BEGIN { printf "%.2f MiB", k / 1024 }')"
  done
fi

# ---- summary ---------------------------------------------------------------
echo
echo "== summary ($(uname -m), $(nproc 2>/dev/null || echo '?') cores, $(date -u '+%Y-%m-%d %H:%M UTC'))"
printf '%s\n' "${table[@]}"
