#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>

#include "engine/FitData.h"
#include "engine/FitOptions.h"
#include "engine/FitShape.h"
#include "engine/MatrixAlgebra.h"

// The iterative least-squares driver shared by the three figure models.
//
// Every point is one observation giving one condition equation. Solve forms
// the normal equations at the current unknowns, improves the unknowns by
// their solution until the improvement vanishes (at most 50 iterations),
// then computes residuals, adjusted observations, a global check, a check of
// the evaluated unknowns and the variance of unit weight. Everything it has
// to say goes, as text, into the report stream given on construction.
//
// An engine object serves exactly one Solve: the extents only ever widen, so
// a second call would see the first one's.
class BestFit {
public:
    virtual ~BestFit();

    BestFit(const BestFit&) = delete;
    BestFit& operator=(const BestFit&) = delete;

    // True when the adjustment converged: `result` is then filled. False when
    // there is no solution: a line beginning "No solution." has been written
    // to the report and `result` is exactly as the caller prepared it, but
    // for its `status` and `message`, which say why.
    //
    // The line model throws std::out_of_range("division by zero") for points
    // that all share one x; that is the only exception that leaves here
    // (apart from std::bad_alloc), and `result.status` is then SameX.
    bool Solve(const FitData& request, FitData& result);

    // How the next Solve works (threads, cancelling); the defaults give the
    // described adjustment. The method is chosen by CreateBestFit.
    void SetOptions(const FitOptions& options) { options_ = options; }
    const FitOptions& Options() const { return options_; }

    // The iteration limit and the convergence threshold of the increment.
    static constexpr int kMaxIterations = 50;
    static constexpr double kConvergenceLimit = 1e-9;

protected:
    BestFit(std::ostream& report, std::int32_t unknownCount);

    // The model's condition at (x, y) with the current unknowns, in the form
    // the global check compares with 0.01; 0 on the figure.
    virtual double Misclosure(double x, double y) = 0;

    // Writes provisional values into unknownVector from the extents.
    virtual void SetProvisionals() = 0;

    // For every point: row i of designMatrix, element i of lMatrix and the
    // weight P(i, i), at the current unknowns. The design row holds the
    // negated partial derivatives of l_i so that A * delta ~ l.
    virtual void FormEquations() = 0;

    // The corrections to point i's coordinates. The default moves the point
    // along the gradient of its condition (the first two unknowns are the
    // centre, so A(i,0) and A(i,1) are also the derivatives with respect to
    // the point's own x and y). A model with fewer than two unknowns must
    // override it.
    virtual void ObservationCorrection(std::int32_t i, double& cx, double& cy);

    // Writes the model's labelled adjusted unknowns.
    virtual void PrintSolution(std::ostream& stream) = 0;

    // Brings converged unknowns into canonical form. Does nothing by default.
    virtual void Normalise();

    // Called from Normalise when the converged unknowns describe no real
    // figure; Solve then writes "No solution. " + reason and fails.
    void RejectSolution(std::string reason);

    std::int32_t verbosity = 1;
    std::ostream& report;
    const std::int32_t unknownCount;
    std::int32_t pointCount = 0;

    Matrix unknownVector;   // u x 1: provisional, then improved values
    Matrix increment;       // u x 1: the last improvement
    Matrix observations;    // n x 2: given, then adjusted points
    Matrix designMatrix;    // n x u: A
    Matrix lMatrix;         // n x 1: l
    DiagonalMatrix weightMatrix;  // n x n, diagonal only: P
    Matrix residualVector;  // n x 1: v = A * delta - l

    double minX = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();

private:
    // Writes the "No solution." line to the report and records the failure
    // in the result; returns false.
    bool Fail(FitData& result, FitStatus status, const std::string& line);
    FitStatus Iterate(std::int32_t& iterations);
    bool ComputeIncrement();
    void ComputeResiduals();
    void AdjustObservations();
    void CheckAdjustment();
    void WriteStatistics(std::int32_t iterations);
    void WriteUnknownList();
    void FillResult(FitData& result) const;

    std::string rejection_;
    FitOptions options_;

    // Kept from the checks and the statistics for FillResult.
    std::int32_t iterations_ = 0;
    double variance_ = 0;
    double stdDev_ = 0;
    bool globalCheckPassed_ = false;
    bool unknownsCheckPassed_ = false;
};

// Makes the engine for `shape` writing into `report`, which must outlive it:
// a BestFitLine, BestFitCircle or BestFitEllipse; null for any other value.
std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report);

// The same for the method and the other options given; null also for a
// method that has no model for the figure.
std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report, const FitOptions& options);
