/*
 * Checks a settings record before a fit and hands the engine its share of it as FitOptions.
 * IsValid stops at the first fault it meets, so the order of its checks decides which message and
 * field the caller sees. Options copies values without checking them, so settings that may be bad
 * have to pass IsValid first.
 */
#include "engine/FitSettings.h"

#include <cmath>

#include "engine/StatisticalTests.h"

bool FitSettings::IsValid(std::string* why, Field* at) const
{
    const auto fail = [&](Field field, const char* reason) {
        if (why != nullptr)
            *why = reason;
        if (at != nullptr)
            *at = field;
        return false;
    };
    if (!ValidSigma(aprioriSigma))
        return fail(Field::AprioriSigma, "The a priori standard deviation must be a number greater than 0.");
    if (!ValidSignificance(alpha))
        return fail(Field::Alpha, "The significance must be a number between 0 and 1, such as 0.05.");
    if (!ValidSignificance(alphaOutlier))
        return fail(Field::AlphaOutlier,
                    "The significance of the outlier test must be a number between 0 and 1, such as 0.001.");
    if (threads < 0)
        return fail(Field::Threads, "The number of threads must be 0 (one per core) or more.");
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(power > 0 && power < 1))
        return fail(Field::Power, "The power of the outlier test must be a number between 0 and 1, such as 0.80.");
    // The index is the FitShape value. Each figure's entry is checked, not just that of the figure
    // to be fitted, so a bad entry for the ellipse also refuses a line fit.
    for (std::size_t shape = 0; shape < designValues.size(); ++shape) {
        if (designValues[shape].Empty())
            continue;
        if (method != FitMethod::Orthogonal)
            return fail(Field::DesignValues,
                        "Held unknowns and tests of design values need the orthogonal method.");
        const std::string problem = DesignValuesProblem(FitShape(shape), designValues[shape]);
        if (!problem.empty()) {
            if (why != nullptr)
                *why = problem;
            if (at != nullptr)
                *at = Field::DesignValues;
            return false;
        }
    }
    // The negated comparison catches negatives and NaN; infinity passes it and needs the second
    // test.
    if (!(robustThreshold >= 0) || !std::isfinite(robustThreshold))
        return fail(Field::RobustThreshold,
                    "The inlier threshold must be 0 (automatic) or a distance greater than 0.");
    if (varianceComponents && method != FitMethod::Orthogonal)
        return fail(Field::VarianceComponents,
                    "Variance components by group need the orthogonal method: the condition method's "
                    "residuals are not the points' own.");
    if (varianceComponents && RobustWanted())
        return fail(Field::VarianceComponents,
                    "Variance components by group cannot be combined with robust estimation.");
    // Success resets `at` but leaves `why` as the caller had it.
    if (at != nullptr)
        *at = Field::None;
    return true;
}

FitOptions FitSettings::Options(FitObserver* observer) const
{
    // Design values, robust settings, variance components and the per-point result switches are
    // not carried over.
    FitOptions options;
    options.method = method;
    options.aprioriSigma = aprioriSigma;
    options.alpha = alpha;
    options.alphaOutlier = alphaOutlier;
    options.threads = threads;
    options.outlierTest = outlierTest;
    options.power = power;
    options.observer = observer;
    return options;
}
