#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/PointDataColumns.h"
#include "document/PointListPrecision.h"

// The columns a points file may hold after y, declared by a comment line
// before its first point: "# columns: x y sx sy id". Part of the points
// file's rules (document/PointsLine.h), not for use elsewhere.
namespace points_file {

// What a columns line declares, 0-based among the fields after y.
struct DeclaredColumns {
    // The fields after y that are read; 0 reads a file as one without the
    // line.
    int extra = 0;
    // Per field: text (a name or a group, which may be quoted) rather than a
    // number or a use flag.
    std::vector<bool> text;
    PointDataColumns data;
    PrecisionColumns precision;
};

// A comment line that declares columns: "#", blanks, "columns", blanks,
// ":" ("columns" in any case).
bool IsColumnsLine(std::string_view line);

// The columns a columns line declares: x and y first, then the names a
// list's heading gives them, separated by blanks. False with `reason` for
// a name that is unknown or given twice, or columns that do not go together.
bool ParseColumnsLine(std::string_view line, DeclaredColumns& columns, std::string& reason);

// The fields of `rest` (a point line after y) for the declared columns, at
// most columns.extra of them: separated by `separator` (that between x and
// y; ' ' for blanks) or by blanks alone, blanks around them dropped; text
// fields in double quotes may hold blanks, the separator and quotes (two
// for one). Fields that are missing are left out, for the reader of the
// values to name. The views may point into `scratch`. False with `reason`
// for a quote that is not closed or is followed by more text.
bool SplitDeclaredFields(std::string_view rest, char separator, const DeclaredColumns& columns,
                         std::vector<std::string_view>& fields, std::vector<std::string>& scratch,
                         std::string& reason);

// What reading declared lines needs beside the line, one per thread.
struct DeclaredScratch {
    std::vector<std::string_view> fields;
    std::vector<std::string> texts;
};

// Reads a point line with the declared columns: x and y, and what the fields
// after y give appended to `data` (PointData, all or nothing). `point` is
// the line's number among the point lines, from 1, for the reason a bad use
// flag gives. False with `reason` when the line is no point line or a
// declared field is missing or bad.
bool ReadDeclaredLine(std::string_view line, const DeclaredColumns& columns, std::int64_t point, double& x,
                      double& y, PointData& data, DeclaredScratch& scratch, std::string& reason);

// Empties every vector of `data`, keeping their room.
void ClearPointData(PointData& data);

// Moves the first `count` entries of each of `from`'s vectors to the end of
// `to`'s.
void AppendPointData(PointData& to, PointData& from, std::size_t count);

} // namespace points_file
