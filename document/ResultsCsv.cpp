/*
 * Builds a CSV table of points and fit results in one string, handing it to the caller's write
 * function whenever a finished row brings it to the piece size, and again at the end for what
 * remains. Comment lines come first, then the heading row, then the points. The result's arrays
 * are looked up before the rows begin; one that is absent or of the wrong length becomes a null
 * pointer, which the row loop turns into empty cells.
 */
#include "document/ResultsCsv.h"

#include <cmath>

#include "document/PointsFile.h"
#include "engine/FigureTable.h"
#include "engine/FitResult.h"

namespace {

constexpr std::size_t kPiece = std::size_t(1) << 20;

void AppendNumber(std::string& text, double value)
{
    // Not a number (a standardized residual without redundancy) is an empty
    // cell: spreadsheets read "nan" as text.
    if (!std::isfinite(value))
        return;
    char number[kMaxPointsNumberText];
    // The formatter returns the end of what it wrote and adds no terminating null, so the text is
    // appended as a range.
    text.append(number, FormatPointsNumberTo(number, value));
}

// A cell of the comment lines: quoted when it holds what a CSV reader would
// split or stop at.
void AppendCell(std::string& text, std::string_view cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        text.append(cell.data(), cell.size());
        return;
    }
    text += '"';
    // A quote inside is doubled: a"b becomes "a""b". Line breaks turn into spaces, since the rest
    // of a broken comment line would start without its "#".
    for (const char c : cell) {
        if (c == '"')
            text += "\"\"";
        else
            text += (c == '\r' || c == '\n') ? ' ' : c;
    }
    text += '"';
}

std::string CommentLines(const FitResult* result)
{
    std::string text = "# Halvemorrin results";
    if (result == nullptr)
        return text + ": no fit\n";
    const FigureInfo* figure = FindFigure(result->Shape());
    text += ": ";
    text += figure != nullptr ? figure->key : "unknown figure";
    text += result->Method() == FitMethod::Orthogonal ? ", orthogonal method, " : ", condition method, ";
    text += FitStatusKey(result->Status());
    text += "\n";
    if (!result->Solved()) {
        text += "# ";
        AppendCell(text, result->Message());
        text += "\n";
        return text;
    }
    text += "# unknown,value,std_dev\n";
    const std::vector<double>& solution = result->Solution();
    const std::vector<double>& stdDevs = result->StdDevs();
    for (std::size_t i = 0; i < solution.size(); ++i) {
        text += "# ";
        // An unknown the figure table has no name for still gets its row, with an empty first
        // cell.
        AppendCell(text, figure != nullptr && i < std::size_t(figure->unknownCount) ? figure->unknownNames[i] : "");
        text += ',';
        AppendNumber(text, solution[i]);
        text += ',';
        if (i < stdDevs.size())
            AppendNumber(text, stdDevs[i]);
        text += "\n";
    }
    text += "# degrees_of_freedom," + std::to_string(result->DegreesOfFreedom()) + "\n";
    text += "# std_dev_unit_weight,";
    AppendNumber(text, result->StdDev());
    text += "\n";
    return text;
}

} // namespace

bool WriteResultsCsv(const std::vector<double>& points, const FitResult* result,
                     const std::function<bool(std::string_view)>& write)
{
    const std::size_t count = points.size() / 2;
    std::string text = CommentLines(result);
    // Named points lead with their names, so that Import, which takes the
    // first column headed as a name, reads them back as names, not numbers.
    const std::vector<std::string>* names =
        result != nullptr && count > 0 && result->PointIds().size() == count ? &result->PointIds() : nullptr;
    if (names != nullptr)
        text += "name,";
    text += "id,x,y,adjusted_x,adjusted_y,residual,standardized_residual,redundancy,flagged\n";

    // Each per-point part only when it belongs to these points.
    const auto perPoint = [result, count](const std::vector<double>& (FitResult::*values)() const,
                                          std::size_t each) -> const std::vector<double>* {
        if (result == nullptr || !result->Solved())
            return nullptr;
        const std::vector<double>& all = (result->*values)();
        // For 10 points the adjusted coordinates must number 20, x and y in turn, and the other
        // arrays 10. With any other length the array is left out whole, so the rows never index
        // past its end.
        return all.size() == each * count && count > 0 ? &all : nullptr;
    };
    const std::vector<double>* adjusted = perPoint(&FitResult::Adjusted, 2);
    const std::vector<double>* residuals = perPoint(&FitResult::Residuals, 1);
    const std::vector<double>* standardized = perPoint(&FitResult::StandardizedResiduals, 1);
    const std::vector<double>* redundancy = perPoint(&FitResult::Redundancy, 1);
    const bool tested = result != nullptr && result->Solved() && result->TestsMade();
    std::vector<char> flagged;
    // The flags stay empty without tests, and the rows read them only under the same condition. An
    // index outside the points is skipped, as the result may belong to a longer list.
    if (tested) {
        flagged.assign(count, 0);
        for (const std::int32_t index : result->Outliers())
            if (index >= 0 && std::size_t(index) < count)
                flagged[std::size_t(index)] = 1;
    }

    const auto cell = [&text](const std::vector<double>* values, std::size_t i) {
        // The comma goes in even when there is no value, so later cells keep their columns.
        text += ',';
        if (values != nullptr)
            AppendNumber(text, (*values)[i]);
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (names != nullptr) {
            AppendCell(text, (*names)[i]);
            text += ',';
        }
        text += std::to_string(i + 1);
        cell(&points, 2 * i);
        cell(&points, 2 * i + 1);
        cell(adjusted, 2 * i);
        cell(adjusted, 2 * i + 1);
        cell(residuals, i);
        cell(standardized, i);
        cell(redundancy, i);
        text += ',';
        if (tested)
            text += flagged[i] != 0 ? '1' : '0';
        text += '\n';
        // Tested only after a whole row, so each piece ends at a line end and may run somewhat
        // over the limit.
        if (text.size() >= kPiece) {
            if (!write(text))
                return false;
            text.clear();
        }
    }
    // Nothing is left when the last row has just triggered a write; an empty piece is not sent.
    return text.empty() || write(text);
}

std::string ResultsCsvText(const std::vector<double>& points, const FitResult* result)
{
    std::string text;
    WriteResultsCsv(points, result, [&text](std::string_view piece) {
        text.append(piece.data(), piece.size());
        return true;
    });
    return text;
}
