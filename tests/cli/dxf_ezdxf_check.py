"""Reads halvemorrin-fit's DXF drawings with ezdxf and checks the figure and
the points against values computed here, independently of the program: the
published geometric circle of Gander, Golub and Strebel's points, the
closed-form regression line, and an ellipse generated without error."""

import math
import os
import subprocess
import sys
import tempfile

import ezdxf

FIT = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(arguments, expect_status):
    done = subprocess.run([FIT] + arguments, capture_output=True, text=True, timeout=30)
    check(done.returncode == expect_status,
          "%s: exit status %d, not %d: %s" % (arguments, done.returncode, expect_status, done.stderr))
    return done


def read_points(path):
    with open(path) as points_file:
        lines = points_file.read().split("\n")
    count = int(lines[0])
    return [tuple(float(v) for v in line.split(",")) for line in lines[1:count + 1]]


def drawing(path, points):
    """The file as ezdxf reads it, with its POINTS layer checked."""
    doc = ezdxf.readfile(path)
    check(doc.dxfversion == "AC1015", "%s: version %s" % (path, doc.dxfversion))
    auditor = doc.audit()
    check(not auditor.has_errors, "%s: ezdxf's audit: %s" % (path, [str(e) for e in auditor.errors]))
    for layer in ("POINTS", "ADJUSTED", "FIGURE"):
        check(doc.layers.has_entry(layer), "%s: no layer %s" % (path, layer))
    msp = doc.modelspace()
    observed = [(e.dxf.location.x, e.dxf.location.y) for e in msp.query('POINT[layer=="POINTS"]')]
    check(observed == points, "%s: the POINTS are not the file's points exactly" % path)
    return msp


def write_points(folder, name, points):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write("%d\n" % len(points))
        for x, y in points:
            out.write("%r,%r\n" % (x, y))
    return path


def circle_case(folder):
    points = [(1.0, 7.0), (2.0, 6.0), (5.0, 8.0), (7.0, 7.0), (9.0, 5.0), (3.0, 7.0)]
    source = write_points(folder, "ggs.txt", points)
    out = os.path.join(folder, "ggs.dxf")
    run(["--shape", "circle", "--method", "orthogonal", "--dxf", out, source], 0)
    msp = drawing(out, points)
    circles = msp.query('CIRCLE[layer=="FIGURE"]')
    check(len(circles) == 1 and len(msp.query('*[layer=="FIGURE"]')) == 1, "ggs: not one CIRCLE on FIGURE")
    if len(circles) != 1:
        return
    circle = circles[0]
    cx, cy, r = circle.dxf.center.x, circle.dxf.center.y, circle.dxf.radius
    # Gander, Golub and Strebel (1994), the geometric fit.
    check(abs(cx - 4.7398) < 5e-5 and abs(cy - 2.9835) < 5e-5 and abs(r - 4.7142) < 5e-5,
          "ggs: circle (%r, %r) r %r" % (cx, cy, r))
    adjusted = [(e.dxf.location.x, e.dxf.location.y) for e in msp.query('POINT[layer=="ADJUSTED"]')]
    check(len(adjusted) == len(points), "ggs: %d adjusted points" % len(adjusted))
    for (x, y), (ax, ay) in zip(points, adjusted):
        d = math.hypot(x - cx, y - cy)
        fx, fy = cx + r * (x - cx) / d, cy + r * (y - cy) / d
        check(math.hypot(ax - fx, ay - fy) < 1e-9, "ggs: foot point of (%r, %r) at (%r, %r), not (%r, %r)"
              % (x, y, ax, ay, fx, fy))


