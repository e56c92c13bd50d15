#!/usr/bin/env bash
# Converts the sample trials of the public fall datasets in
# ../shared/datasets/<name> (those that are there) with the profile of the
# same name, as a researcher would: the profile's brelvik.cnf in the
# dataset's top folder, one `brelvik -r`.  Checks, for each dataset:
#  - the walk succeeds and writes a feature file for every trial and for
#    nothing else;
#  - in the stillest half second of a daily-life trial (standing or
#    sitting), raw_acc reads 100 +- 3 hundredths of a g (UMAFall's waist
#    tags read 1.05 g standing and 0.90 g lying, uncalibrated: +- 7 there),
#    and the profile's AXES brings
#    the sensor's vertical axis onto brelvik's z: gravity lies within 45
#    degrees of it (roll and pitch are printed); a trial in which the
#    wearer never keeps still (raw_omega at least 20 deg/s throughout) is
#    not judged on this;
#  - no free fall in the first 0.2 s of a daily-life trial, and no
#    difference of roll, pitch or yaw beyond 180 degrees.
# Skips, with status 0, when ../shared/datasets is not there.
#
#   tools/check_datasets.sh [--program build/brelvik] [name...]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
program="$src/build/brelvik"
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    -*) echo "check_datasets: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
datasets="$src/../shared/datasets"
if [ ! -d "$datasets" ]; then
  echo "check_datasets: no $datasets; skipped"
  exit 0
fi
[ ${#names[@]} -gt 0 ] || names=(sisfall kfall mobifall umafall weda-fall fallalld smartfallmm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for name in "${names[@]}"; do
  if [ ! -d "$datasets/$name" ]; then
    echo "check_datasets: $name: no samples; skipped"
    continue
  fi
  cp -r "$datasets/$name" "$work/$name"
  chmod -R u+w "$work/$name"
  cp "$src/examples/profiles/$name/brelvik.cnf" "$work/$name/"
  status=0
  (cd "$work/$name" && "$program" -r >/dev/null 2>"$work/$name.stderr") || status=$?
  sed "s/^/  $name: /" "$work/$name.stderr"
  if [ "$status" -ne 0 ]; then
    echo "check_datasets: $name: brelvik -r ended with status $status: FAILED"
    failed=1
  fi
  python3 - "$work/$name" "$name" <<'PY' || failed=1
import csv, fnmatch, math, os, sys
root, name = sys.argv[1], sys.argv[2]
# The trials of each dataset (their acceleration files), and which are
# daily-life trials.
trials = {
    "sisfall": ("*.txt", lambda n: os.path.basename(n).startswith("D")),
    "kfall": ("*.csv", lambda n: int(os.path.basename(n)[4:6]) < 20),
    "mobifall": ("*_acc_*.txt", lambda n: "/ADL/" in n),
    "umafall": ("*.csv", lambda n: "_ADL_" in n),
    "weda-fall": ("*_accel.csv", lambda n: ("/" + n).find("/D") >= 0),
    "fallalld": ("*_A.dat", lambda n: int(os.path.basename(n).split("_")[2][1:]) < 100),
    "smartfallmm": ("*/accelerometer/meta_hip/*.csv", lambda n: int(os.path.basename(n)[4:6]) < 10),
}[name]
pattern, daily = trials
tolerance = 7 if name == "umafall" else 3
expected, written = set(), set()
for folder, _, files in os.walk(root):
    for f in files:
        path = os.path.join(folder, f)
        rel = os.path.relpath(path, root)
        if f.endswith("_JUX.csv"):
            written.add(rel)
        elif fnmatch.fnmatch("./" + rel, pattern) or fnmatch.fnmatch(rel, pattern):
            expected.add(os.path.splitext(rel)[0] + "_JUX.csv")
ok = True
for missing in sorted(expected - written):
    print(f"check_datasets: {name}: no feature file {missing}: FAILED"); ok = False
for extra in sorted(written - expected):
    print(f"check_datasets: {name}: a feature file that belongs to no trial: {extra}: FAILED"); ok = False
for rel in sorted(written & expected):
    with open(os.path.join(root, rel), newline="") as stream:
        rows = list(csv.DictReader(stream))
    if not rows:
        print(f"check_datasets: {name}: {rel}: no rows: FAILED"); ok = False; continue
    t = [float(r["time_s"]) for r in rows]
    rate = (len(t) - 1) / (t[-1] - t[0]) if t[-1] > t[0] else 1
    largest = max(abs(float(r[c])) for r in rows for c in ("roll_diff", "pitch_diff", "yaw_diff"))
    line = f"{rel:60s} {len(rows):6d} rows {rate:6.1f}/s  largest angle difference {largest:6.2f}"
    verdict = largest <= 180
    if daily(rel):
        early = max(int(r["fall_counter"]) for r in rows if float(r["time_s"]) - t[0] < 0.2)
        # The stillest half second: the least spread of raw_acc.
        n = max(2, int(round(rate / 2)))
        def spread(i):
            values = [float(r["raw_acc"]) for r in rows[i:i + n]]
            m = sum(values) / len(values)
            return sum((v - m) ** 2 for v in values)
        best = min(range(0, max(1, len(rows) - n + 1)), key=spread)
        window = rows[best:best + n]
        mean = lambda c: sum(float(r[c]) for r in window) / len(window)
        acc = [mean(c) for c in ("accX", "accY", "accZ")]
        tilt = math.degrees(math.acos(max(-1.0, min(1.0, -acc[2] / math.sqrt(sum(a * a for a in acc))))))
        line += (f"\n    stillest half second from {float(window[0]['time_s']):.2f} s: raw_acc {mean('raw_acc'):6.2f}"
                 f"  roll {mean('roll'):7.2f}  pitch {mean('pitch'):7.2f}  tilt from upright {tilt:5.1f} deg"
                 f"  fall_counter in the first 0.2 s {early}")
        if mean("raw_omega") < 20:
            verdict = verdict and abs(mean("raw_acc") - 100) <= tolerance and tilt < 45
        else:
            line += "\n    no still half second (raw_omega at least 20 deg/s throughout): the posture is not judged"
        verdict = verdict and early == 0
    print(line + ("" if verdict else "  FAILED"))
    ok = ok and verdict
print(f"check_datasets: {name}: {len(written & expected)} of {len(expected)} trial(s) converted: " + ("ok" if ok else "FAILED"))
sys.exit(0 if ok else 1)
PY
done
exit $failed
