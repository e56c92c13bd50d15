#!/usr/bin/env python3
"""Draws brelvik's axes and the signs of roll, pitch and yaw (FEATURESET 2)
as the PNG shown in the README (docs/axes.png).

brelvik's frame: x forward, y to the right, z down, so that a level, still
sensor reads -1 g on z.  Roll turns about x, pitch about y, yaw about z, each
positive by the right-hand rule: roll positive lowers the right side (y
toward z), pitch positive raises the front (x away from z), yaw positive
turns the front to the right (x toward y), seen from above.  A still sensor
reads g * (sin pitch, -sin roll cos pitch, -cos roll cos pitch).

    tools/draw_axes.py -o docs/axes.png
"""

import argparse
import math
import sys


def draw(output):
    import matplotlib
    matplotlib.use("Agg")
    matplotlib.rcdefaults()
    matplotlib.rcParams["font.size"] = 9
    from matplotlib import pyplot
    from matplotlib.patches import FancyArrowPatch, Arc

    figure, panels = pyplot.subplots(1, 3, figsize=(10.0, 3.6))

    def arrow(axes, start, end, color, label, where):
        axes.add_patch(FancyArrowPatch(start, end, arrowstyle="-|>", mutation_scale=14,
                                       color=color, linewidth=1.6))
        axes.text(where[0], where[1], label, color=color, ha="center", va="center")

    def turn(axes, centre, radius, start, end, color, label, where):
        # An arc from start to end degrees, its head at end.
        axes.add_patch(Arc(centre, 2 * radius, 2 * radius, theta1=min(start, end), theta2=max(start, end),
                           color=color, linewidth=1.2))
        angle = math.radians(end)
        tip = (centre[0] + radius * math.cos(angle), centre[1] + radius * math.sin(angle))
        back = math.radians(end - (8 if end > start else -8))
        tail = (centre[0] + radius * math.cos(back), centre[1] + radius * math.sin(back))
        axes.add_patch(FancyArrowPatch(tail, tip, arrowstyle="-|>", mutation_scale=12, color=color))
        axes.text(where[0], where[1], label, color=color, ha="center", va="center")

    # Seen from above (z into the page): x forward (up the page), y to the
    # right.  Yaw positive turns x toward y: clockwise here.
    top = panels[0]
    top.set_title("from above (z points into the page)", fontsize=9)
    top.add_patch(pyplot.Rectangle((-0.35, -0.55), 0.7, 1.1, fill=False, color="0.4"))
    arrow(top, (0, 0), (0, 1.1), "tab:red", "x (forward)", (0, 1.25))
    arrow(top, (0, 0), (1.1, 0), "tab:green", "y (right)", (1.25, -0.15))
    top.plot([0], [0], marker="o", color="tab:blue", markersize=7, fillstyle="none")
    top.plot([0], [0], marker="x", color="tab:blue", markersize=7)
    top.text(-0.25, -0.2, "z (down)", color="tab:blue", ha="right")
    turn(top, (0, 0), 0.8, 120, 60, "black", "yaw +", (0.55, 0.95))

    # Seen from the right side (y points out of the page, toward the
    # reader): x to the right, z down.  Pitch positive raises the front.
    side = panels[1]
    side.set_title("from the right side (y points out of the page)", fontsize=9)
    side.add_patch(pyplot.Rectangle((-0.55, -0.2), 1.1, 0.4, fill=False, color="0.4"))
    arrow(side, (0, 0), (1.1, 0), "tab:red", "x (forward)", (1.2, 0.15))
    arrow(side, (0, 0), (0, -1.1), "tab:blue", "z (down)", (0.3, -1.1))
    turn(side, (0, 0), 0.8, -30, 30, "black", "pitch +\n(front up)", (1.05, 0.6))

    # Seen from behind (x into the page): y to the right, z down.  Roll
    # positive lowers the right side.
    back = panels[2]
    back.set_title("from behind (x points into the page)", fontsize=9)
    back.add_patch(pyplot.Rectangle((-0.55, -0.2), 1.1, 0.4, fill=False, color="0.4"))
    arrow(back, (0, 0), (1.1, 0), "tab:green", "y (right)", (1.2, 0.15))
    arrow(back, (0, 0), (0, -1.1), "tab:blue", "z (down)", (0.3, -1.1))
    turn(back, (0, 0), 0.8, 30, -30, "black", "roll +\n(right side down)", (1.05, -0.65))

    for axes in panels:
        axes.set_xlim(-1.4, 1.6)
        axes.set_ylim(-1.4, 1.5)
        axes.set_aspect("equal")
        axes.axis("off")
    figure.suptitle("FEATURESET 2: still sensor reads g (sin pitch, -sin roll cos pitch, -cos roll cos pitch); "
                    "level: roll 0, pitch 0", fontsize=9)
    figure.tight_layout()
    figure.savefig(output, dpi=100, format="png", metadata={"Software": None})
    pyplot.close(figure)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="draw_axes", description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", required=True, metavar="OUT.png")
    arguments = parser.parse_args(sys.argv[1:] if argv is None else argv)
    try:
        draw(arguments.output)
    except ImportError:
        print("draw_axes: matplotlib is not installed (apt-get install python3-matplotlib)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
