#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/DesignValues.h"
#include "engine/FitShape.h"

#include "engine/FitStatus.h"
#include "engine/solver/MatrixAlgebra.h"

struct AdjustmentRecord;
struct LineBearing;

// The one writer of an adjustment's report, into the stream handed to
// CreateBestFit. The iterations' lines are written as the driver reaches
// them; everything after the iterations is formatted from the finished
// AdjustmentRecord. What a line says and at which verbosity it appears is
// decided here alone.
class ReportWriter {
public:
    ReportWriter(std::ostream& stream, std::int32_t verbosity)
        : m_stream(stream)
        , m_verbosity(verbosity)
    {
    }

    void SetVerbosity(std::int32_t verbosity) { m_verbosity = verbosity; }

    // Before the start values: the given points.
    void Observations(const Matrix& observations);
    // Each accepted iteration's equations: the unknowns they were formed
    // at and their l-matrix.
    void Equations(const Matrix& provisionals, const Matrix& lMatrix);
    // An increment taken back half way, as it is after halving.
    void HalvedIncrement(const Matrix& increment);
    // A damped increment taken back because the sum of squares grew.
    void RejectedIncrement(const Matrix& increment);
    // The increment of an iteration, and the unknowns it improved.
    void Increment(const Matrix& increment);
    void ImprovedUnknowns(const Matrix& unknowns);

    // The failure line that ends the report ("No solution. ...").
    void Failure(const std::string& line);
    // That line for an adjustment that ended in `status` (not Converged);
    // `reason` is the model's, for a start or solution it rejected.
    static std::string FailureLine(FitStatus status, const std::string& reason);

    // Everything after the iterations of a converged adjustment.
    void Results(const AdjustmentRecord& record);

    // After all of that, at verbosity 1 and more: the unknowns held at
    // given values and the tests of design values (DesignReport.cpp).
    static void HeldAndDesignTests(std::ostream& stream, std::int32_t verbosity, FitShape shape,
                                   const DesignValues& values, const std::vector<DesignTest>& tests);

private:
    void Checks(const AdjustmentRecord& record);
    void Statistics(const AdjustmentRecord& record);
    void PrecisionAndTests(const AdjustmentRecord& record);
    void Tests(const AdjustmentRecord& record);
    // The reliability figures and the centre's ellipse (ReliabilityReport.cpp).
    void Reliability(const AdjustmentRecord& record);
    void LineBearingLines(const LineBearing& line);

    std::ostream& m_stream;
    std::int32_t m_verbosity;
};
