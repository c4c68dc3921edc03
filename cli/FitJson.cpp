/*
 * Turns one fit result into a single line of JSON and sends it to a stream without holding the
 * whole text in memory. A writer object goes through the result part by part; each part appends
 * its keys to a buffer that is passed on in chunks, so the order of the calls is the order of the
 * keys. Long arrays are formatted in blocks, on several threads when there are enough items, and
 * joined in index order. Every top-level key is written whatever the outcome, with null, [] or {}
 * where the result has nothing to say. A file that gave no result gets a short object with its
 * name and the error instead.
 */
#include "cli/FitJson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "document/ConsoleText.h"
#include "document/PointsFile.h"
#include "engine/BlockPool.h"
#include "engine/FigureTable.h"
#include "engine/FitResult.h"
#include "engine/OutlierCriterion.h"

namespace {

const char* Boolean(bool value)
{
    return value ? "true" : "false";
}

// Writes a large array without holding all of its text at once.
class ChunkedWriter {
public:
    // The buffer stays below kChunk between calls, so the extra 256 characters let a short piece
    // go over the limit without a reallocation.
    explicit ChunkedWriter(std::ostream& stream) : m_stream(stream) { m_buffer.reserve(kChunk + 256); }
    // The last, partly filled chunk reaches the stream only here, so the stream must outlive the
    // writer. A copy would write the same remainder a second time, hence no copying.
    ~ChunkedWriter() { Flush(); }
    ChunkedWriter(const ChunkedWriter&) = delete;
    ChunkedWriter& operator=(const ChunkedWriter&) = delete;

    void Append(std::string_view text)
    {
        // A piece as long as a chunk goes straight to the stream. What is already buffered must go
        // first, or the text would come out in the wrong order.
        if (text.size() >= kChunk) {
            Flush();
            m_stream.write(text.data(), std::streamsize(text.size()));
            return;
        }
        m_buffer.append(text.data(), text.size());
        if (m_buffer.size() >= kChunk)
            Flush();
    }
    void Flush()
    {
        m_stream.write(m_buffer.data(), std::streamsize(m_buffer.size()));
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::ostream& m_stream;
    std::string m_buffer;
};

// Writes items 0 ... count-1, each made by format(i, text), in this order.
// A million residuals or points are formatted in blocks on several threads
// (the numbers' shortest digits are most of the work); the text is the same
// as from one thread, and only a few blocks are held at a time.
template <typename Format>
void WriteItems(ChunkedWriter& out, std::size_t count, int threads, const Format& format)
{
    constexpr std::size_t kBlock = std::size_t(1) << 14;
    // Rounds up, so that a partly filled last block counts: 1,000,000 items give 62 blocks, the
    // last with 576 items.
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    // Below four blocks, waking threads costs more than it saves.
    BlockPool pool(count < 4 * kBlock ? 1 : std::min(64, BlockPool::ThreadsFor(blocks, threads, 1)));
    if (pool.Threads() == 1) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            format(i, text);
            // On this path kBlock limits characters, not items: the text is handed on once it has
            // reached 16384 of them, and the string is then used again.
            if (text.size() >= kBlock) {
                out.Append(text);
                text.clear();
            }
        }
        out.Append(text);
        return;
    }
    // Two blocks per thread are formatted in each pass; this bounds the text held at a time,
    // however large count is.
    const std::size_t window = 2 * std::size_t(pool.Threads());
    std::vector<std::string> texts(window);
    // With 8 threads the window is 16, so 62 blocks take passes starting at 0, 16, 32 and 48, and
    // the last pass has only 14 blocks.
    for (std::size_t first = 0; first < blocks; first += window) {
        const std::size_t last = std::min(blocks, first + window);
        // format runs on several threads at once here, so it may only read what it shares and
        // write to the text it is given. It gets the item's index over the whole array, which is
        // how it knows where no comma is due.
        pool.Run(last - first, [&](std::size_t begin, std::size_t end) {
            for (std::size_t b = begin; b < end; ++b) {
                // Each block of the pass has a string of its own, so the threads need no lock. The
                // strings are cleared and filled again in the next pass.
                std::string& text = texts[b];
                text.clear();
                const std::size_t block = first + b;
                for (std::size_t i = block * kBlock; i < std::min(count, (block + 1) * kBlock); ++i)
                    format(i, text);
            }
        });
        // Only the calling thread appends, after the pass and in block order, so the output does
        // not depend on which thread finished first.
        for (std::size_t block = first; block < last; ++block)
            out.Append(texts[block - first]);
    }
}

} // namespace