def line_case(folder):
    points = [(412300.0, 5712300.2), (412301.0, 5712301.4), (412302.0, 5712301.9), (412303.0, 5712303.1),
              (412304.0, 5712304.5)]
    source = write_points(folder, "line.txt", points)
    out = os.path.join(folder, "line.dxf")
    run(["--dxf", out, source], 0)
    msp = drawing(out, points)
    n = len(points)
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    m = sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)
    c = my - m * mx
    lines = msp.query('LINE[layer=="FIGURE"]')
    check(len(lines) == 1, "line: not one LINE on FIGURE")
    if len(lines) != 1:
        return
    start, end = lines[0].dxf.start, lines[0].dxf.end
    for px, py in ((start.x, start.y), (end.x, end.y)):
        check(abs(py - (m * px + c)) < 1e-6, "line: end (%r, %r) off y = %r x + %r" % (px, py, m, c))

    def foot(x, y):
        return (x + m * (y - c)) / (1 + m * m)

    check(abs(start.x - foot(*points[0])) < 1e-6 and abs(end.x - foot(*points[-1])) < 1e-6,
          "line: ends at x %r and %r, not at the outermost foot points" % (start.x, end.x))
    adjusted = [(e.dxf.location.x, e.dxf.location.y) for e in msp.query('POINT[layer=="ADJUSTED"]')]
    for (x, _), (ax, ay) in zip(points, adjusted):
        check(ax == x and abs(ay - (m * x + c)) < 1e-6, "line: adjusted (%r, %r) for x %r" % (ax, ay, x))


def ellipse_case(folder):
    source = os.path.join(folder, "ellipse.txt")
    cx, cy, a, b, rotation = 10.0, -5.0, 40.0, 15.0, 0.6
    run(["--generate", "ellipse", "--params", "%r,%r,%r,%r,%r" % (cx, cy, a, b, rotation), "--error", "0",
         "--count", "60", "--seed", "1", "--out", source], 0)
    out = os.path.join(folder, "ellipse.dxf")
    run(["--shape", "ellipse", "--dxf", out, source], 0)
    msp = drawing(out, read_points(source))
    ellipses = msp.query('ELLIPSE[layer=="FIGURE"]')
    check(len(ellipses) == 1, "ellipse: not one ELLIPSE on FIGURE")
    if len(ellipses) != 1:
        return
    e = ellipses[0]
    major = e.dxf.major_axis
    check(abs(e.dxf.center.x - cx) < 1e-6 and abs(e.dxf.center.y - cy) < 1e-6, "ellipse: centre %r" % e.dxf.center)
    check(abs(math.hypot(major.x, major.y) - a) < 1e-6, "ellipse: major axis %r" % major)
    turn = math.remainder(math.atan2(major.y, major.x) - rotation, math.pi)
    check(abs(turn) < 1e-8, "ellipse: major axis %r at the wrong angle" % major)
    check(abs(e.dxf.ratio - b / a) < 1e-8, "ellipse: ratio %r" % e.dxf.ratio)
    check(abs(e.dxf.end_param - e.dxf.start_param - 2 * math.pi) < 1e-12, "ellipse: not a full turn")
    # Every point of the generator lies on the drawn ellipse.
    for x, y in read_points(source):
        u = ((x - cx) * math.cos(rotation) + (y - cy) * math.sin(rotation)) / a
        v = (-(x - cx) * math.sin(rotation) + (y - cy) * math.cos(rotation)) / b
        check(abs(u * u + v * v - 1) < 1e-8, "ellipse: (%r, %r) off the ellipse" % (x, y))


def no_solution_case(folder):
    points = [(1.0, 2.0), (1.0, 3.0), (1.0, 4.0)]
    source = write_points(folder, "samex.txt", points)
    out = os.path.join(folder, "samex.dxf")
    done = run(["--dxf", out, source], 1)
    check("no solution: the DXF holds the points only" in done.stderr, "samex: stderr %r" % done.stderr)
    msp = drawing(out, points)
    check(len(msp.query('*[layer=="FIGURE"]')) == 0 and len(msp.query('*[layer=="ADJUSTED"]')) == 0,
          "samex: a figure or adjusted points without a solution")


with tempfile.TemporaryDirectory() as scratch:
    for case in (circle_case, line_case, ellipse_case, no_solution_case):
        case(scratch)

for failure in FAILURES:
    print("FAIL:", failure)
print("ezdxf %s read every drawing" % ezdxf.__version__ if not FAILURES else "%d failures" % len(FAILURES))
sys.exit(1 if FAILURES else 0)
