#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/FitShape.h"

// The figures of the consensus search: each drawn exactly through a minimal
// sample of the points (two for a line, three for a circle, five for an
// ellipse), and the signed orthogonal distance of a point from one. The
// unknowns are in the models' order (OrthogonalGeometry.h); points are x
// and y interleaved.

// The points a figure needs: 2, 3 or 5.
std::size_t MinimalSampleSize(FitShape shape);

// The figure through the points sample[0 ... MinimalSampleSize - 1]
// (indices into `points`), written to `unknowns`. False when they
// determine none: a vertical line, points on a line for a circle, a conic
// through five points that is no real ellipse, coinciding points.
bool MinimalFigure(FitShape shape, const double* points, const std::int32_t* sample, double* unknowns);

// The signed orthogonal distance from one figure, set up once for many
// points: positive below the line and outside the circle or the ellipse.
class FigureDistance {
public:
    // `unknowns` holds five values whatever the figure (the unused ones 0).
    FigureDistance(FitShape shape, const double* unknowns);

    double operator()(double x, double y) const;
    // The distance and the foot point, the nearest point of the figure.
    double Foot(double x, double y, double& footX, double& footY) const;

private:
    FitShape m_shape;
    double m_u[5] = {0, 0, 0, 0, 0};
    double m_sin = 0;
    double m_cos = 1;
    double m_lineScale = 1;
};