// Adds to the end of text and leaves what is there, so callers can build a list in one string.
// JSON has no way to write NaN or an infinity, so both become null; callers rely on this for
// values that do not exist.
void AppendJsonNumber(std::string& text, double value)
{
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    char number[kMaxPointsNumberText];
    text.append(number, FormatPointsNumberTo(number, value));
}

std::string JsonNumber(double value)
{
    std::string text;
    AppendJsonNumber(text, value);
    return text;
}

// The result includes the surrounding quotes. The input may be any bytes, such as a file name: the
// output is still valid JSON, because quotes, backslashes and control characters are escaped and
// bytes that do not form UTF-8 are replaced.
std::string JsonString(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // The step is left to the body, since a multi-byte character moves i by more than one.
    for (std::size_t i = 0; i < text.size();) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and
        // pass for a control character below 0x20.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c < 0x80) {
            out += char(c);
        } else if (const std::size_t length = Utf8SequenceLength(text, i); length > 0) {
            // A valid multi-byte character is copied whole and skipped as a unit, so its later
            // bytes are not examined on their own.
            out.append(text.data() + i, length);
            i += length;
            continue;
        } else {
            out += "\\ufffd";
        }
        ++i;
    }
    out += '"';
    return out;
}

namespace {

// Writes one fit's object: the keys in their order, a part at a time. Every
// key but the first follows a comma.
class FitJsonWriter {
public:
    // Only references to the stream and the result are kept, so both must outlive the writer. The
    // thread count for the arrays is the one in the settings the result carries.
    FitJsonWriter(std::ostream& stream, const FitResult& result, AngleUnit angles)
        : m_out(stream), m_result(result), m_threads(result.Settings().threads), m_angles(angles)
    {
    }

    void Write(std::string_view file)
    {
        // The first key is written by hand because Key() puts a comma before its name.
        m_out.Append("{\"file\": ");
        m_out.Append(JsonString(file));
        Outcome();
        Unknowns();
        LineBearingPart();
        RotationPart();
        Statistics();
        PointArrays();
        Reliability();
        OutlierTests();
        HeldAndDesignTests();
        Robust();
        PointPrecisionPart();
        PointsNamedPart();
        VarianceComponentsPart();
        Report();
        m_out.Append("}\n");
    }

private:
    bool Solved() const { return m_result.Solved(); }
    bool Orthogonal() const { return m_result.Method() == FitMethod::Orthogonal; }

    // The name comes with its JSON quotes already in it and is written as it is, so it must need
    // no escaping.
    void Key(const char* name)
    {
        m_out.Append(", ");
        m_out.Append(name);
        m_out.Append(": ");
    }
    // text when solved, null otherwise
    void OrNull(const std::string& text) { m_out.Append(Solved() ? text : std::string("null")); }
    void Number(double value)
    {
        // One string serves every single number, which saves building a new one for each.
        m_scratch.clear();
        AppendJsonNumber(m_scratch, value);
        m_out.Append(m_scratch);
    }
    // Writes a key and its array; an empty vector gives [] and a value that is not finite gives
    // null in its place, so the indices still match.
    void Numbers(const char* name, const std::vector<double>& values)
    {
        Key(name);
        m_out.Append("[");
        WriteItems(m_out, values.size(), m_threads, [&](std::size_t i, std::string& text) {
            text += i == 0 ? "" : ", ";
            AppendJsonNumber(text, values[i]);
        });
        m_out.Append("]");
    }

