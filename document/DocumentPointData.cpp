/*
 * Keeps the optional data of the points (names, groups, use flags, precisions) in step with the
 * point list as points are appended, cut off, taken out or put back. Each part is a vector that is
 * either empty, meaning absent, or as long as the point list. An edit may have to create a part,
 * so callers record PointDataParts::Of before it and pass that record to TruncatePointData or
 * InsertPointData, which drop what the edit created. The functions never see the coordinates; the
 * caller changes those itself and passes the point counts.
 */
#include "document/DocumentPointData.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document/IntegerText.h"

PointDataParts PointDataParts::Of(const PointData& data)
{
    PointDataParts parts;
    parts.ids = !data.ids.empty();
    parts.groups = !data.groups.empty();
    parts.used = !data.used.empty();
    // Either standard vector being filled counts as precision; sxy is tracked apart because it can
    // be absent while the other two are there.
    parts.precision = !data.precision.sx.empty() || !data.precision.sy.empty();
    parts.sxy = !data.precision.sxy.empty();
    return parts;
}

std::string PointName(const PointData& data, std::size_t index)
{
    // Without stored names a point goes by its position counted from 1, so index 4 is "5".
    if (index < data.ids.size())
        return data.ids[index];
    return std::to_string(index + 1);
}

std::size_t NextFreeNumber(const PointData& data, std::size_t pointCount)
{
    // Starting from the point count keeps clear of the positional numbers too. Only names that are
    // integers as a whole raise it: with two points named "7" and "A" the result is 8, while "12a"
    // would count for nothing.
    std::size_t largest = pointCount;
    for (const std::string& id : data.ids) {
        std::size_t value = 0;
        std::size_t length = 0;
        if (ScanInteger(id, false, value, length) == IntegerScan::Ok && length == id.size())
            largest = std::max(largest, value);
    }
    return largest + 1;
}

