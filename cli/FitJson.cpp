#include "cli/FitJson.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "document/ConsoleText.h"
#include "document/Adjustment.h"
#include "document/PointsFile.h"
#include "engine/BlockPool.h"
#include "engine/FigureTable.h"

namespace {

const char* Boolean(bool value)
{
    return value ? "true" : "false";
}

// Writes a large array without holding all of its text at once.
class ChunkedWriter {
public:
    explicit ChunkedWriter(std::ostream& stream) : m_stream(stream) { m_buffer.reserve(kChunk + 256); }
    ~ChunkedWriter() { Flush(); }
    ChunkedWriter(const ChunkedWriter&) = delete;
    ChunkedWriter& operator=(const ChunkedWriter&) = delete;

    void Append(std::string_view text)
    {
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
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    // Below four blocks, waking threads costs more than it saves.
    BlockPool pool(count < 4 * kBlock ? 1 : std::min(64, BlockPool::ThreadsFor(blocks, threads, 1)));
    if (pool.Threads() == 1) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            format(i, text);
            if (text.size() >= kBlock) {
                out.Append(text);
                text.clear();
            }
        }
        out.Append(text);
        return;
    }
    const std::size_t window = 2 * std::size_t(pool.Threads());
    std::vector<std::string> texts(window);
    for (std::size_t first = 0; first < blocks; first += window) {
        const std::size_t last = std::min(blocks, first + window);
        pool.Run(last - first, [&](std::size_t begin, std::size_t end) {
            for (std::size_t b = begin; b < end; ++b) {
                std::string& text = texts[b];
                text.clear();
                const std::size_t block = first + b;
                for (std::size_t i = block * kBlock; i < std::min(count, (block + 1) * kBlock); ++i)
                    format(i, text);
            }
        });
        for (std::size_t block = first; block < last; ++block)
            out.Append(texts[block - first]);
    }
}

} // namespace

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

std::string JsonString(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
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

void WriteFitJson(std::ostream& stream, const FitOutcome& outcome, std::string_view file, int threads)
{
    const bool solved = outcome.solved;
    const std::vector<std::string> lines = ReportLines(outcome.report);
    const auto orNull = [solved](const std::string& text) { return solved ? text : std::string("null"); };

    ChunkedWriter out(stream);
    std::string scratch;
    const auto appendNumber = [&](double value) {
        scratch.clear();
        AppendJsonNumber(scratch, value);
        out.Append(scratch);
    };

    // Every key but the first follows a comma.
    const auto field = [&](const char* name) {
        out.Append(", ");
        out.Append(name);
        out.Append(": ");
    };
    const auto numbers = [&](const char* name, const std::vector<double>& values) {
        field(name);
        out.Append("[");
        WriteItems(out, values.size(), threads, [&](std::size_t i, std::string& text) {
            text += i == 0 ? "" : ", ";
            AppendJsonNumber(text, values[i]);
        });
        out.Append("]");
    };

    out.Append("{\"file\": ");
    out.Append(JsonString(file));
    field("\"shape\"");
    const FigureInfo* figure = FindFigure(outcome.shape);
    out.Append(JsonString(figure != nullptr ? figure->key : "unknown"));
    const bool orthogonal = outcome.method == FitMethod::Orthogonal;
    field("\"method\"");
    out.Append(orthogonal ? "\"orthogonal\"" : "\"condition\"");
    field("\"converged\"");
    out.Append(Boolean(solved));
    field("\"status\"");
    out.Append(JsonString(FitStatusKey(outcome.status)));
    field("\"message\"");
    out.Append(solved ? std::string("null") : JsonString(outcome.message));
    field("\"iterations\"");
    out.Append(orNull(std::to_string(outcome.iterations)));

    field("\"unknown_names\"");
    out.Append("[");
    if (figure != nullptr) {
        for (std::int32_t j = 0; j < figure->unknownCount; ++j) {
            out.Append(j == 0 ? "" : ", ");
            out.Append(JsonString(figure->unknownNames[j]));
        }
    }
    out.Append("]");
    numbers("\"solution\"", outcome.solution);
    numbers("\"std_devs\"", outcome.stdDevs);
    field("\"correlations\"");
    out.Append("[");
    const std::size_t u = outcome.stdDevs.size();
    for (std::size_t j = 0; j < u && outcome.correlations.size() == u * u; ++j) {
        out.Append(j == 0 ? "" : ", ");
        out.Append("[");
        for (std::size_t k = 0; k < u; ++k) {
            out.Append(k == 0 ? "" : ", ");
            appendNumber(outcome.correlations[j * u + k]);
        }
        out.Append("]");
    }
    out.Append("]");
    field("\"degrees_of_freedom\"");
    out.Append(orNull(std::to_string(outcome.degreesOfFreedom)));
    field("\"variance\"");
    out.Append(orNull(JsonNumber(outcome.variance)));
    field("\"std_dev\"");
    out.Append(orNull(JsonNumber(outcome.stdDev)));
    field("\"global_check_passed\"");
    out.Append(orNull(Boolean(outcome.globalCheckPassed)));
    field("\"unknowns_check_passed\"");
    out.Append(orNull(Boolean(outcome.unknownsCheckPassed)));
    field("\"global_test\"");
    if (solved && outcome.testsMade) {
        const GlobalTest& test = outcome.globalTest;
        out.Append("{\"statistic\": ");
        appendNumber(test.statistic);
        out.Append(", \"degrees_of_freedom\": ");
        out.Append(std::to_string(test.degreesOfFreedom));
        out.Append(", \"critical\": ");
        appendNumber(test.critical);
        out.Append(", \"passed\": ");
        out.Append(Boolean(test.passed));
        out.Append("}");
    } else {
        out.Append("null");
    }

    numbers("\"residuals\"", outcome.residuals);
    numbers("\"standardized_residuals\"", outcome.standardizedResiduals);
    numbers("\"redundancy\"", outcome.redundancy);
    field("\"outliers\"");
    if (orthogonal) {
        out.Append("[");
        for (std::size_t i = 0; i < outcome.outliers.size(); ++i) {
            out.Append(i == 0 ? "" : ", ");
            out.Append(std::to_string(outcome.outliers[i]));
        }
        out.Append("]");
    } else {
        out.Append("null");
    }

    field("\"adjusted\"");
    out.Append("[");
    const std::vector<double>& adjusted = outcome.adjusted;
    WriteItems(out, adjusted.size() / 2, threads, [&](std::size_t i, std::string& text) {
        text += i == 0 ? "" : ", ";
        text += '[';
        AppendJsonNumber(text, adjusted[2 * i]);
        text += ", ";
        AppendJsonNumber(text, adjusted[2 * i + 1]);
        text += ']';
    });
    out.Append("]");

    field("\"report\"");
    out.Append("[");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.Append(i == 0 ? "" : ", ");
        out.Append(JsonString(lines[i]));
    }
    out.Append("]");
    out.Append("}\n");
}

void WriteFileErrorJson(std::ostream& stream, std::string_view file, std::string_view error)
{
    const std::string line = "{\"file\": " + JsonString(file) + ", \"error\": " + JsonString(error) + "}\n";
    stream.write(line.data(), std::streamsize(line.size()));
}
