#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/PointsInput.h"

struct FitRequest;
struct FitSettings;

// A stack of sections (a chimney, a shaft, tunnel rings) in one list of
// points: --sections z=TOL cuts the points by their heights, a new section
// wherever the sorted heights leave a gap larger than TOL; --sections group
// makes one section of each value of the group column, in the order the
// values first appear. Each section is fitted with the usual settings,
// then the axis goes through their centres (engine/AxisFit.h).
struct SectionsRequest {
    enum class Split : std::uint8_t { None, Height, Group };
    Split split = Split::None;
    double tolerance = 0;
};

// One section: its points' indices in file order, their mean height (not
// a number without heights) and, by group, the group's value.
struct Section {
    std::vector<std::size_t> points;
    double meanZ = 0;
    std::string group;
};

// --sections' value: "z=TOL" (TOL a finite number, 0 or more) or "group".
bool ParseSectionsValue(const std::string& value, SectionsRequest& sections, std::string& error);

// What --sections cannot be combined with: it needs --import and a circle
// or an ellipse, and makes several fits, where --plot, --csv, --dxf and
// --report draw or write one.
bool CheckSectionsRequest(const FitRequest& request, std::string& error);

// The sections of a list: by height, sorted upwards; by group, in the order
// of first appearance.
std::vector<Section> SectionsByHeight(const std::vector<double>& heights, double tolerance);
std::vector<Section> SectionsByGroup(const std::vector<std::uint32_t>& groups,
                                     const std::vector<std::string>& groupNames,
                                     const std::vector<double>& heights);

// Reads `file` as a list with its heights and groups, fits each section and
// the axis, and writes the sections' reports and the axis block (or, with
// --json, a line per section and one for the axis) to `out`; error lines
// go to `err`, each beginning with the program's name. `status` is the
// worst of the sections' and the axis's: 1 when one has no solution.
void FitSections(const FitRequest& request, const std::string& file, std::istream& input,
                 const FitSettings& settings, const InputAdmission& admit, std::ostream& out, std::string& err,
                 int& status);
