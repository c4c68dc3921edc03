#include "engine/weighted/GaussHelmert.h"

#include <cmath>

#include "engine/models/OrthogonalGeometry.h"

void ConicFootInMetric(double cx, double cy, double m11, double m12, double m22, double x, double y,
                       const PointCovariance& s, double& fx, double& fy)
{
    // S = L L^T, L lower triangular.
    const double l11 = std::sqrt(s.xx);
    const double l21 = s.xy / l11;
    const double l22 = std::sqrt(s.yy - l21 * l21);
    // K = L^T M L.
    const double ml11 = m11 * l11 + m12 * l21;
    const double ml12 = m12 * l22;
    const double ml21 = m12 * l11 + m22 * l21;
    const double ml22 = m22 * l22;
    const double k11 = l11 * ml11 + l21 * ml21;
    const double k12 = l11 * ml12 + l21 * ml22;
    const double k22 = l22 * ml22;
    // Its axes: the eigenvectors at the angle phi, the semi-axes
    // 1 / sqrt(eigenvalue).
    const double phi = 0.5 * std::atan2(2 * k12, k11 - k22);
    const double c = std::cos(phi);
    const double sn = std::sin(phi);
    const double lambda1 = k11 * c * c + 2 * k12 * c * sn + k22 * sn * sn;
    const double lambda2 = k11 * sn * sn - 2 * k12 * c * sn + k22 * c * c;
    // The point in the whitened frame of the conic's axes.
    const double z1 = (x - cx) / l11;
    const double z2 = (y - cy - l21 * z1) / l22;
    const double u = c * z1 + sn * z2;
    const double w = -sn * z1 + c * z2;
    double fu = 0;
    double fw = 0;
    EllipseFootPoint(1 / std::sqrt(lambda1), 1 / std::sqrt(lambda2), u, w, fu, fw);
    const double g1 = c * fu - sn * fw;
    const double g2 = sn * fu + c * fw;
    fx = cx + l11 * g1;
    fy = cy + l21 * g1 + l22 * g2;
}
