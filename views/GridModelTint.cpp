// The tinted cells of a GridModel (GridModel.h): the weakly controlled
// points' reliability cells, apart from the rest of the cell store.

#include "views/GridModel.h"

void GridModel::TintCells(int firstColumn, const std::vector<std::size_t>& writtenRows, const QString& tip,
                          int lastColumn)
{
    m_tinted.assign(writtenRows.empty() ? 0 : std::size_t(m_rows), false);
    for (const std::size_t row : writtenRows)
        if (row < m_tinted.size())
            m_tinted[row] = true;
    m_tintFrom = firstColumn;
    m_tintTo = lastColumn;
    m_tintTip = tip;
    MarkDirty();
}

bool GridModel::IsTinted(int column, int row) const
{
    if (m_tinted.empty() || column < m_tintFrom || column > m_tintTo || row < 0 || row >= m_rows)
        return false;
    const std::size_t written = std::size_t(StorageRow(row));
    return written < m_tinted.size() && m_tinted[written];
}
