# %% [markdown]
# # brelvik in a notebook: a small dataset, from recordings to a picture
#
# A notebook-style script (each `# %%` a cell; Jupyter, VS Code and Spyder
# run them one by one): it makes a small synthetic dataset in SisFall's
# layout, converts it with the sisfall profile, summarises it, applies the
# threshold rule of docs/summary.md and draws one fall.  The test suite runs
# it as it stands (python/tests/test_example.py).
#
#     PYTHONPATH=build/python python3 docs/python_example.py
#
# It needs the built recording generator (build/tools/make_recording, or the
# one BRELVIK_MAKE_RECORDING names) and matplotlib; EXAMPLE_DIR names the
# folder to work in (a new temporary one by default).

# %%
import os
import subprocess
import tempfile

import matplotlib

matplotlib.use("Agg")  # draw to a file, without a display
import matplotlib.pyplot as plt

import brelvik

here = os.path.dirname(os.path.abspath(__file__))
make_recording = os.environ.get("BRELVIK_MAKE_RECORDING",
                                os.path.join(here, "..", "build", "tools", "make_recording"))
root = os.environ.get("EXAMPLE_DIR") or tempfile.mkdtemp(prefix="brelvik-example-")

# %% [markdown]
# Three subjects, each with a fall (a 15 s fall with a hard impact) and a
# walk, as SisFall names its trials: nine padded counts a line, 200 Hz.

# %%
for number, subject in enumerate(["SA01", "SA02", "SA03"], start=1):
    os.makedirs(os.path.join(root, subject), exist_ok=True)
    trials = {f"F01_{subject}_R01.txt": ["--scenario", "fall15", "--peak-g", str(8 + 2 * number)],
              f"D01_{subject}_R01.txt": ["--scenario", "walk", "--samples", "3000"]}
    for name, scenario in trials.items():
        subprocess.run([make_recording, "--form", "padded9", *scenario, "--seed", str(number),
                        "-o", os.path.join(root, subject, name)], check=True)

# %% [markdown]
# Convert the whole tree, as `brelvik --profile sisfall -r` would in it:
# one outcome per trial, a feature file beside each.

# %%
outcomes = brelvik.walk(root, profile="sisfall", jobs=2)
print(outcomes[["path", "status"]].to_string(index=False))
print(outcomes.attrs["counts"])

# %% [markdown]
# The summary table (`--summary`), one row per trial, and the threshold
# rule of docs/summary.md: an alarm when the peak passes 2.5 g after a free
# fall of 0.1 s or more.

# %%
table = brelvik.summary(root, profile="sisfall")
table["trial"] = table["input"].map(os.path.basename)
fall = table["trial"].str.startswith("F")
alarm = (table["peak_raw_acc_g"] > 2.5) & (table["longest_fall_s"] >= 0.1)
print(table[["trial", "peak_raw_acc_g", "longest_fall_s", "roll_end_deg"]].to_string(index=False))
print(f"falls found: {(alarm & fall).sum()} of {fall.sum()}, walks spared: {(~alarm & ~fall).sum()} of {(~fall).sum()}")

# %% [markdown]
# One fall, drawn from its feature file: the acceleration's magnitude, raw
# and filtered, and the posture.

# %%
trial = os.path.join(root, "SA02", "F01_SA02_R01_JUX.csv")
rows = brelvik.read(trial)
figure, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(9, 5))
top.plot(rows["time_s"], rows["raw_acc"] / 100, label="raw_acc", linewidth=0.8)
top.plot(rows["time_s"], rows["lpf_acc"] / 100, label="lpf_acc")
top.set_ylabel("g")
top.legend()
bottom.plot(rows["time_s"], rows["roll"], label="roll")
bottom.plot(rows["time_s"], rows["pitch"], label="pitch")
bottom.set_ylabel("degrees")
bottom.set_xlabel("time_s")
bottom.legend()
figure.suptitle(os.path.basename(trial))
picture = os.path.join(root, "fall.png")
figure.savefig(picture, dpi=80)
print(f"drawn: {picture}")