    // shape, method, converged, status, message, iterations, warnings
    void Outcome()
    {
        // The table may have no entry for the shape; the object is then still written, with
        // "unknown" as its shape.
        const FigureInfo* figure = FindFigure(m_result.Shape());
        Key("\"shape\"");
        m_out.Append(JsonString(figure != nullptr ? figure->key : "unknown"));
        Key("\"method\"");
        m_out.Append(Orthogonal() ? "\"orthogonal\"" : "\"condition\"");
        Key("\"converged\"");
        m_out.Append(Boolean(Solved()));
        Key("\"status\"");
        m_out.Append(JsonString(FitStatusKey(m_result.Status())));
        Key("\"message\"");
        m_out.Append(Solved() ? std::string("null") : JsonString(m_result.Message()));
        Key("\"iterations\"");
        OrNull(std::to_string(m_result.Iterations()));
        Key("\"warnings\"");
        std::string warnings = "[";
        for (const FitWarning& warning : m_result.Warnings()) {
            // A length of 1 means that only the opening bracket is there, so this is the first
            // warning and takes no comma.
            warnings += warnings.size() == 1 ? "{\"code\": " : ", {\"code\": ";
            warnings += JsonString(warning.code) + ", \"message\": " + JsonString(warning.message) + "}";
        }
        m_out.Append(warnings + "]");
    }

    // unknown_names, solution, std_devs, correlations
    void Unknowns()
    {
        const FigureInfo* figure = FindFigure(m_result.Shape());
        Key("\"unknown_names\"");
        m_out.Append("[");
        for (std::int32_t j = 0; figure != nullptr && j < figure->unknownCount; ++j) {
            m_out.Append(j == 0 ? "" : ", ");
            m_out.Append(JsonString(figure->unknownNames[j]));
        }
        m_out.Append("]");
        Numbers("\"solution\"", m_result.Solution());
        Numbers("\"std_devs\"", m_result.StdDevs());
        Key("\"correlations\"");
        m_out.Append("[");
        const std::vector<double>& correlations = m_result.Correlations();
        const std::size_t u = m_result.StdDevs().size();
        // The matrix is stored row by row: with u = 3, row 1 and column 2 are element 5. Unless
        // there are exactly u * u values no row is written and the key gets [], which also keeps
        // the index within the vector.
        for (std::size_t j = 0; j < u && correlations.size() == u * u; ++j) {
            m_out.Append(j == 0 ? "[" : ", [");
            for (std::size_t k = 0; k < u; ++k) {
                m_out.Append(k == 0 ? "" : ", ");
                Number(correlations[j * u + k]);
            }
            m_out.Append("]");
        }
        m_out.Append("]");
    }

    // line: a solved line's bearing, its point and their precision, for
    // every direction (null for the other figures and on failure)
    void LineBearingPart()
    {
        Key("\"line\"");
        const std::optional<LineBearing>& line = m_result.BearingOfLine();
        if (!Solved() || !line) {
            m_out.Append("null");
            return;
        }
        std::string text = "{\"bearing\": ";
        // Only the bearing and its standard deviations are converted to the requested unit; the
        // point and the offsets are lengths and stay as they are.
        AppendJsonNumber(text, Angle(line->bearing));
        text += ", \"point\": [";
        AppendJsonNumber(text, line->pointX);
        text += ", ";
        AppendJsonNumber(text, line->pointY);
        text += "], \"std_devs\": {\"bearing\": ";
        AppendJsonNumber(text, Angle(line->bearingStdDev));
        text += ", \"offset\": ";
        AppendJsonNumber(text, line->offsetStdDev);
        text += "}, \"std_devs_a_priori\": {\"bearing\": ";
        AppendJsonNumber(text, Angle(line->bearingStdDevApriori));
        text += ", \"offset\": ";
        AppendJsonNumber(text, line->offsetStdDevApriori);
        m_out.Append(text + "}}");
    }

