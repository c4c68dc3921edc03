#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/PointListPrecision.h"
#include "engine/PointData.h"

// The columns beside x and y that give what a point carries
// (engine/PointData.h) other than its precision (PointListPrecision.h): its
// name ("id", "name" or "point"), its group ("group") and whether it is used
// ("use"). A list of points and a points file name them alike, in any case.
struct PointDataColumns {
    int id = -1;
    int group = -1;
    int use = -1;

    bool Any() const { return id >= 0 || group >= 0 || use >= 0; }
};

// The headings, lowered, that name a point's id and its use flag.
bool IsIdHeading(const std::string& name);
bool IsUseHeading(const std::string& name);

// The column of `columns` (or of `precision`) a lowered heading names, or
// null for none of them.
int* DataColumnFor(const std::string& name, PointDataColumns& columns, PrecisionColumns& precision);

// A use flag as a field book writes it: 1 or 0, yes or no, true or false,
// y or n, in any case. False for anything else.
bool ParseUseFlag(std::string_view text, std::uint8_t& used);

// Reads one point's fields (0-based by the columns; numbers with the decimal
// mark `mark`) and appends what the columns give to `data`: all or nothing,
// so that a refused line leaves `data` one entry per point read before it.
// `point` is the point's 1-based number, for the reason a bad use flag gives.
bool ReadPointDataFields(const std::vector<std::string_view>& fields, char mark, const PointDataColumns& columns,
                         const PrecisionColumns& precision, std::size_t point, PointData& data,
                         std::string& reason);

// True when `text` holds a control character other than a tab (C0 or DEL):
// a name or a group with one is refused when read and when saved, since it
// could steer the terminal a report is shown on.
bool HasControlCharacter(std::string_view text);

// `text` with its ASCII capitals in lower case, as headings and column
// names are matched.
std::string Lowered(std::string_view text);
