#!/usr/bin/python3
"""Random arcs against an independent geometric fit, through halvemorrin-fit.

Makes seeded arcs of circles and ellipses (spans 15 to 360 degrees, 8 to 100
points, noise from 1e-4 to 5e-2 of the size, centres anywhere in +-1000),
fits each with `halvemorrin-fit --method orthogonal --json` and with a
multi-start Levenberg-Marquardt of its own (scipy, on the parametric form:
every point's foot angle is an unknown too, so it shares no foot-point
routine with the program), and prints a table per figure:

  converged  the program's sum of squared distances within 1e-6 of the best
             reference (or below it)
  worse      converged to a larger sum: a worse local minimum
  held round an ellipse whose semi-axes agree within their precision, fitted
             on as a circle (the warning `rotation_undefined`): its sum is
             that of the best circle (within 1e-6, from the reference's own
             circle fit) and the reference's free ellipse has semi-axes
             within twice the standard deviation of a - b, so its sum is
             above the free ellipse's by what the points cannot tell from
             noise and it is no worse minimum; any other held ellipse whose
             sum is above the free ellipse's counts as worse
  failed     no solution although the best figure is bounded
  unbounded  the best figure is unbounded (the reference cannot beat the
             straight line's sum, or the parabola's or two parallel lines')
             and the program says `unbounded`; `other` counts any other
             answer there

With --keep DIR the arcs counted as worse, failed or held round are copied into DIR,
named by figure, category and number, to be fitted again by hand.

Needs python3-numpy and python3-scipy. Usage:
  scripts/orthogonal-battery.py [--count 2000] [--seed 1] [--jobs 3] [--fit PROGRAM]... [--keep DIR]
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
from multiprocessing import Pool

import numpy as np
from scipy.optimize import least_squares


def make_arc(rng, figure):
    n = int(rng.integers(8, 101))
    span = math.radians(rng.uniform(15, 360))
    start = rng.uniform(0, 2 * math.pi)
    size = 10 ** rng.uniform(-1, 3)
    noise = size * 10 ** rng.uniform(-4, math.log10(5e-2))
    cx, cy = rng.uniform(-1000, 1000, 2)
    phi = start + span * np.sort(rng.uniform(0, 1, n))
    if figure == "circle":
        truth = [cx, cy, size]
        x = cx + size * np.cos(phi)
        y = cy + size * np.sin(phi)
    else:
        b = size * rng.uniform(0.2, 1.0)
        t = rng.uniform(0, math.pi)
        truth = [cx, cy, size, b, t]
        u, w = size * np.cos(phi), b * np.sin(phi)
        x = cx + u * math.cos(t) - w * math.sin(t)
        y = cy + u * math.sin(t) + w * math.cos(t)
    x = x + rng.normal(0, noise, n)
    y = y + rng.normal(0, noise, n)
    return np.column_stack([x, y]), truth


def line_omega(p):
    q = p - p.mean(axis=0)
    return float(np.linalg.eigvalsh(q.T @ q)[0])


def circle_reference(p):
    c0 = p.mean(axis=0)
    q = p - c0
    s = np.abs(q).max()
    q = q / s

    def res(v):
        return np.hypot(q[:, 0] - v[0], q[:, 1] - v[1]) - v[2]

    def jac(v):
        d = np.hypot(q[:, 0] - v[0], q[:, 1] - v[1])
        return np.column_stack([-(q[:, 0] - v[0]) / d, -(q[:, 1] - v[1]) / d, -np.ones(len(q))])

    # Kasa's fit and its mirror across the chord, and a ring of centres.
    a = np.column_stack([2 * q, np.ones(len(q))])
    sol = np.linalg.lstsq(a, (q ** 2).sum(axis=1), rcond=None)[0]
    starts = [sol[:2]]
    e = q[-1] - q[0]
    if np.linalg.norm(e) > 0:
        e = e / np.linalg.norm(e)
        nrm = np.array([-e[1], e[0]])
        mid = (q[0] + q[-1]) / 2
        starts.append(sol[:2] - 2 * np.dot(sol[:2] - mid, nrm) * nrm)
    for r in (0.5, 2, 8):
        for k in range(8):
            starts.append(r * np.array([math.cos(k * math.pi / 4), math.sin(k * math.pi / 4)]))
    best = None
    for c in starts:
        v0 = [c[0], c[1], np.hypot(q[:, 0] - c[0], q[:, 1] - c[1]).mean()]
        r = least_squares(res, v0, jac=jac, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=2000)
        om = float((r.fun ** 2).sum())
        if best is None or om < best[0]:
            best = (om, r.x)
    om, v = best
    return om * s * s, abs(v[2]) * s


def ellipse_points(v, phi):
    xc, yc, a, b, t = v
    u, w = a * np.cos(phi), b * np.sin(phi)
    return xc + u * math.cos(t) - w * math.sin(t), yc + u * math.sin(t) + w * math.cos(t)


def ellipse_fit_from(q, v0):
    """Parametric orthogonal fit: unknowns the ellipse and every foot angle."""
    xc, yc, a, b, t = v0
    du = (q[:, 0] - xc) * math.cos(t) + (q[:, 1] - yc) * math.sin(t)
    dw = -(q[:, 0] - xc) * math.sin(t) + (q[:, 1] - yc) * math.cos(t)
    phi0 = np.arctan2(dw / b, du / a)
    n = len(q)

    def res(z):
        x, y = ellipse_points(z[:5], z[5:])
        return np.concatenate([x - q[:, 0], y - q[:, 1]])

    def jac(z):
        xc, yc, a, b, t = z[:5]
        phi = z[5:]
        c, s = math.cos(t), math.sin(t)
        cp, sp = np.cos(phi), np.sin(phi)
        j = np.zeros((2 * n, 5 + n))
        j[:n, 0] = 1
        j[n:, 1] = 1
        j[:n, 2] = cp * c
        j[n:, 2] = cp * s
        j[:n, 3] = -sp * s
        j[n:, 3] = sp * c
        u, w = a * cp, b * sp
        j[:n, 4] = -u * s - w * c
        j[n:, 4] = u * c - w * s
        idx = np.arange(n)
        j[idx, 5 + idx] = -a * sp * c - b * cp * s
        j[n + idx, 5 + idx] = -a * sp * s + b * cp * c
        return j

    r = least_squares(res, np.concatenate([v0, phi0]), jac=jac, method="lm", xtol=1e-15, ftol=1e-15,
                      gtol=1e-15, max_nfev=3000)
    return float((r.fun ** 2).sum()), r.x[:5]


def parabola_starts(q, ellipses):
    """Polynomial fits in six directions, and the parabolas at both vertices of each ellipse given."""
    for t0 in np.linspace(0, math.pi, 6, endpoint=False):
        c, s = math.cos(t0), math.sin(t0)
        u = q[:, 0] * c + q[:, 1] * s
        w = -q[:, 0] * s + q[:, 1] * c
        k, l, m = np.polyfit(u, w, 2)
        if abs(k) < 1e-9:
            k = 1e-9
        u0 = -l / (2 * k)
        w0 = m - l * l / (4 * k)
        yield np.concatenate([[u0 * c - w0 * s, u0 * s + w0 * c, t0, k], u - u0])
    # A large ellipse near its vertex is the parabola of the same vertex
    # radius b^2 / a: on an arc far from the parabola's own vertex the
    # polynomial starts may lie in a worse basin.
    for xc, yc, a, b, t in ellipses:
        if not (abs(a) > 0 and abs(b) > 0):
            continue
        for side in (1, -1):
            ux, uy = math.cos(t), math.sin(t)
            x0, y0 = xc + side * a * ux, yc + side * a * uy
            angle = math.atan2(-side * uy, -side * ux) - math.pi / 2
            c, s = math.cos(angle), math.sin(angle)
            yield np.concatenate([[x0, y0, angle, abs(a) / (2 * b * b)], (q[:, 0] - x0) * c + (q[:, 1] - y0) * s])


def parabola_omega(q, ellipses=()):
    """The best orthogonal parabola, the limit of ellipses that grow without bound."""
    best = None
    for v0 in parabola_starts(q, ellipses):

        def res(z):
            x0, y0, t, k = z[:4]
            si = z[4:]
            c, s = math.cos(t), math.sin(t)
            px, py = si, k * si * si
            return np.concatenate([x0 + px * c - py * s - q[:, 0], y0 + px * s + py * c - q[:, 1]])

        def jac(z):
            t, k = z[2], z[3]
            si = z[4:]
            n = len(si)
            c, s = math.cos(t), math.sin(t)
            py = k * si * si
            j = np.zeros((2 * n, 4 + n))
            j[:n, 0] = 1
            j[n:, 1] = 1
            j[:n, 2] = -si * s - py * c
            j[n:, 2] = si * c - py * s
            j[:n, 3] = -si * si * s
            j[n:, 3] = si * si * c
            idx = np.arange(n)
            j[idx, 4 + idx] = c - 2 * k * si * s
            j[n + idx, 4 + idx] = s + 2 * k * si * c
            return j

        r = least_squares(res, v0, jac=jac, method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=3000)
        om = float((r.fun ** 2).sum())
        if best is None or om < best:
            best = om
    return best


def band_omega(p):
    """Two parallel lines, the limit of ellipses whose one semi-axis grows."""
    def at(angle):
        w = np.sort(-p[:, 0] * math.sin(angle) + p[:, 1] * math.cos(angle))
        w = w - w[0]
        n = len(w)
        c1, c2 = np.cumsum(w), np.cumsum(w * w)
        best = c2[-1] - c1[-1] ** 2 / n
        for k in range(1, n):
            left = c2[k - 1] - c1[k - 1] ** 2 / k
            right = (c2[-1] - c2[k - 1]) - (c1[-1] - c1[k - 1]) ** 2 / (n - k)
            best = min(best, left + right)
        return best
    angles = np.linspace(0, math.pi, 720, endpoint=False)
    values = [at(a) for a in angles]
    k = int(np.argmin(values))
    best, angle = values[k], angles[k]
    h = math.pi / 720
    while h > 1e-13:
        for a in (angle - h, angle + h):
            v = at(a)
            if v < best:
                best, angle = v, a
        h /= 2
    return best


def best_ellipse(p, truth):
    """The reference's multi-start ellipse on the reduced points q = (p - c0) / s: q, s, its sum, its unknowns."""
    c0 = p.mean(axis=0)
    s = np.abs(p - c0).max()
    q = (p - c0) / s
    xc, yc, a, b, t = truth
    t0 = [(xc - c0[0]) / s, (yc - c0[1]) / s, a / s, b / s, t]
    starts = [t0]
    for f in (0.7, 1.5):
        starts.append([t0[0], t0[1], t0[2] * f, t0[3] * f, t0[4]])
    starts.append([t0[0], t0[1], t0[3], t0[2], t0[4] + 0.3])
    best = None
    for v0 in starts:
        om, v = ellipse_fit_from(q, np.array(v0, dtype=float))
        if best is None or om < best[0]:
            best = (om, v)
    return q, s, best[0], best[1]