    // Angle units: an angle of the result (radians) in the unit asked for.
    double Angle(double radians) const { return FromRadians(radians, m_angles); }

    // rotation: an ellipse's rotation reduced to [0, half turn) and its
    // standard deviation, so that both methods give the same ellipse the
    // same angle (null for the other figures and on failure)
    void RotationPart()
    {
        Key("\"rotation\"");
        const FigureInfo* figure = FindFigure(m_result.Shape());
        const std::vector<double>& solution = m_result.Solution();
        const std::vector<double>& stdDevs = m_result.StdDevs();
        // A negative index marks a figure without a rotation. The size is checked too, since the
        // solution is indexed with it below.
        if (!Solved() || figure == nullptr || figure->rotationUnknown < 0 ||
            solution.size() <= std::size_t(figure->rotationUnknown)) {
            m_out.Append("null");
            return;
        }
        const std::size_t j = std::size_t(figure->rotationUnknown);
        m_out.Append("{\"value\": ");
        // The reduction comes before the conversion, because it works in radians. The same unknown
        // in "solution" is neither reduced nor converted.
        Number(Angle(HalfTurnRotation(solution[j])));
        m_out.Append(", \"std_dev\": ");
        // With no standard deviation for this unknown, NaN is passed on purpose: it comes out as
        // null and the key stays. A standard deviation is a spread, not a direction, so it is
        // converted but not reduced.
        Number(j < stdDevs.size() ? Angle(stdDevs[j]) : std::numeric_limits<double>::quiet_NaN());
        m_out.Append("}");
    }

    // degrees_of_freedom, variance, std_dev, the two checks, global_test
    void Statistics()
    {
        Key("\"degrees_of_freedom\"");
        OrNull(std::to_string(m_result.DegreesOfFreedom()));
        Key("\"variance\"");
        OrNull(JsonNumber(m_result.Variance()));
        Key("\"std_dev\"");
        OrNull(JsonNumber(m_result.StdDev()));
        Key("\"global_check_passed\"");
        OrNull(Boolean(m_result.GlobalCheckPassed()));
        Key("\"unknowns_check_passed\"");
        OrNull(Boolean(m_result.UnknownsCheckPassed()));
        Key("\"global_test\"");
        if (!Solved() || !m_result.TestsMade()) {
            m_out.Append("null");
            return;
        }
        const GlobalTest& test = m_result.GlobalModelTest();
        m_out.Append("{\"statistic\": ");
        Number(test.statistic);
        m_out.Append(", \"degrees_of_freedom\": ");
        m_out.Append(std::to_string(test.degreesOfFreedom));
        m_out.Append(", \"critical\": ");
        Number(test.critical);
        m_out.Append(", \"passed\": ");
        m_out.Append(Boolean(test.passed));
        m_out.Append("}");
    }

    // residuals, standardized_residuals, redundancy, outliers, adjusted
    void PointArrays()
    {
        Numbers("\"residuals\"", m_result.Residuals());
        Numbers("\"standardized_residuals\"", m_result.StandardizedResiduals());
        Numbers("\"redundancy\"", m_result.Redundancy());
        Key("\"outliers\"");
        // The two empty cases differ: [] means that the orthogonal method flagged no point, null
        // that the condition method was used.
        if (Orthogonal()) {
            const std::vector<std::int32_t>& outliers = m_result.Outliers();
            m_out.Append("[");
            for (std::size_t i = 0; i < outliers.size(); ++i) {
                m_out.Append(i == 0 ? "" : ", ");
                m_out.Append(std::to_string(outliers[i]));
            }
            m_out.Append("]");
        } else {
            m_out.Append("null");
        }
        Key("\"adjusted\"");
        m_out.Append("[");
        const std::vector<double>& adjusted = m_result.Adjusted();
        // The values are stored in pairs, so item i is made of elements 2i and 2i + 1, and there
        // are half as many items as values.
        WriteItems(m_out, adjusted.size() / 2, m_threads, [&](std::size_t i, std::string& text) {
            text += i == 0 ? "" : ", ";
            text += '[';
            AppendJsonNumber(text, adjusted[2 * i]);
            text += ", ";
            AppendJsonNumber(text, adjusted[2 * i + 1]);
            text += ']';
        });
        m_out.Append("]");
    }

