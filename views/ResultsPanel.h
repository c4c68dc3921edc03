#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "engine/AngleUnit.h"

class FitResult;
class QGridLayout;
class QLabel;

// The verdict of the latest fit at a glance: each unknown with its
// standard deviation, the standard deviation of unit weight a posteriori
// and a priori, the degrees of freedom, the global test (its words in
// green or red, never the colour alone) and the flagged points; after a
// fit without a solution, its reason.
class ResultsPanel : public QWidget {
    Q_OBJECT

public:
    enum class Verdict { None, Passed, Failed };
    struct Row {
        QString name;
        QString value;
        Verdict verdict = Verdict::None;
    };
    struct Summary {
        // One line above the rows: what was fitted and how it ended.
        QString headline;
        Verdict outcome = Verdict::None;
        std::vector<Row> unknowns;
        std::vector<Row> statistics;
    };

    static const QColor kPassed;
    static const QColor kFailed;

    explicit ResultsPanel(QWidget* parent = nullptr);

    // What the panel shows for `result` with `decimals` decimals; null is
    // no fit yet. The rotation of an ellipse and the bearing of a line are
    // in `unit` (the rotation reduced to less than half a turn), which
    // their rows name.
    static Summary Summarize(const FitResult* result, int decimals, AngleUnit unit = AngleUnit::Radians);
    static QColor VerdictColour(Verdict verdict);

    void SetResult(std::shared_ptr<const FitResult> result, int decimals);
    // The unit of the angles from the next SetResult on; radians until set.
    void SetAngleUnit(AngleUnit unit) { m_angleUnit = unit; }
    const Summary& Shown() const { return m_summary; }
    QLabel* Headline() const { return m_headline; }
    // The value label of the row named `name`, or null.
    QLabel* ValueLabel(const QString& name) const;

private:
    void Rebuild();

    Summary m_summary;
    AngleUnit m_angleUnit = AngleUnit::Radians;
    QLabel* m_headline;
    QGridLayout* m_rows;
    std::vector<std::pair<QString, QLabel*>> m_valueLabels;
};
