#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How the report names the point of 0-based index `index` in the caller's
// numbering: its number from 1, followed by its name in brackets when the
// points carry names ("10 (P-17)"). Without names the bare number, so that
// the reports of unnamed points read as they always did.
inline std::string PointName(std::size_t index, const std::vector<std::string>* ids)
{
    std::string name = std::to_string(index + 1);
    if (ids != nullptr && index < ids->size() && !(*ids)[index].empty())
        name += " (" + (*ids)[index] + ")";
    return name;
}