    // mdb, bias_to_noise, centre_shift, centre_ellipse: null for the
    // condition method, which makes no tests; the arrays [] on failure and
    // centre_shift null for a figure without a centre, as centre_ellipse is
    // then and on failure.
    void Reliability()
    {
        const FigureInfo* figure = FindFigure(m_result.Shape());
        const bool centred = figure != nullptr && figure->centreUnknown >= 0;
        if (!Orthogonal()) {
            // The keys are written for this method too, so that a reader finds the same set
            // whichever method was used.
            for (const char* key : {"\"mdb\"", "\"bias_to_noise\"", "\"centre_shift\"", "\"centre_ellipse\""}) {
                Key(key);
                m_out.Append("null");
            }
            return;
        }
        Numbers("\"mdb\"", m_result.Mdb());
        Numbers("\"bias_to_noise\"", m_result.BiasToNoise());
        if (centred) {
            Numbers("\"centre_shift\"", m_result.CentreShift());
        } else {
            Key("\"centre_shift\"");
            m_out.Append("null");
        }
        Key("\"centre_ellipse\"");
        if (!Solved() || !m_result.CentreEllipseMade()) {
            m_out.Append("null");
            return;
        }
        const CentreEllipse& e = m_result.CentreEllipseOfCentre();
        m_out.Append("{\"a\": ");
        Number(e.a);
        m_out.Append(", \"b\": ");
        Number(e.b);
        m_out.Append(", \"angle\": ");
        // An ellipse turned by half a turn is the same ellipse, so its angle is reduced like the
        // rotation before the unit is applied.
        Number(Angle(HalfTurnRotation(e.angle)));
        m_out.Append(", \"scale_a_priori\": ");
        Number(e.scaleAPriori);
        m_out.Append(", \"scale_a_posteriori\": ");
        Number(e.scaleAPosteriori);
        m_out.Append("}");
    }

    // sigma0, alpha, alpha0, power, outlier_test, outlier_statistics
    void OutlierTests()
    {
        const FitSettings& settings = m_result.Settings();
        Key("\"sigma0\"");
        // These four are the settings the fit was given, so they are written for both methods and
        // after a failure as well.
        Number(settings.aprioriSigma);
        Key("\"alpha\"");
        Number(settings.alpha);
        Key("\"alpha0\"");
        Number(settings.alphaOutlier);
        Key("\"power\"");
        Number(settings.power);
        Key("\"outlier_test\"");
        // The test is described only when it was made in a solved fit. The statistics further down
        // depend on the method alone, so an unsolved orthogonal fit has null here but still an
        // array there.
        if (Solved() && m_result.TestsMade()) {
            m_out.Append("{\"kind\": ");
            m_out.Append(JsonString(OutlierTestKey(settings.outlierTest)));
            m_out.Append(", \"alpha0\": ");
            Number(settings.alphaOutlier);
            m_out.Append(", \"critical\": ");
            Number(m_result.OutlierCritical());
            m_out.Append(", \"expected_by_chance\": ");
            Number(m_result.OutliersExpected());
            m_out.Append("}");
        } else {
            m_out.Append("null");
        }
        // The statistic each flagged point's decision compared, beside
        // `outliers`.
        if (Orthogonal()) {
            Numbers("\"outlier_statistics\"", m_result.OutlierStatistics());
        } else {
            Key("\"outlier_statistics\"");
            m_out.Append("null");
        }
    }