def ellipse_reference(p, truth):
    q, s, om, v = best_ellipse(p, truth)
    return om * s * s, max(abs(v[2]), abs(v[3])) * s, min(parabola_omega(q, [v]) * s * s, band_omega(p))


def axes_agree(p, truth):
    """True when the reference's ellipse has semi-axes within twice the standard deviation of a - b."""
    q, s, om, v = best_ellipse(p, truth)
    n = len(q)
    xc, yc, a, b, t = v
    du = (q[:, 0] - xc) * math.cos(t) + (q[:, 1] - yc) * math.sin(t)
    dw = -(q[:, 0] - xc) * math.sin(t) + (q[:, 1] - yc) * math.cos(t)
    z = np.concatenate([v, np.arctan2(dw / b, du / a)])
    x, y = ellipse_points(v, z[5:])
    e = np.concatenate([x - q[:, 0], y - q[:, 1]])
    # The cofactors of the figure's unknowns from the whole parametric Jacobian,
    # by central differences.
    j = np.zeros((2 * n, 5 + n))
    for k in range(5 + n):
        h = 1e-7 * max(1.0, abs(z[k]))
        up, down = z.copy(), z.copy()
        up[k] += h
        down[k] -= h
        xu, yu = ellipse_points(up[:5], up[5:])
        xd, yd = ellipse_points(down[:5], down[5:])
        j[:, k] = (np.concatenate([xu, yu]) - np.concatenate([xd, yd])) / (2 * h)
    q_ = np.linalg.pinv(j.T @ j)
    sign = 1 if a * b > 0 else -1
    variance = float(e @ e) / (n - 5) * (q_[2, 2] + q_[3, 3] - 2 * sign * q_[2, 3])
    return abs(abs(a) - abs(b)) < 2 * math.sqrt(max(variance, 0.0))


