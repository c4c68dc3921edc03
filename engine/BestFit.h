#pragma once

#include <array>
#include <optional>

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/StatisticalTests.h"
#include "engine/FitData.h"
#include "engine/FitOptions.h"
#include "engine/FitShape.h"
#include "engine/LineBearing.h"
#include "engine/solver/MatrixAlgebra.h"
#include "engine/parallel/PassRunner.h"
#include "engine/report/AdjustmentRecord.h"
#include "engine/report/ReportWriter.h"
#include "engine/solver/MethodPolicy.h"
#include "engine/solver/NormalEquations.h"

// The iterative least-squares driver shared by the figure models.
//
// Every point is one observation giving one condition equation. Solve forms
// the normal equations at the current unknowns, improves the unknowns by
// their solution until the improvement vanishes (at most 50 iterations),
// then computes residuals, adjusted observations, a global check, a check of
// the evaluated unknowns and the variance of unit weight. Everything it has
// to say goes, as text, into the report stream given on construction,
// through one ReportWriter (engine/report/).
//
// How the work is done. Each iteration forms N = A^T (P A) and t = A^T (P l)
// in one pass over the points, in fixed blocks (engine/parallel/PassRunner.h)
// whose sums are added in block order (engine/solver/NormalEquations.h). The
// blocks may run on several threads (SolveOptions::threads); the fixed
// blocks and the fixed order make the unknowns, residuals and report the
// same, bit for bit, whatever the number of threads, and whatever the
// verbosity. A last pass recomputes every row at the last iteration's
// unknowns for the residuals v = A delta - l, adjusts the point, evaluates
// the global check and sums (A^T P) v and v^T P v, again per block. The
// step control (engine/solver/StepControl.h), the precision
// (engine/solver/Precision.h) and, for a method that makes tests, the data
// snooping (engine/solver/DataSnooping.h) are parts of their own that the
// driver calls.
//
// How a model supplies its rows. A model derives from RowModel<Model, U, Frame>
// (engine/models/RowModel.h) and gives it, as plain inline members, a per-row
// equation kernel: the design row, l and the weight of one point at given
// unknowns, the global check's misclosure of one point, and optionally the
// correction that makes the adjusted point. RowModel inlines them into the
// block passes, so that a pass costs what a hand-written loop costs, and
// implements FormEquations, Misclosure and ObservationCorrection from the
// same kernel, so that the virtual operations keep their meaning. No n x u
// design matrix (nor the l-matrix or the weights) is held: at verbosity 2
// and more only the l-matrix is kept, for the report.
//
// The method is the model's own, fixed when it is made (CreateBestFit picks
// the model from FitOptions::method): it sets the driver's MethodPolicy, and
// SetOptions takes only what does not depend on it.
//
// An engine object serves exactly one Solve: the extents only ever widen, so
// a second call would see the first one's.
struct FigureInfo;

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

    // How the next Solve works (threads, the observer, the tests' levels); the
    // defaults give the classic adjustment. The method is the object's own:
    // a FitOptions, which names one, goes to CreateBestFit instead.
    void SetOptions(const SolveOptions& options) { m_options = options; }
    void SetOptions(const FitOptions& options) = delete;
    const SolveOptions& Options() const { return m_options; }
    FitMethod Method() const { return m_method; }

    // The iteration limit and the convergence threshold of the increment.
    static constexpr int kMaxIterations = 50;
    static constexpr double kConvergenceLimit = 1e-9;

    // The rows of one block of a pass over the points (see above).
    static constexpr std::size_t kBlockRows = PassRunner::kBlockRows;

    // How many times its rounding level an increment may be and still count
    // as vanished (see ConvergenceLimit).
    static constexpr double kRoundingFactor = 16;