    // held, design_tests
    void HeldAndDesignTests()
    {
        const FitShape shape = m_result.Shape();
        // Asked first because the shape is used as an index into the design values below; for a
        // shape without a table entry the loop does not run and "held" is {}.
        const bool figure = FindFigure(shape) != nullptr;
        Key("\"held\"");
        std::string held = "{";
        for (int j = 0; figure && j < DesignValues::kSize; ++j) {
            const std::optional<double>& value = m_result.Settings().designValues[shape].held[j];
            // Leaves out unknowns that are not held and slots that have no name for this shape.
            if (!value || DesignKey(shape, j) == nullptr)
                continue;
            held += held.size() == 1 ? "" : ", ";
            held += JsonString(DesignKey(shape, j)) + ": ";
            AppendJsonNumber(held, *value);
        }
        m_out.Append(held + "}");
        Key("\"design_tests\"");
        std::string tests = "[";
        for (const DesignTest& test : m_result.DesignTests()) {
            tests += tests.size() == 1 ? "{" : ", {";
            // kRound stands in the place of an unknown's index but is not one, so it must be
            // caught before DesignKey() is asked for a name.
            const char* key = test.unknown == DesignTest::kRound ? "a=b" : DesignKey(shape, test.unknown);
            tests += "\"unknown\": " + JsonString(key != nullptr ? key : "");
            // The order of this table is the order of the keys in the output. A number that is not
            // finite becomes null.
            const std::pair<const char*, double> numbers[] = {
                {"value", test.value}, {"difference", test.difference}, {"std_dev", test.stdDev},
                {"t", test.t},         {"t_critical", test.tCritical},  {"f", test.f},
                {"f_critical", test.fCritical},
            };
            for (const auto& [name, number] : numbers) {
                tests += std::string(", \"") + name + "\": ";
                AppendJsonNumber(tests, number);
            }
            tests += std::string(", \"rejected\": ") + Boolean(test.rejected) + "}";
        }
        m_out.Append(tests + "]");
    }

    // rejected, robust: null both without robust estimation
    // point_precision: the weighted orthogonal fit's a priori standard
    // deviations (sigma0 = 1) and weighted sum of squares, and which of
    // them the covariance is scaled by; null without a precision per point
    void PointPrecisionPart()
    {
        Key("\"point_precision\"");
        if (!Solved() || !m_result.PrecisionMade()) {
            m_out.Append("null");
            return;
        }
        m_out.Append("{\"weighted_sum_of_squares\": ");
        Number(m_result.WeightedSumOfSquares());
        // This value is fixed and belongs to the weighted fit; the top-level "sigma0" is the one
        // from the settings and may differ.
        m_out.Append(", \"sigma0\": 1");
        // Numbers() starts with a comma, so inside this nested object it has to come after a first
        // key.
        Numbers("\"std_devs_a_priori\"", m_result.StdDevsApriori());
        Key("\"covariance_scaled_by\"");
        m_out.Append(JsonString("the a posteriori variance of unit weight (variance, std_devs); "
                                "std_devs_a_priori take the given standard deviations as absolute"));
        m_out.Append("}");
    }

    // point_ids, used: every point's name (its number from 1 when the
    // points carry none) and whether it was adjusted
    void PointsNamedPart()
    {
        const std::vector<bool>& used = m_result.Used();
        const std::vector<std::string>& ids = m_result.PointIds();
        // A result made without a PointData has every point used; its
        // points are as many as its residuals.
        const std::size_t n = used.empty() ? m_result.Residuals().size() : used.size();
        Key("\"point_ids\"");
        m_out.Append("[");
        WriteItems(m_out, n, m_threads, [&](std::size_t i, std::string& text) {
            text += i == 0 ? "" : ", ";
            // Names are strings even when they are numbers made up here: index 0 without a name
            // gives "1". The index arrays elsewhere hold plain numbers.
            text += JsonString(i < ids.size() ? ids[i] : std::to_string(i + 1));
        });
        m_out.Append("]");
        Key("\"used\"");
        m_out.Append("[");
        WriteItems(m_out, n, m_threads, [&](std::size_t i, std::string& text) {
            text += i == 0 ? "" : ", ";
            text += Boolean(used.empty() || used[i]);
        });
        m_out.Append("]");
    }

