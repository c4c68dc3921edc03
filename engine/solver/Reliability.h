#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ReliabilityFigures.h"
#include "engine/solver/MatrixAlgebra.h"

// The arithmetic of the reliability figures, apart from the driver that
// gathers them (engine/BestFitReliability.cpp).

// Below this redundancy a point counts as weakly controlled: nine tenths of
// an error on it go into the unknowns rather than its residual.
constexpr double kWeakRedundancy = 0.1;

// Below this angle, seen from the centre, the points cover too short an arc
// for the figure's centre and size to be told apart well.
constexpr double kWeakArcDegrees = 60;

// The minimal detectable bias sigma / sqrt(p) * sqrt(lambda0 / r) of an
// observation of weight p, and its bias-to-noise ratio
// sqrt(lambda0 (1 - r) / r): the error the test just detects with the
// power of lambda0, and its effect on the unknowns in units of their own
// precision. Not numbers for a redundancy the test cannot use.
double MinimalDetectableBias(double aprioriSigma, double weight, double redundancy, double lambda0);
double BiasToNoiseRatio(double redundancy, double lambda0);

// The length of the centre part (unknowns `centre` and `centre` + 1) of
// the unknowns' change B Q a' p bias that an error `bias` on the
// observation of row a' (in the basis of Q; B the basis, null for none)
// causes.
double CentreShift(const Matrix& normalInverse, const Matrix* basis, std::size_t u, std::size_t centre,
                   const double* reduced, double p, double bias);

// The standard ellipse of a 2 x 2 covariance (its scale factors left 0).
CentreEllipse StandardEllipse(double cxx, double cxy, double cyy);

// The directions in which the points lie seen from a centre, in bins of one
// degree, packed as bits into doubles (exact integers) so that a pass's
// blocks can each fill their own and be merged.
class ArcCover {
public:
    static constexpr std::size_t kBins = 360;
    static constexpr std::size_t kBitsPerWord = 45;
    static constexpr std::size_t kWords = (kBins + kBitsPerWord - 1) / kBitsPerWord;

    // Sets the bin of the direction from (xc, yc) to (x, y) in `words`
    // (kWords doubles).
    static void Add(double x, double y, double xc, double yc, double* words);
    // Merges a block's words.
    void Merge(const double* words);
    // The angle covered in degrees: a full turn less the widest run of
    // empty bins (to within two bins); 0 with no point.
    double SpanDegrees() const;

private:
    std::vector<bool> m_bins = std::vector<bool>(kBins, false);
};
