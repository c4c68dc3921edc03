#pragma once

#include "engine/FitOptions.h"

// What a method asks of the driver beyond the equations its models form.
struct MethodPolicy {
    // The adjustment is the rigorous one (the orthogonal distances, weight
    // 1, in units of length): Solve also makes the tests of the model (the
    // global test, data snooping) and the report continues after the
    // solution with the precision and the tests.
    bool makesTests = false;
    // The conditions are not linear enough for every Gauss-Newton increment
    // to be trusted (the orthogonal distances, on a short arc): an increment
    // after which the weighted sum of squared misclosures grew is halved,
    // and the equations formed again, until it no longer grows. The
    // condition models never need it and keep their iteration exactly.
    bool halvesGrowingSteps = false;
};

constexpr MethodPolicy PolicyOf(FitMethod method)
{
    return method == FitMethod::Orthogonal ? MethodPolicy{true, true} : MethodPolicy{false, false};
}