namespace {

template <typename T>
void KeepIfLength(std::vector<T>& values, std::size_t length)
{
    // Swapping with a fresh vector also releases the memory, which clear() would keep.
    if (values.size() != length)
        std::vector<T>().swap(values);
}

// The names "first", "first + 1", ... for `count` points.
void AppendNumbers(std::vector<std::string>& ids, std::size_t first, std::size_t count)
{
    ids.reserve(ids.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(std::to_string(first + i));
}

// Appends `added` to `values`, or `count` times `fill` when it has none;
// a side that has none while the other has some gets `fill` as well.
template <typename T>
void AppendPart(std::vector<T>& values, std::size_t pointCount, const std::vector<T>& added, std::size_t count,
                const T& fillMine, const T& fillAdded)
{
    if (values.empty() && added.empty())
        return;
    // The points already there need entries first, or the added values would land on the wrong
    // indices.
    if (values.empty())
        values.assign(pointCount, fillMine);
    if (added.empty())
        values.insert(values.end(), count, fillAdded);
    else
        values.insert(values.end(), added.begin(), added.end());
}

// Stands in for an unknown precision: points without one get the largest value of the other side,
// so they rank no better than its least precise point. With {0.02, 0.05} on one side, the other is
// filled with 0.05. The 1.0 for an empty vector is never stored when both sides are empty, as
// AppendPart returns early.
double Largest(const std::vector<double>& values)
{
    return values.empty() ? 1.0 : *std::max_element(values.begin(), values.end());
}

template <typename T>
void Truncate(std::vector<T>& values, std::size_t count, bool keep)
{
    // A part that did not exist before the append goes entirely, including the entries filled in
    // for the older points.
    if (!keep)
        std::vector<T>().swap(values);
    else if (values.size() > count)
        values.resize(count);
}

template <typename T>
void TakeInto(std::vector<T>& values, std::size_t index, std::vector<T>& taken)
{
    // An absent part leaves `taken` empty, which InsertFrom later reads as nothing to put back.
    if (index >= values.size())
        return;
    taken.push_back(values[index]);
    values.erase(values.begin() + std::ptrdiff_t(index));
}

template <typename T>
void InsertFrom(std::vector<T>& values, std::size_t index, const std::vector<T>& one, bool keep)
{
    if (!keep) {
        std::vector<T>().swap(values);
        return;
    }
    // An index equal to the size is allowed: it puts back what was the last point.
    if (one.empty() || index > values.size())
        return;
    values.insert(values.begin() + std::ptrdiff_t(index), one.front());
}

} // namespace

void KeepPartsOfLength(PointData& data, std::size_t pointCount)
{
    KeepIfLength(data.ids, pointCount);
    KeepIfLength(data.groups, pointCount);
    KeepIfLength(data.used, pointCount);
    // sx and sy stand or fall together, and resetting the whole struct takes sxy with them.
    if (data.precision.sx.size() != pointCount || data.precision.sy.size() != pointCount)
        data.precision = PointPrecision();
    KeepIfLength(data.precision.sxy, pointCount);
}

void AppendPointData(PointData& data, std::size_t pointCount, const PointData& added, std::size_t addedCount)
{
    // Works on a copy because `added` is const, and a part of the wrong length would shift every
    // later entry.
    PointData checked = added;
    KeepPartsOfLength(checked, addedCount);
    if (!data.ids.empty() || !checked.ids.empty()) {
        // Numbers for whichever side has no names: the document's points
        // keep the numbers they are shown with, new ones get free numbers.
        if (data.ids.empty())
            AppendNumbers(data.ids, 1, pointCount);
        // The document's own names must be complete by now, since the free number is derived from
        // them. Three unnamed points plus "A" and "B" become 1, 2, 3, A, B; points named "7" and
        // "A" plus two unnamed ones end in 8 and 9.
        if (checked.ids.empty())
            AppendNumbers(data.ids, NextFreeNumber(data, pointCount), addedCount);
        else
            data.ids.insert(data.ids.end(), checked.ids.begin(), checked.ids.end());
    }
    AppendPart(data.groups, pointCount, checked.groups, addedCount, std::string(), std::string());
    AppendPart(data.used, pointCount, checked.used, addedCount, std::uint8_t(1), std::uint8_t(1));
    PointPrecision& mine = data.precision;
    const PointPrecision& theirs = checked.precision;
    AppendPart(mine.sx, pointCount, theirs.sx, addedCount, Largest(theirs.sx), Largest(mine.sx));
    AppendPart(mine.sy, pointCount, theirs.sy, addedCount, Largest(theirs.sy), Largest(mine.sy));
    AppendPart(mine.sxy, pointCount, theirs.sxy, addedCount, 0.0, 0.0);
}

// Here `pointCount` is the number of points to keep, that is, the count after the appended ones
// are gone.
void TruncatePointData(PointData& data, std::size_t pointCount, const PointDataParts& before)
{
    Truncate(data.ids, pointCount, before.ids);
    Truncate(data.groups, pointCount, before.groups);
    Truncate(data.used, pointCount, before.used);
    Truncate(data.precision.sx, pointCount, before.precision);
    Truncate(data.precision.sy, pointCount, before.precision);
    Truncate(data.precision.sxy, pointCount, before.sxy);
}

// Taking index 1 of four unnamed points first writes out 1 ... 4, then returns "2" and leaves "1",
// "3", "4". Taking the last point shifts nothing, so no names are written.
PointData TakePointData(PointData& data, std::size_t index, std::size_t pointCount)
{
    // The points after it keep the numbers they are known by.
    if (data.ids.empty() && index + 1 < pointCount)
        AppendNumbers(data.ids, 1, pointCount);
    PointData one;
    TakeInto(data.ids, index, one.ids);
    TakeInto(data.groups, index, one.groups);
    TakeInto(data.used, index, one.used);
    TakeInto(data.precision.sx, index, one.precision.sx);
    TakeInto(data.precision.sy, index, one.precision.sy);
    TakeInto(data.precision.sxy, index, one.precision.sxy);
    return one;
}

// Presence is judged by `before`, not by the vectors: once the only point is taken, a part that
// existed is empty too, yet its entry must come back.
void InsertPointData(PointData& data, std::size_t index, const PointData& one, const PointDataParts& before)
{
    InsertFrom(data.ids, index, one.ids, before.ids);
    InsertFrom(data.groups, index, one.groups, before.groups);
    InsertFrom(data.used, index, one.used, before.used);
    InsertFrom(data.precision.sx, index, one.precision.sx, before.precision);
    InsertFrom(data.precision.sy, index, one.precision.sy, before.precision);
    InsertFrom(data.precision.sxy, index, one.precision.sxy, before.sxy);
}

std::size_t PointDataBytes(const PointData& data)
{
    std::size_t bytes = sizeof(PointData);
    for (const std::vector<std::string>* names : {&data.ids, &data.groups}) {
        bytes += names->capacity() * sizeof(std::string);
        // A short string lives inside the string object, already counted above; only a capacity
        // beyond that of an empty string means a separate block, with one more byte for the
        // terminator.
        for (const std::string& name : *names)
            if (name.capacity() > std::string().capacity())
                bytes += name.capacity() + 1;
    }
    bytes += data.used.capacity();
    for (const std::vector<double>* values : {&data.precision.sx, &data.precision.sy, &data.precision.sxy})
        bytes += values->capacity() * sizeof(double);
    return bytes;
}