def ellipse_from(p, v):
    """The reference's own minimum near a solution the program reports."""
    c0 = p.mean(axis=0)
    s = np.abs(p - c0).max()
    q = (p - c0) / s
    v0 = np.array([(v[0] - c0[0]) / s, (v[1] - c0[1]) / s, v[2] / s, v[3] / s, v[4]], dtype=float)
    return ellipse_fit_from(q, v0)[0] * s * s


def held_round(result, p, truth, mine):
    """True when the fit held the ellipse round, the reference's ellipse is round within its precision, and the
    fit's sum is the best circle's."""
    if not any(w["code"] == "rotation_undefined" for w in result.get("warnings", [])):
        return False
    return mine <= circle_reference(p)[0] * (1 + 1e-6) and axes_agree(p, truth)


def reference(job):
    figure, p, truth = job
    extent = float(np.ptp(p, axis=0).max())
    if figure == "circle":
        om, radius = circle_reference(p)
        limit = line_omega(p)
    else:
        om, radius, limit = ellipse_reference(p, truth)
    return om, limit


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--fit", action="append",
                    help="a halvemorrin-fit to measure (repeat to compare several on the same arcs)")
    ap.add_argument("--figures", default="circle,ellipse")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--keep", help="a folder for the arcs counted as worse or failed")
    args = ap.parse_args()
    if not args.fit:
        args.fit = [os.path.join(here, "..", "build", "release", "cli", "halvemorrin-fit")]
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for figure in args.figures.split(","):
            rng = np.random.default_rng(args.seed)
            files, jobs = [], []
            for k in range(args.count):
                p, truth = make_arc(rng, figure)
                name = os.path.join(tmp, "%s-%04d.txt" % (figure, k))
                with open(name, "w") as f:
                    f.write("%d\n" % len(p))
                    for x, y in p:
                        f.write("%.17g,%.17g\n" % (x, y))
                files.append(name)
                jobs.append((figure, p, truth))
            with Pool(args.jobs) as pool:
                refs = pool.map(reference, jobs, chunksize=8)
            for fit in args.fit:
                out = subprocess.run([fit, "--shape", figure, "--method", "orthogonal", "--json", "--jobs",
                                      str(args.jobs)] + files, capture_output=True, text=True).stdout.splitlines()
                counts = dict(converged=0, worse=0, held=0, failed=0, unbounded=0, other=0, bounded=0)
                for (om, limit), line, job, name in zip(refs, out, jobs, files):
                    r = json.loads(line)
                    ok = r["status"] == "converged"
                    mine = r["variance"] * r["degrees_of_freedom"] if ok else None
                    if ok and figure == "ellipse" and mine < om:
                        # A minimum the reference's starts missed: its own fit from there.
                        om = min(om, ellipse_from(job[1], r["solution"]))
                    if om < limit * (1 - 1e-6):
                        counts["bounded"] += 1
                        if not ok:
                            counts["failed"] += 1
                            kept = "failed"
                        elif mine <= om * (1 + 1e-6):
                            counts["converged"] += 1
                            kept = None
                        elif held_round(r, job[1], job[2], mine):
                            counts["held"] += 1
                            kept = "held"
                        else:
                            counts["worse"] += 1
                            kept = "worse"
                        if kept and args.keep:
                            os.makedirs(args.keep, exist_ok=True)
                            with open(name) as source, open(os.path.join(
                                    args.keep, "%s-%s-%s" % (figure, kept, os.path.basename(name).split("-")[1])),
                                    "w") as copy:
                                copy.write(source.read())
                    else:
                        counts["unbounded" if r["status"] == "unbounded" else "other"] += 1
                rows.append((fit, figure, counts))
    print("| program | figure | arcs | bounded | converged | worse minimum | held round | failed | unbounded: said so | "
          "unbounded: other |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for fit, figure, c in rows:
        print("| %s | %s | %d | %d | %d | %d | %d | %d | %d | %d |" % (
            fit, figure, args.count, c["bounded"], c["converged"], c["worse"], c["held"], c["failed"], c["unbounded"],
            c["other"]))
    print()
    print("Held round: the semi-axes agree within their precision, so the fit holds the rotation at 0 and fits the "
          "best circle; its sum is checked against the reference's best circle (and the reference's free ellipse "
          "against a = b within twice its precision), not the free ellipse's.")


if __name__ == "__main__":
    sys.exit(main())
