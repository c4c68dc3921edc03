#pragma once

#include <cstddef>
#include <string>

#include "engine/PointData.h"

// How the document keeps its PointData in step with its points. Names that
// are only the points' numbers ("1".."n") are not held: an empty `ids`
// stands for them, so that ten million generated points cost no names.
// They are written out only once a change would renumber them (a point
// taken out before the last one).

// Which of a PointData's parts hold values; the rest are empty.
struct PointDataParts {
    bool ids = false;
    bool groups = false;
    bool used = false;
    bool precision = false;  // sx and sy
    bool sxy = false;

    static PointDataParts Of(const PointData& data);
};

// The name of point `index` (from 0): its id, else its number from 1.
std::string PointName(const PointData& data, std::size_t index);

// The number the next point without a name gets: one beyond the largest
// name that is a whole number and beyond the number of points.
std::size_t NextFreeNumber(const PointData& data, std::size_t pointCount);

// Drops every part whose length is not `pointCount`: what a reader gave for
// other points than these says nothing of them.
void KeepPartsOfLength(PointData& data, std::size_t pointCount);

// Appends what `addedCount` new points carry (`added`, whose parts are
// empty or one per new point) to `data`, which holds `pointCount` points.
// A part only one side has is filled in on the other: names with the next
// free numbers, the empty group, used, the largest standard deviations of
// the side that has them (the cautious guess) and no correlation.
void AppendPointData(PointData& data, std::size_t pointCount, const PointData& added, std::size_t addedCount);

// Takes the last points off until `pointCount` are left, and empties the
// parts that `before` did not have (those the append filled in).
void TruncatePointData(PointData& data, std::size_t pointCount, const PointDataParts& before);

// Takes point `index` out of `data` (which holds `pointCount` points) and
// returns what it carried, as a PointData of that one point.
PointData TakePointData(PointData& data, std::size_t index, std::size_t pointCount);

// Puts back what TakePointData took, at `index`, and empties the parts that
// `before` did not have (the names the take had to write out).
void InsertPointData(PointData& data, std::size_t index, const PointData& one, const PointDataParts& before);

// The memory the data keeps, in bytes.
std::size_t PointDataBytes(const PointData& data);
