#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/FitOptions.h"
#include "engine/PointData.h"
#include "engine/FitShape.h"
#include "views/GridCtrl.h"
#include "views/SharedValues.h"

// The table of the points: one row per point in input order with its
// provisional coordinates, its adjusted coordinates and its residual, the
// rows numbered from 1. The user can sort by any column, by a click on its
// heading or through the heading's context menu, and ask for a point's
// removal through the context menu; the grid itself never changes the
// points.
class PointsGrid : public GridCtrl {
    Q_OBJECT

public:
    // Context-menu commands.
    enum Command {
        SortAscending = 3024,
        SortDescending = 3025,
        RemoveRow = 3026,
        // Leave the chosen rows' points out of the fit, or take them back.
        ExcludeRows = 3027,
        IncludeRows = 3028,
        ExcludeFlagged = 3029,
    };

    enum Column {
        ProvisionalX = 0,
        ProvisionalY = 1,
        AdjustedX = 2,
        AdjustedY = 3,
        Residual = 4,
        kColumnCount = 5,
        // Only with the orthogonal method (SetStandardizedResiduals).
        StandardizedResidual = 5,
        // Only with the orthogonal method's reliability figures
        // (SetReliability).
        MinimalDetectableBias = 6,
        BiasToNoise = 7,
    };

    explicit PointsGrid(QWidget* parent = nullptr);

    // Replaces the whole content. `provisional` and `adjusted` hold x and y
    // interleaved; `adjusted` and `residuals` are empty when there is no
    // adjustment, and their columns then stay empty. Numbers show with
    // `decimals` decimals (clamped to 0 ... 17). Any earlier sort is undone.
    void SetData(int decimals, const std::vector<double>& provisional,
                 const std::vector<double>& adjusted, const std::vector<double>& residuals);
    // The same with copies that the grid may share with other views (the
    // plot shows the same points); it reads them until the next SetData.
    // Null stands for an empty sequence.
    void SetSharedData(int decimals, SharedValues provisional, SharedValues adjusted,
                       SharedValues residuals);

    // After SetData or SetSharedData, for the orthogonal method: a sixth
    // column "Std. residual" with each point's standardized residual (empty
    // when `values` is null or empty: a failed adjustment), and the rows of
    // the points the outlier test flags marked in magenta, with a tool tip.
    void SetStandardizedResiduals(int decimals, SharedValues values, const std::vector<std::size_t>& flagged);
    // Greys the rows of the points the robust estimation rejected, with a
    // tool tip that says so; none after the next SetSharedData.
    void SetRejected(const std::vector<std::size_t>& rejected);

    // After SetStandardizedResiduals, when the result has them: columns
    // "MDB" and "Bias/noise" with each point's minimal detectable bias and
    // bias-to-noise ratio, and the standardized residual, MDB and
    // bias-to-noise cells of the weakly controlled points (`weak`, by
    // index; redundancy below 0.1) tinted amber, with a tool tip.
    void SetReliability(int decimals, SharedValues mdb, SharedValues biasToNoise, const std::vector<std::size_t>& weak);

    // The Residual heading's tip: what a residual of this figure and method
    // is, and its unit. The other headings have theirs from the start.
    void SetResidualMeaning(FitShape figure, FitMethod method);
    static QString ResidualMeaning(FitShape figure, FitMethod method);

    // Last, after SetRejected: what the points carry beside x and y. The
    // row headings name each point (its id, else its number), columns
    // "σx", "σy", "σxy" and "Group" follow the others when the points have
    // them, and the rows of the points left out of the fit are greyed. The
    // grid keeps `data` and reads it until the next SetSharedData.
    void SetPointData(int decimals, std::shared_ptr<const PointData> data);
    // The column of a part of the data, -1 when it is not shown.
    int PrecisionColumn() const { return m_precisionColumn; }
    int GroupColumn() const { return m_groupColumn; }

    // The points of the selected rows, by their index in the input, in
    // input order.
    std::vector<std::size_t> SelectedPoints() const;

signals:
    // The selected rows changed (a refill clears them).
    void selectedPointsChanged();
    // "Remove row from adjustment": the row's stored coordinates, at full
    // precision. Emitted synchronously; the receiver may refill this grid
    // before it returns.
    void removeObservationRequested(double x, double y);
    // The same row's point by its index in the input (from 0), which names
    // it even among points at one place; emitted right after the above.
    void removePointRequested(std::size_t index);
    // "Exclude from the fit" (used false) or "Include in the fit" for the
    // points of the chosen rows, by their index in the input.
    void pointsUseRequested(const std::vector<std::size_t>& points, bool used);
    // "Exclude flagged points and fit again".
    void excludeFlaggedRequested();

protected:
    void OnSetup() override;
    bool OnMenuStart(int column, int row, int section) override;
    void OnMenuCommand(int column, int row, int section, int command) override;
    QColor OnDefaultBackground(int section) override;

private:
    // Sorts by `column` and shows it in the heading's sort indicator.
    void Sort(int column, Qt::SortOrder order);
    void ShowEmpty();
    // The points a row's context menu acts on: the selected rows when the
    // row is one of them, else the row alone.
    std::vector<std::size_t> ChosenPoints(int row) const;
    void AddUseItems(int row);
    // Binds `column` to count values of `values` from first on, every
    // stride-th, or to empty cells when there are none, and widens it where
    // a finite one of them would not fit.
    void SetValueColumn(int column, const SharedValues& values, std::size_t first, std::size_t stride,
                        std::size_t count, int places);

    std::shared_ptr<const PointData> m_data;
    bool m_flagged = false;
    int m_precisionColumn = -1;
    int m_groupColumn = -1;
};
