#pragma once

#include <QScrollArea>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/AngleUnit.h"
#include "engine/FitOptions.h"
#include "engine/FitShape.h"
#include "views/SharedValues.h"

class CHalvemorrinDoc;
class PlotWnd;
class PointsGrid;
class QComboBox;
class QFrame;
class QSplitter;
class QTabWidget;
class ResidualWnd;
class ResultsPanel;
class QString;
class SolutionGrid;

// The main form: the figure combo box, the points grid, the solution grid
// and the plot, refilled from the document on every update. It is the only
// link between these four controls and the document: a new figure in the
// combo box re-runs the adjustment, and a click in the plot or the points
// grid's "Remove row from adjustment" adds or removes a point after the
// user has confirmed it (or has told the view not to ask again).
//
// The form has a default size, 574 x 259 dialog units of the 8-point dialog
// font (1.5 pixels a unit across, 1.625 down); it grows with the window and
// scrolls when its window is smaller. A splitter stands between the grids
// and the plot: until the user drags it, the grids are as wide as the
// points grid's columns need (never narrower than at the default size, and
// leaving the plot its smallest width), the plot takes the rest of the
// width and both the extra height; once dragged, the grids keep the width
// the user gave them and the plot takes what the window adds or removes.
class CHalvemorrinView : public QScrollArea {
    Q_OBJECT

public:
    explicit CHalvemorrinView(CHalvemorrinDoc* document, QWidget* parent = nullptr);
    ~CHalvemorrinView() override;

    // Called by the shell at start-up and after every New and Open; the
    // first call sets the form up. The first call also shrinks the window
    // that holds the view to fit the form (a larger window would only show
    // a larger plot), so restore a saved window geometry after it.
    void OnInitialUpdate();
    // Refills the combo box selection, the grids and the plot from the
    // document, without re-running anything. Does nothing before the first
    // initial update.
    void OnUpdate();

    // The Yes/No question box with a "Don't ask me again" check box:
    // returns 6 (Yes) or 7 (No), plus 0x01000000 when the box was ticked.
    // Tests replace it with canned answers; an empty function puts the
    // real box back.
    using ConfirmationBox =
        std::function<int(QWidget* owner, const QString& text, const QString& caption)>;
    void SetConfirmationBox(ConfirmationBox box);

    // A new selection in the figure combo box: stores the figure in the
    // document and, unless the view is setting the selection itself,
    // re-runs the adjustment.
    void OnShapeChange();
    // A left click in the plot at (x, y), in point coordinates.
    void OnAddObservation(double x, double y);
    // A right click in the plot, or a row the points grid asks to remove:
    // the point nearest to (x, y) goes.
    void OnRemoveObservation(double x, double y);
    // A row the points grid asks to remove: its point, by its index in the
    // input, with what it carries.
    void OnRemovePoint(std::size_t index);

    // What Edit > Copy takes from the form, as tab-separated text with a
    // heading row: the solution grid's names and values (its selected rows,
    // or all) while it has the keyboard focus, else the points grid's
    // selected cells, or the whole points grid when none is selected.
    QString CopyText() const;

    QComboBox* ShapeCombo() const { return m_shapeCombo; }
    PointsGrid* PointsGridCtrl() const { return m_pointsGrid; }
    SolutionGrid* SolutionGridCtrl() const { return m_solutionGrid; }
    PlotWnd* Plot() const { return m_plot; }
    // The plot and the residual view, each on a tab.
    QTabWidget* PlotTabs() const { return m_plotTabs; }
    ResidualWnd* ResidualView() const { return m_residualView; }
    // The verdict of the latest fit, which the shell docks in its window;
    // filled on every update.
    ResultsPanel* Results() const { return m_resultsPanel; }

    // Draws the 95 % confidence region of the result shown in the plot (the
    // centre's ellipse or the line's band), and in its copies for files and
    // paper; off until asked.
    void SetConfidenceShown(bool shown);
    bool ConfidenceShown() const { return m_confidenceShown; }
    // The unit of the angles in the solution grid and the Results panel
    // (the ellipse's rotation, reduced to less than half a turn, and a
    // line's bearing); radians until set. Shows the result again in it.
    void SetAngleUnit(AngleUnit unit);
    AngleUnit AngleUnitShown() const { return m_angleUnit; }

    // Whether a click in the plot (or the points grid's remove) asks before
    // it adds or removes a point: true while both questions are still
    // asked. Setting it true asks both again, after a "Don't ask me again";
    // false stops both, and the click then goes ahead.
    bool AsksClicks() const { return m_askAdd && m_askRemove; }
    void SetAskClicks(bool ask);

    // The widget the view scrolls.
    QWidget* Form() const { return m_form; }
    QSplitter* Splitter() const { return m_splitter; }

    // The form's default and smallest size (more if the font needs it),
    // plus the view's frame: a window shown at its natural size fits it.
    QSize sizeHint() const override;

private:
    // One confirmation state machine: while `ask` is true every request
    // shows the box and its answer is remembered; a ticked "Don't ask me
    // again" ends the asking for the rest of the run, and the remembered
    // answer then decides alone. True when the request goes ahead.
    bool Confirm(bool& ask, std::int32_t& answer, const QString& text, const QString& caption);
    // Shrinks the window holding the view so that the view is no larger
    // than the form; never enlarges it, and leaves maximised and full-screen
    // windows alone.
    void FitWindowToForm();
    // The splitter with the grids on its left and the plot on its right,
    // in the form's margins.
    void PlaceGridsAndPlot(QWidget* grids);
    // The tips that depend on what is shown: the Residual heading's
    // meaning, the plot's residuals, the combo box's figure.
    void ShowHints(FitShape figure, FitMethod method, const SharedValues& residuals);
    // The confidence region, the residual view and the results panel of
    // the result shown.
    void ShowVerdict(const SharedValues& points, const std::vector<std::size_t>& flagged);
    void ShowConfidence();
    // Gives the grids their share of the splitter unless the user has
    // dragged it.
    void ShareWidth();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CHalvemorrinDoc* m_document;
    ConfirmationBox m_confirm;

    bool m_initialised = false;
    bool m_notifyShapeChange = true;
    bool m_askAdd = true;
    bool m_askRemove = true;
    bool m_userSplit = false;
    bool m_confidenceShown = false;
    AngleUnit m_angleUnit = AngleUnit::Radians;
    std::int32_t m_addAnswer = 6;
    std::int32_t m_removeAnswer = 6;
    QComboBox* m_shapeCombo;
    PointsGrid* m_pointsGrid;
    SolutionGrid* m_solutionGrid;
    PlotWnd* m_plot;
    QTabWidget* m_plotTabs;
    ResidualWnd* m_residualView;
    ResultsPanel* m_resultsPanel;

    QWidget* m_form;
    QSplitter* m_splitter;
    // Where the grids go when the first initial update attaches them; they
    // are gone after it.
    QFrame* m_pointsPlaceholder;
    QFrame* m_solutionPlaceholder;
};
