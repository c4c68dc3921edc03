#pragma once

#include <memory>
#include <vector>

// A sequence of doubles that is never changed once made. The views that
// show the same points (the points grid and the plot) each keep such a copy
// of the document's data; holding the same one costs them the memory of a
// single copy, and since nobody can write to it, each still sees exactly
// what it was given, whatever the document does with its own vectors.
using SharedValues = std::shared_ptr<const std::vector<double>>;

// A copy of `values` to share.
inline SharedValues ShareValues(const std::vector<double>& values)
{
    return std::make_shared<const std::vector<double>>(values);
}

inline SharedValues ShareValues(std::vector<double>&& values)
{
    return std::make_shared<const std::vector<double>>(std::move(values));
}
