// The JSON's reliability keys: per point the minimal detectable bias, the
// bias-to-noise ratio and the centre's shift, and the centre's standard
// ellipse, for the orthogonal method; null where the figure has no centre
// or the method makes no tests.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Fit.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// Runs the command with --json on one set of six points and checks the reliability figures it
// writes. RunJson feeds the points in and parses the output, and both tests read their keys from
// the object it returns. The first test compares an orthogonal circle with fixed numbers and then
// runs the command again for the raw text, because a parsed object no longer shows the order of
// the keys. The second goes through pairs of figure and method to see which keys hold values and
// which are null.
const char* const kGanderGolubStrebel = "6\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n";

QJsonObject RunJson(const std::vector<std::string>& arguments)
{
    const CommandRun run = RunCommand(arguments, kGanderGolubStrebel);
    // EXPECT, not ASSERT, because the function returns a value. Output that cannot be parsed ends
    // as an empty object, which the callers' checks then fail on.
    EXPECT_EQ(run.status, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

TEST(ReliabilityJson, OrthogonalCircleGivesThePointsFiguresAndTheCentreEllipse)
{
    const QJsonObject json = RunJson({"--shape", "circle", "--method", "orthogonal", "--sigma", "0.5", "--json", "-"});
    const double mdb[] = {2.777, 2.731, 2.862, 2.776, 7.572, 2.427};
    const double shift[] = {2.299, 2.114, 3.874, 2.714, 10.689, 1.352};
    const double biasToNoise[] = {3.711, 3.572, 3.961, 3.709, 14.570, 2.546};
    // A missing or null key reads as an empty array, so these sizes are asserted before the
    // elements are compared.
    ASSERT_EQ(json["mdb"].toArray().size(), 6);
    ASSERT_EQ(json["bias_to_noise"].toArray().size(), 6);
    ASSERT_EQ(json["centre_shift"].toArray().size(), 6);
    for (int i = 0; i < 6; ++i) {
        // The expected values have three decimals, and the tolerance is half a unit of the third.
        EXPECT_NEAR(json["mdb"].toArray()[i].toDouble(), mdb[i], 5e-4) << i;
        EXPECT_NEAR(json["bias_to_noise"].toArray()[i].toDouble(), biasToNoise[i], 5e-4) << i;
        EXPECT_NEAR(json["centre_shift"].toArray()[i].toDouble(), shift[i], 5e-4) << i;
    }
    const QJsonObject ellipse = json["centre_ellipse"].toObject();
    // keys() returns the names sorted, so this list is alphabetical whatever the order in the
    // output.
    ASSERT_EQ(ellipse.keys(), (QStringList{"a", "angle", "b", "scale_a_posteriori", "scale_a_priori"}));
    EXPECT_NEAR(ellipse["a"].toDouble(), 1.5552, 5e-5);
    EXPECT_NEAR(ellipse["b"].toDouble(), 0.4360, 5e-5);
    // The JSON gives the angle in radians; it is compared here in degrees.
    EXPECT_NEAR(ellipse["angle"].toDouble() * 180 / 3.141592653589793, 82.49, 5e-3);
    EXPECT_NEAR(ellipse["scale_a_priori"].toDouble(), 2.4477, 5e-5);
    EXPECT_NEAR(ellipse["scale_a_posteriori"].toDouble(), 4.3708, 5e-5);
    // The keys in this order, after the other per-point arrays.
    const CommandRun raw = RunCommand({"--shape", "circle", "--method", "orthogonal", "--json", "-"},
                                      kGanderGolubStrebel);
    // If "adjusted" were missing this would be npos, and every comparison below would fail.
    std::size_t at = raw.out.find("\"adjusted\":");
    for (const char* key : {"\"mdb\":", "\"bias_to_noise\":", "\"centre_shift\":", "\"centre_ellipse\":",
                            "\"report\":"}) {
        const std::size_t found = raw.out.find(key);
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, at) << key;
        // Each key is measured against the one before it, so the whole sequence is checked and not
        // just that all follow "adjusted".
        at = found;
    }
    // The warning names the weakly controlled point.
    const QJsonArray warnings = json["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].toObject()["code"].toString(), "weak_geometry");
    // Points are numbered from 1 in messages: this is index 4 above, with the largest value in all
    // three arrays.
    EXPECT_TRUE(warnings[0].toObject()["message"].toString().contains("point 5 has"));
}

TEST(ReliabilityJson, NullWhereThereIsNoCentreOrNoTest)
{
    struct Case {
        const char* shape;
        const char* method;
        bool arrays;  // mdb and bias_to_noise
        bool centre;  // centre_shift and centre_ellipse
    };
    // The line with the orthogonal method shows that the two flags are independent: it has tests
    // but no centre.
    const Case cases[] = {
        {"line", "orthogonal", true, false},
        {"ellipse", "orthogonal", true, true},
        {"circle", "condition", false, false},
        {"line", "condition", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.method);
        // Six points give an ellipse one degree of freedom.
        const QJsonObject json = RunJson({"--shape", c.shape, "--method", c.method, "--json", "-"});
        EXPECT_EQ(json["mdb"].isArray(), c.arrays);
        // isNull() is false for a key that is absent, so this demands an explicit null and not a
        // key left out.
        EXPECT_EQ(json["mdb"].isNull(), !c.arrays);
        EXPECT_EQ(json["bias_to_noise"].isArray(), c.arrays);
        EXPECT_EQ(json["centre_shift"].isArray(), c.centre);
        EXPECT_EQ(json["centre_shift"].isNull(), !c.centre);
        EXPECT_EQ(json["centre_ellipse"].isObject(), c.centre);
        EXPECT_EQ(json["centre_ellipse"].isNull(), !c.centre);
        if (c.arrays)
            EXPECT_EQ(json["mdb"].toArray().size(), 6);
    }
}

} // namespace
