// The document's edits of its points: a point added or taken out, points
// appended or put in place of the document's, each an undo step that keeps
// what the points carry in step with them.
#include "document/CHalvemorrinDoc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "document/DocumentPointData.h"
#include "document/UndoHistory.h"

namespace {

std::size_t VectorBytes(const std::vector<double>& values)
{
    return values.capacity() * sizeof(double);
}

// Points appended at the end: a click in the plot, or pasted points.
class AddPointsCommand : public DocumentCommand {
public:
    AddPointsCommand(CHalvemorrinDoc& doc, std::vector<double> points, PointData data, const QString& text)
        : DocumentCommand(doc, text), m_points(std::move(points)), m_data(std::move(data))
    {
    }

    void redo() override
    {
        std::vector<double>& points = Doc().m_points;
        m_before = PointDataParts::Of(Doc().m_pointData);
        AppendPointData(Doc().m_pointData, points.size() / 2, m_data, m_points.size() / 2);
        points.insert(points.end(), m_points.begin(), m_points.end());
        Doc().RunAdjustment();
    }

    void undo() override
    {
        // Every later change has been undone first, so the end of the
        // points is what this command appended.
        std::vector<double>& points = Doc().m_points;
        points.resize(points.size() - std::min(points.size(), m_points.size()));
        TruncatePointData(Doc().m_pointData, points.size() / 2, m_before);
        Doc().RunAdjustment();
    }

    std::size_t Bytes() const override { return sizeof(*this) + VectorBytes(m_points) + PointDataBytes(m_data); }

private:
    std::vector<double> m_points;
    PointData m_data;
    // The parts the document's data had before the append.
    PointDataParts m_before;
};

// One point taken out; undoing puts it back in its place.
class RemovePointCommand : public DocumentCommand {
public:
    RemovePointCommand(CHalvemorrinDoc& doc, std::size_t index, const QString& text)
        : DocumentCommand(doc, text)
        , m_index(index)
        , m_x(doc.m_points[2 * index])
        , m_y(doc.m_points[2 * index + 1])
    {
    }

    void redo() override
    {
        std::vector<double>& points = Doc().m_points;
        m_before = PointDataParts::Of(Doc().m_pointData);
        m_data = TakePointData(Doc().m_pointData, m_index, points.size() / 2);
        const auto first = points.begin() + std::ptrdiff_t(2 * m_index);
        points.erase(first, first + 2);
        Doc().RunAdjustment();
    }

    void undo() override
    {
        std::vector<double>& points = Doc().m_points;
        const double point[2] = {m_x, m_y};
        points.insert(points.begin() + std::ptrdiff_t(2 * m_index), point, point + 2);
        InsertPointData(Doc().m_pointData, m_index, m_data, m_before);
        Doc().RunAdjustment();
    }

    // The names the first take had to write out are the document's, not
    // the step's: they go again on undo.
    std::size_t Bytes() const override { return sizeof(*this) + PointDataBytes(m_data); }

private:
    std::size_t m_index;
    double m_x;
    double m_y;
    PointData m_data;
    PointDataParts m_before;
};

// Another document's points and figure in place of these: generated or
// imported points. The command holds whichever set is not in the document
// and swaps, so a million points are held twice at most, not once per
// step. The document becomes untitled; undoing gives it back its file name
// unless it has been saved under another one meanwhile.
class ReplacePointsCommand : public DocumentCommand {
public:
    ReplacePointsCommand(CHalvemorrinDoc& doc, std::vector<double> points, PointData data, FitShape shape,
                         const QString& text)
        : DocumentCommand(doc, text)
        , m_points(std::move(points))
        , m_data(std::move(data))
        , m_shape(shape)
        , m_pathBefore(doc.GetPathName())
    {
    }

    void redo() override
    {
        Swap();
        if (PathName() == m_pathBefore)
            SetPathName(QString());
        PointsReplaced();
        Doc().RunAdjustment();
    }

    void undo() override
    {
        Swap();
        if (PathName().isEmpty())
            SetPathName(m_pathBefore);
        PointsReplaced();
        Doc().RunAdjustment();
    }

