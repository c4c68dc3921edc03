#include "cli/FitJson.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "document/Adjustment.h"
#include "document/PointsFile.h"
#include "engine/BlockPool.h"
#include "engine/FigureTable.h"

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0 when it is not one
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned c = byte(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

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

void AppendNumber(std::string& text, double value)
{
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    char number[kMaxPointsNumberText];
    text.append(number, FormatPointsNumberTo(number, value));
}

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

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    return FormatPointsNumber(value);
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

void WriteFitJson(std::ostream& stream, const FitOutcome& outcome, bool oneLine, const std::string* file,
                  int threads)
{
    const bool solved = outcome.solved;
    const std::vector<std::string> lines = ReportLines(outcome.report);
    const auto orNull = [solved](const std::string& text) { return solved ? text : std::string("null"); };
    // Where a line break and indentation go in the layout over many lines.
    const char* const key = oneLine ? " " : "\n  ";
    const char* const item = oneLine ? "" : "\n    ";
    const char* const nextItem = oneLine ? ", " : ",\n    ";
    const char* const close = oneLine ? "]" : "\n  ]";

    ChunkedWriter out(stream);
    std::string scratch;
    const auto appendNumber = [&](double value) {
        scratch.clear();
        AppendNumber(scratch, value);
        out.Append(scratch);
    };

    // Every key but the first follows a comma and its line break.
    const auto field = [&](const char* name) {
        out.Append(",");
        out.Append(key);
        out.Append(name);
        out.Append(": ");
    };
    // A short array on one line, a long one an item a line.
    const auto inlineNumbers = [&](const char* name, const std::vector<double>& values) {
        field(name);
        out.Append("[");
        for (std::size_t j = 0; j < values.size(); ++j) {
            out.Append(j == 0 ? "" : ", ");
            appendNumber(values[j]);
        }
        out.Append("]");
    };
    const auto itemNumbers = [&](const char* name, const std::vector<double>& values) {
        field(name);
        out.Append("[");
        WriteItems(out, values.size(), threads, [&](std::size_t i, std::string& text) {
            text += i == 0 ? item : nextItem;
            AppendNumber(text, values[i]);
        });
        out.Append(values.empty() ? "]" : close);
    };

    out.Append("{");
    if (file != nullptr) {
        out.Append(oneLine ? "\"file\": " : "\n  \"file\": ");
        out.Append(JsonString(*file));
        out.Append(",");
    }
    out.Append(oneLine && file == nullptr ? "" : key);
    out.Append("\"shape\": ");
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
    inlineNumbers("\"solution\"", outcome.solution);
    inlineNumbers("\"std_devs\"", outcome.stdDevs);
    field("\"correlations\"");
    out.Append("[");
    const std::size_t u = outcome.stdDevs.size();
    for (std::size_t j = 0; j < u && outcome.correlations.size() == u * u; ++j) {
        out.Append(j == 0 ? item : nextItem);
        out.Append("[");
        for (std::size_t k = 0; k < u; ++k) {
            out.Append(k == 0 ? "" : ", ");
            appendNumber(outcome.correlations[j * u + k]);
        }
        out.Append("]");
    }
    out.Append(u == 0 ? "]" : close);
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

    itemNumbers("\"residuals\"", outcome.residuals);
    itemNumbers("\"standardized_residuals\"", outcome.standardizedResiduals);
    itemNumbers("\"redundancy\"", outcome.redundancy);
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
        text += i == 0 ? item : nextItem;
        text += '[';
        AppendNumber(text, adjusted[2 * i]);
        text += ", ";
        AppendNumber(text, adjusted[2 * i + 1]);
        text += ']';
    });
    out.Append(adjusted.empty() ? "]" : close);

    field("\"report\"");
    out.Append("[");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.Append(i == 0 ? item : nextItem);
        out.Append(JsonString(lines[i]));
    }
    out.Append(lines.empty() ? "]" : close);
    out.Append(oneLine ? "}\n" : "\n}\n");
}

void WriteFileErrorJson(std::ostream& stream, const std::string& file, const std::string& error)
{
    const std::string line = "{\"file\": " + JsonString(file) + ", \"error\": " + JsonString(error) + "}\n";
    stream.write(line.data(), std::streamsize(line.size()));
}
