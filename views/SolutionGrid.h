#pragma once

#include <vector>

#include "engine/AngleUnit.h"
#include "engine/FitShape.h"
#include "views/GridCtrl.h"

// The table of the solved parameters of the latest adjustment, one row per
// parameter, labelled with its name for the figure. Display only: no
// context menu, no sorting.
class SolutionGrid : public GridCtrl {
    Q_OBJECT

public:
    // The width of the label column, unless the labels need more.
    static constexpr int kLabelWidth = 160;

    explicit SolutionGrid(QWidget* parent = nullptr);

    // Replaces the whole content: one row per parameter of `figure`, the
    // i-th showing solution[i] with `decimals` decimals (clamped to
    // 0 ... 17). An empty solution (no points, or a failed adjustment)
    // shows the single row "1" with no value.
    void SetData(FitShape figure, int decimals, const std::vector<double>& solution);
    // The same with a second column "Std. dev." holding each unknown's
    // standard deviation, for the orthogonal method; it stays empty when
    // `stdDevs` is (a failed adjustment).
    void SetData(FitShape figure, int decimals, const std::vector<double>& solution,
                 const std::vector<double>& stdDevs);

    // The row labels of a figure, top to bottom; none for an unknown one.
    static QStringList Labels(FitShape figure);

    // The unit of the rotation's row and its standard deviation, from the
    // next SetData on: the rotation reduced to [0, half turn) in that unit,
    // named in its label (AngleDisplay.h). Radians until set.
    void SetAngleUnit(AngleUnit unit);
    AngleUnit AngleUnitShown() const { return m_angleUnit; }

protected:
    void OnSetup() override;
    QColor OnDefaultBackground(int section) override;
    void changeEvent(QEvent* event) override;

private:
    void Fill(FitShape figure, int decimals, const std::vector<double>& solution,
              const std::vector<double>* stdDevs);
    void FitLabelWidth();
    void ShowEmpty();
    // Fills `column` of the first `rows` rows from values (empty where it
    // is too short) and widens it where a value would be cut off.
    void FillValueColumn(int column, const std::vector<double>& values, int rows, int places);
    void ShowHeadingTips();

    AngleUnit m_angleUnit = AngleUnit::Radians;
};