    // Null says that no components were estimated; otherwise there is one object for each group,
    // in the order the result holds them.
    void VarianceComponentsPart()
    {
        Key("\"variance_components\"");
        if (!Solved() || !m_result.VarianceComponentsMade()) {
            m_out.Append("null");
            return;
        }
        m_out.Append("[");
        bool first = true;
        for (const VarianceComponent& group : m_result.VarianceComponents()) {
            m_out.Append(first ? "{\"group\": " : ", {\"group\": ");
            first = false;
            m_out.Append(JsonString(group.group));
            m_out.Append(", \"points\": " + std::to_string(group.points) + ", \"redundancy\": ");
            Number(group.redundancy);
            m_out.Append(", \"sigma\": ");
            Number(group.sigma);
            m_out.Append("}");
        }
        m_out.Append("]");
    }

    void Robust()
    {
        // The key is written before the test, so both branches must go on with its value and then
        // write "robust" themselves.
        Key("\"rejected\"");
        if (!m_result.RobustMade()) {
            m_out.Append("null");
            Key("\"robust\"");
            m_out.Append("null");
            return;
        }
        const std::vector<std::int32_t>& rejected = m_result.Rejected();
        m_out.Append("[");
        WriteItems(m_out, rejected.size(), m_threads, [&](std::size_t i, std::string& text) {
            text += i == 0 ? "" : ", ";
            text += std::to_string(rejected[i]);
        });
        m_out.Append("]");
        const FitSettings& settings = m_result.Settings();
        Key("\"robust\"");
        m_out.Append("{\"method\": ");
        m_out.Append(JsonString(RobustMethodName(settings.robust)));
        m_out.Append(", \"reweight\": ");
        m_out.Append(JsonString(ReweightingName(settings.reweight)));
        m_out.Append(", \"threshold\": ");
        // The threshold comes from the result, while method, reweighting and seed come from the
        // settings it was made with.
        Number(m_result.RobustThreshold());
        m_out.Append(", \"seed\": ");
        m_out.Append(std::to_string(settings.seed));
        m_out.Append("}");
    }

    // The text report, one string per line, written after a failure as well. A reader can show it
    // without composing the text from the other keys.
    void Report()
    {
        Key("\"report\"");
        m_out.Append("[");
        const std::vector<std::string> lines = m_result.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            m_out.Append(i == 0 ? "" : ", ");
            m_out.Append(JsonString(lines[i]));
        }
        m_out.Append("]");
    }

    // Held by value, so that destroying this writer also destroys the buffer and thereby writes
    // out its remainder.
    ChunkedWriter m_out;
    const FitResult& m_result;
    const int m_threads;
    const AngleUnit m_angles;
    std::string m_scratch;
};

} // namespace

void WriteFitJson(std::ostream& stream, const FitResult& result, std::string_view file, AngleUnit angles)
{
    // The writer is a temporary that ends with this statement, so all of the text has been passed
    // to the stream on return. The stream itself is not flushed or checked here; that is left to
    // the caller.
    FitJsonWriter(stream, result, angles).Write(file);
}

// Both texts are escaped, so a message with a line break still gives one line. The top-level
// "error" key tells this object from a fit's, which has none.
void WriteFileErrorJson(std::ostream& stream, std::string_view file, std::string_view error)
{
    const std::string line = "{\"file\": " + JsonString(file) + ", \"error\": " + JsonString(error) + "}\n";
    stream.write(line.data(), std::streamsize(line.size()));
}
