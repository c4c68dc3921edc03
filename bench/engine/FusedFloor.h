#pragma once

// The floor the engine's passes are measured against: one hand-written loop
// over the points, on one thread, that forms each point's equation of the
// figure and adds it into the upper triangle of N = A^T P A and into
// t = A^T P l, nothing stored, no blocks. Any fit must do at least this once
// per iteration.

#include <cmath>
#include <cstddef>

#include "engine/FitShape.h"

struct FloorSums {
    double normal[5][5] = {};
    double rhs[5] = {};
};

template <int U>
inline void AddToFloor(const double (&a)[U], double p, double l, FloorSums& sums)
{
    const double pl = p * l;
    for (int j = 0; j < U; ++j) {
        const double pa = p * a[j];
        for (int k = j; k < U; ++k)
            sums.normal[j][k] += pa * a[k];
        sums.rhs[j] += a[j] * pl;
    }
}

// `points` holds n points, x and y interleaved; `x` the unknowns in the
// model's order.
inline FloorSums FloorPass(FitShape shape, const double* points, std::size_t n, const double* x)
{
    FloorSums sums;
    switch (shape) {
    case Line:
        for (std::size_t i = 0; i < n; ++i) {
            const double px = points[2 * i], py = points[2 * i + 1];
            const double a[2] = {px, 1};
            AddToFloor<2>(a, 1, py - (x[0] * px + x[1]), sums);
        }
        break;
    case Circle:
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = points[2 * i] - x[0], dy = points[2 * i + 1] - x[1];
            const double a[3] = {-2 * dx, -2 * dy, -2 * x[2]};
            AddToFloor<3>(a, 1 / (4 * (dx * dx + dy * dy)), x[2] * x[2] - dx * dx - dy * dy, sums);
        }
        break;
    case Ellipse: {
        const double s = std::sin(x[4]), c = std::cos(x[4]);
        const double a2 = x[2] * x[2], b2 = x[3] * x[3];
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = points[2 * i] - x[0], dy = points[2 * i + 1] - x[1];
            const double u = dx * c + dy * s, w = dy * c - dx * s;
            const double U = u * b2, W = w * a2;
            const double a0 = 2 * (W * s - U * c), a1 = -2 * (U * s + W * c);
            const double a[5] = {a0, a1, 2 * x[2] * (w * w - b2), 2 * x[3] * (u * u - a2), 2 * u * w * (b2 - a2)};
            AddToFloor<5>(a, 1 / (a0 * a0 + a1 * a1), a2 * b2 - b2 * u * u - a2 * w * w, sums);
        }
        break;
    }
    }
    return sums;
}