protected:
    // A model of `figure` by `method`, whose labels its solution is written
    // with.
    BestFit(std::ostream& report, const FigureInfo& figure, FitMethod method);
    // A model that belongs to no figure: its report has no solution lines.
    BestFit(std::ostream& report, std::int32_t unknownCount);

    // The limit below which the increment of unknown j counts as vanished:
    // kConvergenceLimit (1e-9, in the unknown's units), but
    //  - for an unknown that is a length, times the size of the figure (the
    //    larger side of the points' extents) when that is below 1: a tiny
    //    figure is not left while its increments are still a large part of
    //    it;
    //  - never below kRoundingFactor times the rounding level of the
    //    increment: DBL_EPSILON times the unknown's magnitude (the spacing of
    //    the doubles near it) plus DBL_EPSILON * sqrt(S^2 * N^-1(j, j)), the
    //    rounding of the misclosures propagated through the normal
    //    equations, with S^2 the mean of P(i, i) * lScale_i^2. Far from the
    //    origin the increments cannot fall below that level, however often
    //    one iterates.
    // For figures of ordinary size near the origin this is exactly 1e-9.
    double ConvergenceLimit(std::size_t j) const;

    // The model's condition at (x, y) with the current unknowns, in the form
    // the global check compares with 0.01; 0 on the figure.
    virtual double Misclosure(double x, double y) = 0;

    // Writes provisional values into unknownVector from the extents.
    virtual void SetProvisionals() = 0;

    // For every point: row i of designMatrix, element i of lMatrix and the
    // weight P(i, i), at the current unknowns, sizing them first. The design
    // row holds the negated partial derivatives of l_i so that A * delta ~ l.
    // The driver never needs them stored: its passes form the rows.
    virtual void FormEquations() = 0;

    // The corrections to point i's coordinates, as the residual pass makes
    // them (during Solve).
    virtual void ObservationCorrection(std::int32_t i, double& cx, double& cy) = 0;

    // Brings converged unknowns into canonical form. Does nothing by default.
    virtual void Normalise();

    // Called from Normalise when the converged unknowns describe no real
    // figure; Solve then writes "No solution. " + reason and fails.
    void RejectSolution(std::string reason);

    // Called from SetProvisionals when the points give no start values
    // (the orthogonal models' direct fits): Solve then writes
    // "No solution. " + reason and fails with `status`.
    void RejectStart(FitStatus status, std::string reason);

    // Called from Normalise when it exchanges two unknowns or changes the
    // sign of one (the ellipse's semi-axes): the precision of the unknowns
    // follows them.
    void ExchangeUnknowns(std::size_t j, std::size_t k);
    void NegateUnknown(std::size_t j);

    // ---- The block passes (RowModel implements them with its kernel) -----

    std::size_t EquationSumsSize() const { return ::EquationSumsSize(std::size_t(unknownCount)); }
    std::size_t ResidualSumsSize() const { return ::ResidualSumsSize(std::size_t(unknownCount)); }

    // Before each pass, on the calling thread: a kernel computes here what
    // it needs once per pass (sines and squares of the unknowns, say).
    virtual void BeginEquationsPass() = 0;
    virtual void BeginResidualPass() = 0;

    // Rows [begin, end) of a pass (the sums of NormalEquations.h). They may
    // run on several threads at once, each on blocks of its own: they may
    // write only the rows they are given (of lMatrix when kept,
    // residualVector, observations, the global-check values) and `sums`,
    // which come zeroed.
    virtual void EquationsBlock(std::size_t begin, std::size_t end, double* sums) = 0;
    virtual void ResidualBlock(std::size_t begin, std::size_t end, double* sums) = 0;

    // The second-order pass of the damped iteration (u sums a block):
    // with the rows formed at formedUnknowns, A^T P (l(probe) - l + A s)
    // for s = probe - formedUnknowns, which is half the second derivative
    // of l along s, projected as the normal equations project l.
    virtual void BeginCurvaturePass(const Matrix& probe) = 0;
    virtual void CurvatureBlock(std::size_t begin, std::size_t end, double* sums) = 0;

    // Row i of the last iteration: its design row (u elements) and weight,
    // as the residual pass formed them. The outlier search calls it on any
    // thread, after the residual pass.
    virtual void LastRow(std::size_t i, double* a, double& p) = 0;

    // A pass runs on several threads only when each gets this many blocks
    // or more: below that, waking them costs more than their share (a block
    // of the ellipse takes about two microseconds).
    static constexpr std::size_t kMinBlocksPerThread = 16;
    std::size_t minBlocksPerThread = kMinBlocksPerThread;

    // True at the verbosities whose report prints the per-point matrices:
    // lMatrix and the global-check values are then kept by the passes.
    bool KeepsMatrices() const { return verbosity >= 2; }
    // True when the residual pass writes each point's redundancy number and
    // standardized residual (PointStatistics does it for a row).
    bool KeepsPointStatistics() const { return m_wantsPointStatistics; }
    // Point i's redundancy number 1 - p a' N^-1 a and standardized residual
    // from its row of the last iteration (u elements of `a`), its weight and
    // residual; called by the residual pass, on any thread, for row i only.
    void PointStatistics(std::size_t i, const double* a, double p, double v);
    // The global-check value of point i, when KeepsMatrices().
    void SetGlobalCheckValue(std::size_t i, double value) { m_globalCheck(i) = value; }

    // Where the passes of a Solve find the given points (x and y
    // interleaved) and put the adjusted points and the residuals: the
    // engine's observations and residualVector, or, when nothing keeps
    // them, the caller's points and result buffers. The last two are null
    // when the result wants neither. Valid during Solve only.
    const double* GivenPoints() const { return m_givenPoints; }
    // The caller's points as given, unchanged by any pass. Valid during
    // Solve only.
    const double* RequestPoints() const { return m_requestPoints; }
    double* AdjustedPointsOut() const { return m_adjustedPoints; }
    double* ResidualsOut() const { return m_residualValues; }

    std::int32_t verbosity = 1;
    std::ostream& report;
    const std::int32_t unknownCount;
    std::int32_t pointCount = 0;

    Matrix unknownVector;   // u x 1: provisional, then improved values
    Matrix increment;       // u x 1: the last improvement
    // The per-point matrices: only those the report prints, and only at the
    // verbosities that print them; the design matrix and the weights only
    // when a caller asks FormEquations for them.
    Matrix observations;    // n x 2: given, then adjusted points
    Matrix designMatrix;    // n x u: A
    Matrix lMatrix;         // n x 1: l
    DiagonalMatrix weightMatrix;  // n x n, diagonal only: P
    Matrix residualVector;  // n x 1: v = A * delta - l

    // u x 1: the unknowns at which the last equations were formed, so that
    // the residual pass forms the last iteration's rows again.
    Matrix formedUnknowns;
    // u x u: the normal matrix of the last iteration and its inverse, in
    // the basis they are solved in (see SolveInBasis).
    Matrix normalMatrix;
    Matrix normalInverse;

    // Solves the normal equations for the unknowns T * delta' instead of
    // delta: the passes sum the rows a' = T^T a, and the increment is
    // T * (N'^-1 t'). In exact arithmetic nothing changes; in doubles a
    // basis in which N' is well conditioned (the line's design column x
    // taken about the middle of the points) keeps the solve accurate where
    // N itself is nearly singular. Without a call the normal equations are
    // the plain ones, A^T P A, bit for bit. Call it from SetProvisionals;
    // `basis` is u x u and invertible.
    void SolveInBasis(const Matrix& basis);
    bool SolvesInBasis() const { return m_solvesInBasis; }
    const Matrix& Basis() const { return m_basis; }

    // The cofactor matrix of the unknowns, N^-1 of the last iteration (in
    // the unknowns' own basis: T N'^-1 T^T).
    Matrix UnknownsCofactor() const;

    // Whether unknown j is a length, which scales with the figure (see
    // ConvergenceLimit): all are unless the model says otherwise.
    std::vector<bool> unknownIsLength;

    // What the model's method asks of the driver (see MethodPolicy.h).
    const MethodPolicy policy;
    // The most halvings of one increment; then it is taken as it is.
    static constexpr int kMaxHalvings = 30;

    // The model's steps are damped (Damping in StepControl.h) instead of
    // halved, with their own iteration limit: the orthogonal circle and
    // ellipse set it on construction. Their unknowns are then also the ones
    // the hooks below may hold, restart and bound.
    bool dampsSteps = false;
    static constexpr int kMaxDampedIterations = 200;
    // The damped steps of a run that has gone on past its first few are
    // bent with the valley by geodesic acceleration (BestFitDamped.cpp):
    // the orthogonal ellipse sets it on construction.
    bool acceleratesSteps = false;
    // The most iterations of one damped run: kMaxDampedIterations unless
    // the model gives its long valleys more.
    virtual std::int32_t DampedIterationLimit() const;
    // Unknowns held at their values (their increment is 0); a model that
    // holds one forms its design column as 0. Their precision is not a
    // number.
    std::vector<bool> heldUnknowns;

    // Further start values where the first may lie in the wrong basin (the
    // mirror image of a short arc's centre, say), called after
    // SetProvisionals: the damped iteration runs from each and keeps the
    // one that ends with the least sum of squared distances.
    virtual void AlternativeStarts(std::vector<Matrix>& starts);
    // After each accepted damped step: why the unknowns have grown beyond
    // any figure the points could bound (the text after "No solution. "),
    // empty while they have not. The adjustment then ends in Unbounded.
    // At the iteration limit `earlier` holds the unknowns of half as many
    // iterations before, so that a figure still growing fast at a smaller
    // size counts too; null otherwise.
    virtual std::string UnboundedReason(const Matrix* earlier) const;
    // After each accepted damped step with `cofactor` null, and after
    // convergence with the cofactor matrix and the sum of squared
    // distances: true when the model holds an unknown the points turn out
    // not to determine (an ellipse that is a circle has no rotation); the
    // iteration then goes on from the unknowns as they are.
    virtual bool HoldUndetermined(const Matrix* cofactor, double omega);
    // A warning of the converged adjustment: a stable code and the report's
    // line (written after the solution at verbosity 1 and more).
    void Warn(std::string code, std::string line);
    // The cofactor matrix once the iteration has converged: Normalise may
    // fill what it knows of held unknowns (an unknown tied to another).
    Matrix& Cofactors() { return m_cofactors; }

    // n - u, and one more for every unknown the options hold at a value.
    std::int32_t DegreesOfFreedom() const { return pointCount - unknownCount + m_userHeldCount; }
    // A line in any direction. For a model whose unknowns are not those it
    // gives (the orthogonal line adjusts a bearing and an offset, and gives
    // a gradient and an intercept): turns the converged, normalised
    // unknowns (u x 1) and their cofactor matrix into the given ones, after
    // the residual pass. The default leaves them as they are.
    virtual void PublishUnknowns(Matrix& unknowns, Matrix& cofactors) const;
    // The line's bearing, its point and their precision from the adjusted
    // unknowns, s0 of the adjustment and the options' a priori sigma; false
    // (the default) for a model that fits no line.
    virtual bool DescribeLine(double stdDev, double aprioriSigma, LineBearing& line) const;
    // Held values: turns the options' held values, given for the unknowns
    // the model publishes, into holds of those it adjusts (the orthogonal
    // line holds a gradient as a bearing). The default keeps them.
    virtual void TranslateHolds(std::array<std::optional<double>, 5>& held);
    // g' Q g for the cofactor matrix Q of the adjusted unknowns (u x 1 g),
    // formed in the basis the equations were solved in, where Q is well
    // conditioned: the variance factor of a combination of the unknowns.
    double CofactorOf(const double* g) const;

    double minX = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();

