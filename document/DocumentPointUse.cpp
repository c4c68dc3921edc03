// Which points the fit uses: points left out of the adjustment, or taken
// back in, one undoable change each time.
#include "document/CHalvemorrinDoc.h"

#include <algorithm>
#include <cstdint>

#include "document/UndoHistory.h"

namespace {

// The points `indices` left out or taken back in. A document in which
// every point is used again holds no use flags, so that it saves as one
// that never had any.
class SetUsedCommand : public DocumentCommand {
public:
    SetUsedCommand(CHalvemorrinDoc& doc, std::vector<std::size_t> indices, bool used, const QString& text)
        : DocumentCommand(doc, text), m_indices(std::move(indices)), m_used(used)
    {
    }

    void redo() override
    {
        std::vector<std::uint8_t>& flags = Doc().m_pointData.used;
        const std::size_t count = Doc().m_points.size() / 2;
        m_hadFlags = !flags.empty();
        if (flags.empty())
            flags.assign(count, 1);
        m_before.clear();
        for (const std::size_t i : m_indices) {
            m_before.push_back(flags[i]);
            flags[i] = m_used ? 1 : 0;
        }
        DropIfAllUsed(flags);
        Doc().RunAdjustment();
    }

    void undo() override
    {
        std::vector<std::uint8_t>& flags = Doc().m_pointData.used;
        if (!m_hadFlags) {
            std::vector<std::uint8_t>().swap(flags);
        } else {
            if (flags.empty())
                flags.assign(Doc().m_points.size() / 2, 1);
            // In reverse, so that an index named twice gets its first value.
            for (std::size_t k = m_indices.size(); k-- > 0;)
                flags[m_indices[k]] = m_before[k];
        }
        Doc().RunAdjustment();
    }

    std::size_t Bytes() const override
    {
        return sizeof(*this) + m_indices.capacity() * sizeof(std::size_t) + m_before.capacity();
    }

private:
    static void DropIfAllUsed(std::vector<std::uint8_t>& flags)
    {
        if (std::all_of(flags.begin(), flags.end(), [](std::uint8_t flag) { return flag != 0; }))
            std::vector<std::uint8_t>().swap(flags);
    }

    std::vector<std::size_t> m_indices;
    bool m_used;
    bool m_hadFlags = false;
    std::vector<std::uint8_t> m_before;
};

// The points of `indices` whose use would change, in order, each once.
std::vector<std::size_t> Changing(const PointData& data, std::size_t count, const std::vector<std::size_t>& indices,
                                  bool used)
{
    std::vector<std::size_t> changing;
    for (const std::size_t i : indices)
        if (i < count && data.Used(i) != used)
            changing.push_back(i);
    std::sort(changing.begin(), changing.end());
    changing.erase(std::unique(changing.begin(), changing.end()), changing.end());
    return changing;
}

} // namespace

bool CHalvemorrinDoc::SetPointsUsed(const std::vector<std::size_t>& indices, bool used)
{
    if (m_busy)
        return false;
    std::vector<std::size_t> changing = Changing(m_pointData, m_points.size() / 2, indices, used);
    if (changing.empty())
        return false;
    QString name;
    if (changing.size() == 1)
        name = used ? tr("Include Point %1").arg(PointName(changing.front()))
                    : tr("Exclude Point %1").arg(PointName(changing.front()));
    else
        name = used ? tr("Include %1 Points").arg(changing.size()) : tr("Exclude %1 Points").arg(changing.size());
    return PushChange(new SetUsedCommand(*this, std::move(changing), used, name));
}

bool CHalvemorrinDoc::ExcludeFlaggedPoints()
{
    if (m_busy || m_result == nullptr)
        return false;
    std::vector<std::size_t> flagged;
    for (const std::int32_t i : m_result->Outliers())
        if (i >= 0)
            flagged.push_back(std::size_t(i));
    std::vector<std::size_t> changing = Changing(m_pointData, m_points.size() / 2, flagged, false);
    if (changing.empty())
        return false;
    return PushChange(new SetUsedCommand(*this, std::move(changing), false, tr("Exclude Flagged Points")));
}
