// Short arcs whose best ellipse lies at the end of a long curved valley:
// the orthogonal ellipse follows it to the minimum (a thousand damped
// iterations and more) instead of stopping at the iteration limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/ReportTestSupport.h"

namespace {

struct ValleyArc {
    const char* name;
    std::vector<std::vector<double>> points;
    // The least sum of squared orthogonal distances, from an independent
    // geometric fit (scipy's Levenberg-Marquardt on the parametric ellipse,
    // every point's foot angle an unknown too, from several starts about
    // the arc's true figure, in scripts/orthogonal-battery.py).
    double omega;
    // The least sum of the figures the ellipse approaches as it grows
    // without bound (the best parabola or two parallel lines), from the
    // same script: the best ellipse lies below it, so it is bounded.
    double limit;
};

} // namespace

TEST(OrthogonalEllipseValley, ShortArcsReachTheirLargeBestEllipse)
{
    // Seeded random arcs of the battery (8 to 19 points) whose best run
    // needs from 500 to 1,600 damped iterations.
    const std::vector<ValleyArc> arcs = {
        {"arc 0232 (8 points)",
             {{-400.44943912634682, 460.5286047774909}, {-400.07588716456092, 460.47676131526072},
              {-395.29959312551807, 460.54320224842064}, {-393.8044724252544, 460.93569271182452},
              {-392.96950581176759, 461.26977592213842}, {-392.99154783717921, 461.41570407778318},
              {-392.89196115469963, 461.28077978655693}, {-390.8067020306047, 463.54297966824709}},
             0.01593183492171219, 0.015936210740402443},
        {"arc 0575 (15 points)",
             {{934.21359485435698, -316.82203688043825}, {934.17458663784669, -316.86527501627506},
              {934.16688804788771, -316.88962116626993}, {934.15246889312618, -316.89725698975013},
              {934.10882750095595, -316.94468366872479}, {934.05495591551926, -317.01084306702199},
              {934.04144582259573, -317.02929930765498}, {934.03394927520162, -317.04810978882875},
              {934.02856165526259, -317.06103598140243}, {933.97149536485358, -317.17155544231332},
              {933.94858644447277, -317.18896553707179}, {933.92979870858744, -317.24235792418187},
              {933.91574352960379, -317.26294253249944}, {933.90424367794628, -317.32342089653594},
              {933.90495544047792, -317.31909124496627}},
             0.000257098016045325, 0.00025729675403599105},
        {"arc 1833 (9 points)",
             {{952.7618903605636, -697.74925977036969}, {954.57660524484243, -697.57800545309726},
              {955.95797490552104, -697.23541606765184}, {958.43744195949887, -696.50934646298822},
              {959.74941105847086, -695.91804825779957}, {960.02465028113568, -695.79375511264141},
              {960.00067707403446, -695.82672569640431}, {960.73099376988, -695.43800610610924},
              {961.77169895609029, -694.91980999963585}},
             0.0030434648108769754, 0.0030477385473521214},
        {"arc 1955 (19 points)",
             {{-550.35387592550273, -864.80540523157617}, {-550.40484830265177, -864.76961274683481},
              {-550.45868997353386, -865.04428351209617}, {-550.55736084414991, -865.34344173923182},
              {-550.63222244881774, -865.86349715489007}, {-550.70384000752392, -866.13716114158603},
              {-550.69342256481832, -866.15580509406561}, {-550.71307357452599, -866.38421338771639},
              {-550.72745599765426, -866.46488368904124}, {-550.71576126128014, -866.7830873607985},
              {-550.72231210878283, -866.81518148149132}, {-550.6842020805924, -866.89058708198786},
              {-550.70118147232279, -866.93404076180411}, {-550.71281021328548, -866.95726339511077},
              {-550.72119754940161, -867.15184477142884}, {-550.69061112140389, -867.32147205669128},
              {-550.68750584851512, -867.40621091069272}, {-550.66267469045317, -867.59597048178318},
              {-550.60652377664928, -867.85213004256718}},
             0.004556418586768148, 0.004556438917147052},
    };
    FitOptions options;
    options.method = FitMethod::Orthogonal;
    for (const ValleyArc& arc : arcs) {
        SCOPED_TRACE(arc.name);
        ASSERT_LT(arc.omega, arc.limit * (1 - 1e-6));
        std::vector<double> points;
        for (const std::vector<double>& p : arc.points)
            points.insert(points.end(), p.begin(), p.end());
        const FitRun run = RunFit(Ellipse, points, 1, options);
        ASSERT_TRUE(run.solved) << run.result.message;
        EXPECT_EQ(run.result.status, FitStatus::Converged);
        const double omega = run.result.variance * run.result.degreesOfFreedom;
        EXPECT_NEAR(omega, arc.omega, 1e-8 * arc.omega);
    }
}