    std::size_t Bytes() const override
    {
        return sizeof(*this) + VectorBytes(m_points) + PointDataBytes(m_data) +
               std::size_t(m_pathBefore.capacity()) * sizeof(QChar);
    }

private:
    void Swap()
    {
        std::swap(Doc().m_points, m_points);
        std::swap(Doc().m_pointData, m_data);
        std::swap(Doc().m_shape, m_shape);
    }

    std::vector<double> m_points;
    PointData m_data;
    FitShape m_shape;
    QString m_pathBefore;
};

} // namespace

bool CHalvemorrinDoc::AddObservation(double x, double y)
{
    if (m_busy)
        return false;
    return PushChange(new AddPointsCommand(*this, {x, y}, PointData(), tr("Add Point")));
}

bool CHalvemorrinDoc::RemoveObservation(double x, double y)
{
    if (m_busy)
        return false;
    const auto nearest = FindNearestObservation(x, y);
    if (!nearest)
        return false;
    return PushChange(new RemovePointCommand(*this, *nearest, tr("Remove Point")));
}

bool CHalvemorrinDoc::RemovePoint(std::size_t index)
{
    if (m_busy || index >= m_points.size() / 2)
        return false;
    return PushChange(new RemovePointCommand(*this, index, tr("Remove Point")));
}

bool CHalvemorrinDoc::AddPoints(std::vector<double> points, const QString& name)
{
    return AddPoints(std::move(points), PointData(), name);
}

bool CHalvemorrinDoc::AddPoints(std::vector<double> points, PointData data, const QString& name)
{
    points.resize(points.size() / 2 * 2);
    if (points.empty() || m_busy)
        return false;
    KeepPartsOfLength(data, points.size() / 2);
    return PushChange(new AddPointsCommand(*this, std::move(points), std::move(data), name));
}

bool CHalvemorrinDoc::ReplacePoints(std::vector<double> points, FitShape shape, const QString& name)
{
    return ReplacePoints(std::move(points), PointData(), shape, name);
}

bool CHalvemorrinDoc::ReplacePoints(std::vector<double> points, PointData data, FitShape shape,
                                    const QString& name)
{
    if (m_busy)
        return false;
    points.resize(points.size() / 2 * 2);
    KeepPartsOfLength(data, points.size() / 2);
    return PushReplacement(std::move(points), std::move(data), shape, name, nullptr);
}

QString CHalvemorrinDoc::PointName(std::size_t index) const
{
    return QString::fromStdString(::PointName(m_pointData, index));
}

std::optional<std::size_t> CHalvemorrinDoc::FindNearestObservation(double x, double y) const
{
    if (m_points.empty() || m_points.size() % 2 != 0)
        return std::nullopt;
    double best = std::numeric_limits<double>::max();
    std::optional<std::size_t> found;
    // A later point wins only when nearer than `bound`, beyond the
    // tolerance, so the first of equally near points is found; a NaN
    // distance never wins. hypot is slow with a million points: a squared
    // distance clearly beyond the bound cannot win and needs none (one that
    // overflows or is NaN compares false and is settled by hypot).
    double bound = best - (std::fabs(best) * 1e-9 + 1e-9);
    double boundSquared = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < m_points.size() / 2; ++i) {
        const double dx = m_points[2 * i] - x;
        const double dy = m_points[2 * i + 1] - y;
        if (dx * dx + dy * dy > boundSquared)
            continue;
        const double d = std::hypot(dx, dy);
        if (bound > d) {
            best = d;
            found = i;
            bound = best - (std::fabs(best) * 1e-9 + 1e-9);
            boundSquared = bound > 0 ? bound * bound * (1 + 1e-12) : -1.0;
        }
    }
    return found;
}

bool CHalvemorrinDoc::PushReplacement(std::vector<double> points, PointData data, FitShape shape,
                                      const QString& name, ResultPtr prepared)
{
    return PushChange(new ReplacePointsCommand(*this, std::move(points), std::move(data), shape, name),
                      std::move(prepared));
}
