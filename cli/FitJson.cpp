#include "cli/FitJson.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "document/Adjustment.h"
#include "document/PointsFile.h"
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

void WriteFitJson(std::ostream& stream, const FitOutcome& outcome)
{
    const bool solved = outcome.solved;
    const std::vector<std::string> lines = ReportLines(outcome.report);
    const auto orNull = [solved](const std::string& text) { return solved ? text : std::string("null"); };

    ChunkedWriter out(stream);
    out.Append("{\n  \"shape\": ");
    const FigureInfo* shape = FindFigure(outcome.shape);
    out.Append(JsonString(shape != nullptr ? shape->key : "unknown"));
    out.Append(",\n  \"converged\": ");
    out.Append(Boolean(solved));
    out.Append(",\n  \"status\": ");
    out.Append(JsonString(FitStatusKey(outcome.status)));
    out.Append(",\n  \"message\": ");
    out.Append(solved ? std::string("null") : JsonString(outcome.message));
    out.Append(",\n  \"iterations\": ");
    out.Append(orNull(std::to_string(outcome.iterations)));

    out.Append(",\n  \"unknown_names\": [");
    if (const FigureInfo* figure = FindFigure(outcome.shape)) {
        for (std::int32_t j = 0; j < figure->unknownCount; ++j) {
            out.Append(j == 0 ? "" : ", ");
            out.Append(JsonString(figure->unknownNames[j]));
        }
    }
    out.Append("],\n  \"solution\": [");
    for (std::size_t j = 0; j < outcome.solution.size(); ++j) {
        out.Append(j == 0 ? "" : ", ");
        out.Append(JsonNumber(outcome.solution[j]));
    }
    out.Append("],\n  \"degrees_of_freedom\": ");
    out.Append(orNull(std::to_string(outcome.degreesOfFreedom)));
    out.Append(",\n  \"variance\": ");
    out.Append(orNull(JsonNumber(outcome.variance)));
    out.Append(",\n  \"std_dev\": ");
    out.Append(orNull(JsonNumber(outcome.stdDev)));
    out.Append(",\n  \"global_check_passed\": ");
    out.Append(orNull(Boolean(outcome.globalCheckPassed)));
    out.Append(",\n  \"unknowns_check_passed\": ");
    out.Append(orNull(Boolean(outcome.unknownsCheckPassed)));

    out.Append(",\n  \"residuals\": [");
    for (std::size_t i = 0; i < outcome.residuals.size(); ++i) {
        out.Append(i == 0 ? "\n    " : ",\n    ");
        out.Append(JsonNumber(outcome.residuals[i]));
    }
    out.Append(outcome.residuals.empty() ? "]" : "\n  ]");

    out.Append(",\n  \"adjusted\": [");
    for (std::size_t i = 0; i + 1 < outcome.adjusted.size(); i += 2) {
        out.Append(i == 0 ? "\n    [" : ",\n    [");
        out.Append(JsonNumber(outcome.adjusted[i]));
        out.Append(", ");
        out.Append(JsonNumber(outcome.adjusted[i + 1]));
        out.Append("]");
    }
    out.Append(outcome.adjusted.empty() ? "]" : "\n  ]");

    out.Append(",\n  \"report\": [");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.Append(i == 0 ? "\n    " : ",\n    ");
        out.Append(JsonString(lines[i]));
    }
    out.Append(lines.empty() ? "]" : "\n  ]");
    out.Append("\n}\n");
}
