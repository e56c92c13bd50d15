#!/usr/bin/env bash
# Converts the SisFall sample trials in ../shared/datasets/sisfall (when that
# folder exists) with the sisfall profile and checks what the research
# feature set promises on real data: no free fall in the first 0.2 s of a
# daily-life trial, and no difference of roll, pitch or yaw beyond 180
# degrees.  With --featureset 1 the same check shows what the first set
# gives.  Skips, with status 0, when the trials are not there.
#
#   tools/check_sisfall.sh [--program build/brelvik] [--featureset 2]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
program="$src/build/brelvik"
set=2
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --featureset) set="$2"; shift 2 ;;
    *) echo "check_sisfall: unknown option $1" >&2; exit 2 ;;
  esac
done
trials="$src/../shared/datasets/sisfall"
if [ ! -d "$trials" ]; then
  echo "check_sisfall: no $trials; skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$trials" "$work/sisfall"
chmod -R u+w "$work/sisfall"
{ cat "$src/examples/profiles/sisfall/brelvik.cnf"; echo "FEATURESET $set"; } >"$work/sisfall/brelvik.cnf"
(cd "$work/sisfall" && "$program" -r >/dev/null 2>"$work/stderr") || true
cat "$work/stderr" >&2
python3 - "$work/sisfall" "$set" <<'PY'
import csv, glob, os, sys
root, feature_set = sys.argv[1], sys.argv[2]
failed = 0
files = sorted(glob.glob(os.path.join(root, "**", "*_JUX.csv"), recursive=True))
if not files:
    print("check_sisfall: no feature file was written")
    sys.exit(1)
for path in files:
    with open(path, newline="") as stream:
        rows = list(csv.DictReader(stream, skipinitialspace=True))
    name = os.path.basename(path)
    early = [float(r["fall_counter"]) for r in rows[:40]]
    largest = max(abs(float(r[c])) for r in rows for c in ("roll_diff", "pitch_diff", "yaw_diff"))
    daily = name.startswith("D")
    free_fall = daily and max(early) > 0
    beyond = largest > 180
    verdict = "FAILED" if free_fall or beyond else "ok"
    failed += verdict != "ok"
    print("%-26s %6d rows  fall_counter in the first 0.2 s: %-4g  largest angle difference: %7.2f  %s"
          % (name, len(rows), max(early), largest, verdict))
print("check_sisfall: FEATURESET %s: %d of %d trial(s) failed" % (feature_set, failed, len(files)))
sys.exit(1 if failed else 0)
PY