private:
    BestFit(std::ostream& report, std::int32_t unknownCount, const FigureInfo* figure, FitMethod method);

    // Writes the "No solution." line to the report and records the failure
    // in the result; returns false.
    bool Fail(FitData& result, FitStatus status, const std::string& line);
    // Sizes what the passes of this Solve read and write.
    void PreparePoints(const FitData& request, const FitData& result);
    void FindExtents();
    FitStatus Iterate(std::int32_t& iterations);
    FitStatus IterateHalving(std::int32_t& iterations);
    // The damped iteration (BestFitDamped.cpp): from every start, then once
    // more from the best; and one run from the unknowns as they are.
    FitStatus IterateDamped(std::int32_t& iterations);
    FitStatus DampedRun(std::int32_t& iterations);
    // Doubles an accepted step from `base` while the sum keeps falling.
    void Expand(const Matrix& base, const Matrix& step);
    // Bends the damped step `step` of the equations formed at
    // formedUnknowns with the valley (see BestFitDamped.cpp); false, and
    // `step` as it was, when the bend is too large to trust.
    bool Accelerate(const NormalEquations& equations, double lambda, Matrix& step);
    // A run is accelerated from this many of its iterations on: a fit
    // that converges in fewer keeps its plain damped steps.
    static constexpr int kAccelerateAfter = 50;
    static constexpr double kProbeFraction = 0.1;
    static constexpr double kMaxBend = 0.75;
    std::vector<double> m_curvatureSums;
    static constexpr int kExpandAfter = 8;
    static constexpr int kExpandEvery = 4;
    // True when a damped iteration that has run kExpandAfter steps has
    // settled where rounding leaves it (see BestFitDamped.cpp).
    bool Settled(double previousObjective) const;
    static constexpr int kMaxExpansions = 40;
    // True when no element of the increment exceeds its limit.
    bool IncrementVanished() const;
    // Tells the observer, if any, where the iteration stands; false when
    // it says stop.
    bool Observe(std::int32_t iterations, std::int32_t halvings);
    // Runs `block` over every block of the points into `sums`.
    void RunPass(std::size_t stride, std::vector<double>& sums, const PassRunner::Block& block);
    void FormNormalEquations();
    // Solves the normal equations for the increment; the failure, if any.
    bool SolveIncrement(FitStatus& failure);
    void FinishAdjustment();
    void ComputeStatistics(std::int32_t iterations);
    void ComputePrecision();
    // The reliability figures and the weak-geometry warning, after the
    // tests (BestFitReliability.cpp).
    void ComputeReliability();
    void SelectWeakest(double lambda0);
    double CentreShiftOf(const double* a, double p, double bias) const;
    double ArcSpanDegrees();
    void WarnWeakGeometry(double span, const std::vector<std::int32_t>& weak, std::size_t weakCount);
    // Gathers what the adjustment found into m_record, for the report and
    // the result.
    void Record();
    void FillPrecision(FitData& result);
    void FillResult(FitData& result);

    const FigureInfo* m_figure = nullptr;
    const FitMethod m_method;
    ReportWriter m_writer;
    AdjustmentRecord m_record;
    PassRunner m_passes;

    std::string m_rejection;
    FitStatus m_startStatus = FitStatus::NoFigure;
    SolveOptions m_options;
    std::vector<double> m_blockSums;

    Vector m_globalCheck;    // n, when KeepsMatrices()
    bool m_solvesInBasis = false;
    Matrix m_basis;          // u x u, when m_solvesInBasis
    bool m_direct = false;   // the passes use the caller's buffers
    const double* m_requestPoints = nullptr;
    const double* m_givenPoints = nullptr;
    double* m_adjustedPoints = nullptr;
    double* m_residualValues = nullptr;
    std::unique_ptr<double[]> m_residualArray;
    NormalEquations m_equations;  // of the last iteration
    ResidualSums m_residualSums;

    // The precision: the cofactor matrix of the unknowns in the order (and
    // with the signs) Normalise left them, and per point, when wanted, the
    // redundancy number and the standardized residual, written by the
    // residual pass; with the tests also v sqrt(p) of every point.
    Matrix m_cofactors;
    bool m_wantsPointStatistics = false;
    std::vector<double> m_redundancy;
    std::vector<double> m_standardized;
    std::vector<double> m_weightedResiduals;
    // The reliability figures per point, when the result wants them.
    bool m_wantsReliabilityPoints = false;
    std::vector<double> m_mdb;
    std::vector<double> m_biasToNoise;
    std::vector<double> m_centreShift;

    // The unknowns the options hold at given values (SolveOptions::held):
    // marked in heldUnknowns too, but with a standard deviation of 0
    // where an unknown the points do not determine has none.
    std::vector<bool> m_userHeld;
    std::int32_t m_userHeldCount = 0;
    // Their values, for the unknowns the model adjusts.
    std::array<std::optional<double>, 5> m_held{};
    // Reads the held values of the options into m_userHeld.
    void TakeHolds();
    // Gives the held unknowns of `unknowns` their values and marks them in
    // heldUnknowns.
    void ApplyHolds(Matrix& unknowns);
    // Clears the rows and columns of the held unknowns in an inverse of the
    // normal matrix formed with HoldUnknowns: the cofactor matrix of the
    // free unknowns, with nothing of the held ones.
    void ClearHeld(Matrix& inverse) const;

    // Kept from the checks and the statistics for the record.
    std::int32_t m_iterations = 0;
    std::vector<std::pair<std::string, std::string>> m_warnings;
    double m_variance = 0;
    double m_stdDev = 0;

    // The unknowns as given (see PublishUnknowns).
    Matrix m_published;
};

// Makes the engine for `shape` writing into `report`, which must outlive it:
// a BestFitLine, BestFitCircle or BestFitEllipse; null for any other value.
std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report);

// The same for the method and the other options given; null also for a
// method that has no model for the figure.
std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report, const FitOptions& options);
