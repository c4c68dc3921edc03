#include "views/CHalvemorrinView.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QComboBox>
#include <QFrame>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>
#include <iterator>

#include "document/CHalvemorrinDoc.h"
#include "engine/ConfidenceRegion.h"
#include "engine/FigureTable.h"
#include "engine/solver/Reliability.h"
#include "views/ConfirmationMessageBox.h"
#include "views/PlotWnd.h"
#include "views/PointsGrid.h"
#include "views/ResidualWnd.h"
#include "views/ResultsPanel.h"
#include "views/SolutionGrid.h"

namespace {

// The form was drawn in dialog units of the 8-point dialog font: a quarter
// of its average character width across and an eighth of its height down,
// 1.5 and 1.625 pixels at 96 dpi (Qt scales logical pixels for denser
// screens). Edges are converted rather than sizes, so that rounding never
// adds up along a row.
int UnitsAcross(int units)
{
    return (units * 3 + 1) / 2;
}

int UnitsDown(int units)
{
    return (units * 13 + 4) / 8;
}

int Across(int from, int to)
{
    return UnitsAcross(to) - UnitsAcross(from);
}

int Down(int from, int to)
{
    return UnitsDown(to) - UnitsDown(from);
}

// The form's controls, in dialog units.
constexpr int kFormWidth = 574;
constexpr int kFormHeight = 259;
constexpr int kMargin = 7;
constexpr int kLabelLeft = 7;
constexpr int kComboLeft = 106;
constexpr int kComboRight = 168;
constexpr int kComboBottom = 19;  // a drop-down list is 12 units high
constexpr int kPointsLabelTop = 21;
constexpr int kPointsLabelBottom = 29;
constexpr int kPointsGridTop = 32;
constexpr int kPointsGridRight = 301;
constexpr int kPointsGridBottom = 162;
constexpr int kSolutionLabelTop = 165;
constexpr int kSolutionLabelBottom = 173;
constexpr int kSolutionGridTop = 176;
constexpr int kSolutionGridRight = 300;
constexpr int kSolutionGridBottom = 252;
constexpr int kPlotLeft = 308;
constexpr int kPlotTop = 7;
constexpr int kPlotRight = 567;
constexpr int kPlotBottom = 252;
// Pixels between a label and the control it names.
constexpr int kLabelGap = 4;

// The grids can be made as narrow as the combo box row before they scroll
// sideways.
int NarrowestGrids()
{
    return Across(kLabelLeft, kComboRight);
}

// The points grid takes the width it is given and gives up height to the
// text rows when the font is larger than the form was drawn for, down to
// its headings and three rows.
void SizeLikePointsGrid(QWidget* widget)
{
    widget->setMinimumWidth(NarrowestGrids());
    widget->setMinimumHeight(4 * GridCtrl::kDefaultRowHeight + 4);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SizeLikeSolutionGrid(QWidget* widget)
{
    // Its height holds the headings and the ellipse's five rows; its width
    // is the form's, narrower only when the grids are made narrower.
    widget->setFixedHeight(Down(kSolutionGridTop, kSolutionGridBottom));
    widget->setMinimumWidth(NarrowestGrids());
    widget->setMaximumWidth(Across(kLabelLeft, kSolutionGridRight));
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The width a grid needs to show every column whole: its row headings, its
// columns, its frame and a vertical scroll bar.
int ContentWidth(const GridCtrl* grid)
{
    const QHeaderView* rows = grid->verticalHeader();
    const int headings = rows->isHidden() ? 0 : std::max(rows->minimumWidth(), rows->sizeHint().width());
    return headings + grid->horizontalHeader()->length() + 2 * grid->frameWidth()
           + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
}

// What each figure of the combo box fits, indexed by FitShape.
const char* const kFigureTips[] = {
    QT_TRANSLATE_NOOP("CHalvemorrinView", "Line: fits a straight line y = a·x + b, its gradient a and Y-intercept b"),
    QT_TRANSLATE_NOOP("CHalvemorrinView", "Circle: fits a circle, its centre (xc, yc) and radius r"),
    QT_TRANSLATE_NOOP("CHalvemorrinView",
                      "Ellipse: fits a rotated ellipse, its centre, semi-major and semi-minor axes and rotation"),
};
static_assert(std::size(kFigureTips) == kFigures.size(), "one tip per figure");

QFrame* MakePlaceholder(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return frame;
}

// The points of the adjustment whose redundancy is below the weak-geometry
// warning's limit, by index. A point the fit set aside (left out, or
// rejected by the robust estimation) has redundancy 0 without being weakly
// controlled: it took no part, and its row is greyed instead.
std::vector<std::size_t> WeakPoints(const FitResult& result, const PointData& data)
{
    const std::vector<double>& redundancy = result.Redundancy();
    std::vector<bool> setAside(redundancy.size());
    for (const std::int32_t i : result.Rejected())
        if (i >= 0 && std::size_t(i) < setAside.size())
            setAside[std::size_t(i)] = true;
    std::vector<std::size_t> weak;
    for (std::size_t i = 0; i < redundancy.size(); ++i)
        if (redundancy[i] < kWeakRedundancy && !setAside[i] && (i >= data.used.size() || data.used[i] != 0))
            weak.push_back(i);
    return weak;
}

} // namespace

CHalvemorrinView::CHalvemorrinView(CHalvemorrinDoc* document, QWidget* parent)
    : QScrollArea(parent)
    , m_document(document)
    , m_confirm(&ConfirmationMessageBox::Ask)
{
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window);
    setWidgetResizable(true);

    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("form"));
    // The grids and their labels, on the splitter's left.
    auto* grids = new QWidget(m_form);
    grids->setObjectName(QStringLiteral("grids"));

    auto* algorithmLabel = new QLabel(tr("Use best-fitting algorithm for"), grids);
    m_shapeCombo = new QComboBox(grids);
    m_shapeCombo->setObjectName(QStringLiteral("shapeCombo"));
    // Never narrower than "Ellipse" needs: the items arrive after the form
    // is shown, and the font may be larger than the form was drawn for.
    m_shapeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_shapeCombo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    algorithmLabel->setBuddy(m_shapeCombo);

    auto* pointsLabel = new QLabel(tr("Points:"), grids);
    m_pointsPlaceholder = MakePlaceholder(grids, QStringLiteral("pointsGrid"));
    SizeLikePointsGrid(m_pointsPlaceholder);
    auto* solutionLabel = new QLabel(tr("Solution:"), grids);
    m_solutionPlaceholder = MakePlaceholder(grids, QStringLiteral("solutionGrid"));
    SizeLikeSolutionGrid(m_solutionPlaceholder);

    // The plot and the residual view share the plot's place, a tab each;
    // the tabs take the size the plot alone had.
    m_plotTabs = new QTabWidget(m_form);
    m_plotTabs->setObjectName(QStringLiteral("plotTabs"));
    m_plotTabs->setDocumentMode(true);
    m_plotTabs->setMinimumSize(Across(kPlotLeft, kPlotRight), Down(kPlotTop, kPlotBottom));
    m_plotTabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_plot = new PlotWnd(m_plotTabs);
    m_plot->setObjectName(QStringLiteral("plot"));
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_plotTabs->addTab(m_plot, tr("Plot"));
    m_residualView = new ResidualWnd(m_plotTabs);
    m_residualView->setObjectName(QStringLiteral("residualView"));
    m_residualView->setToolTip(tr("Each point's residual against its angle around the centre (circle, ellipse)\n"
                                  "or its position along the line; dashed: ±3 s0 a posteriori; magenta: flagged points"));
    m_plotTabs->addTab(m_residualView, tr("Residuals"));
    m_resultsPanel = new ResultsPanel(this);
    m_resultsPanel->hide();

    // The grids wait, hidden, for the first initial update to put them in
    // their placeholders' places.
    m_pointsGrid = new PointsGrid(grids);
    m_pointsGrid->hide();
    SizeLikePointsGrid(m_pointsGrid);
    m_solutionGrid = new SolutionGrid(grids);
    m_solutionGrid->hide();
    SizeLikeSolutionGrid(m_solutionGrid);

    // The label's box ends where the combo box starts. Its text used to
    // end short of that; a longer one keeps a gap and pushes the combo box
    // along rather than being cut.
    auto* comboRow = new QGridLayout;
    comboRow->setHorizontalSpacing(kLabelGap);
    comboRow->setColumnMinimumWidth(0, Across(kLabelLeft, kComboLeft) - kLabelGap);
    comboRow->setColumnMinimumWidth(1, Across(kComboLeft, kComboRight));
    comboRow->addWidget(algorithmLabel, 0, 0, Qt::AlignVCenter);
    comboRow->addWidget(m_shapeCombo, 0, 1, Qt::AlignVCenter);
    comboRow->setColumnStretch(2, 1);

    auto* left = new QVBoxLayout(grids);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addLayout(comboRow);
    left->addSpacing(Down(kComboBottom, kPointsLabelTop));
    left->addWidget(pointsLabel);
    left->addSpacing(Down(kPointsLabelBottom, kPointsGridTop));
    left->addWidget(m_pointsPlaceholder, 1);
    left->addSpacing(Down(kPointsGridBottom, kSolutionLabelTop));
    left->addWidget(solutionLabel);
    left->addSpacing(Down(kSolutionLabelBottom, kSolutionGridTop));
    // The solution grid widens up to its default width and then stays at
    // the left; the row's stretch takes what lies beyond.
    auto* solutionRow = new QHBoxLayout;
    solutionRow->setSpacing(0);
    solutionRow->addWidget(m_solutionPlaceholder, 1);
    solutionRow->addStretch(0);
    left->addLayout(solutionRow);

    PlaceGridsAndPlot(grids);
    setWidget(m_form);

    connect(m_document, &CHalvemorrinDoc::updateAllViews, this, &CHalvemorrinView::OnUpdate);
    connect(m_shapeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { OnShapeChange(); });
    connect(m_plot, &PlotWnd::addObservationRequested, this,
            &CHalvemorrinView::OnAddObservation);
    connect(m_plot, &PlotWnd::removeObservationRequested, this,
            &CHalvemorrinView::OnRemoveObservation);
    // By index: the row names its point even among points at one place.
    connect(m_pointsGrid, &PointsGrid::removePointRequested, this, &CHalvemorrinView::OnRemovePoint);
    connect(m_pointsGrid, &PointsGrid::pointsUseRequested, this,
            [this](const std::vector<std::size_t>& points, bool used) { m_document->SetPointsUsed(points, used); });
    connect(m_pointsGrid, &PointsGrid::excludeFlaggedRequested, this,
            [this] { m_document->ExcludeFlaggedPoints(); });
    // The rows chosen in the grid are ringed in the plot.
    connect(m_pointsGrid, &PointsGrid::selectedPointsChanged, this,
            [this] { m_plot->SetHighlighted(m_pointsGrid->SelectedPoints()); });
    connect(m_document, &CHalvemorrinDoc::pointsReplaced, m_plot, &PlotWnd::ZoomToFit);
}

void CHalvemorrinView::PlaceGridsAndPlot(QWidget* grids)
{
    // The handle takes the gap the form always had between the grids and
    // the plot. The grids keep their width when the form is resized (see
    // ShareWidth); the plot takes the rest.
    m_splitter = new QSplitter(Qt::Horizontal, m_form);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(Across(kPointsGridRight, kPlotLeft));
    m_splitter->addWidget(grids);
    m_splitter->addWidget(m_plotTabs);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->installEventFilter(this);
    grids->installEventFilter(this);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_userSplit = true; });

    // The plot takes all the height beyond the default size; the points
    // grid beside it too. The form never gets smaller than its default
    // size, however narrow the grids are made: it scrolls instead.
    auto* root = new QHBoxLayout(m_form);
    root->setContentsMargins(UnitsAcross(kMargin), UnitsDown(kMargin),
                             Across(kPlotRight, kFormWidth), Down(kPlotBottom, kFormHeight));
    root->setSpacing(0);
    root->addWidget(m_splitter);
    m_form->setMinimumSize(UnitsAcross(kFormWidth), UnitsDown(kFormHeight));
    m_form->installEventFilter(this);
}

CHalvemorrinView::~CHalvemorrinView() = default;

void CHalvemorrinView::SetConfirmationBox(ConfirmationBox box)
{
    m_confirm = box ? std::move(box) : ConfirmationBox(&ConfirmationMessageBox::Ask);
}

void CHalvemorrinView::OnInitialUpdate()
{
    // New and Open reuse the form: this refill is all they need of it.
    OnUpdate();
    if (m_initialised)
        return;

    // Only the first time: the form grows with its window, so after that a
    // larger window is the user's choice, not empty space to take back.
    FitWindowToForm();

    const bool otherFigure = m_document->m_shape != Line;
    {
        // Adding the first item selects it; that is no choice of the user.
        const QScopedValueRollback<bool> quiet(m_notifyShapeChange, false);
        for (const FigureInfo& figure : kFigures) {
            m_shapeCombo->addItem(tr(figure.name));
            m_shapeCombo->setItemData(m_shapeCombo->count() - 1, tr(kFigureTips[figure.shape]), Qt::ToolTipRole);
        }
        m_shapeCombo->setCurrentIndex(Line);
        m_shapeCombo->setToolTip(tr(kFigureTips[Line]));
    }
    m_document->m_shape = Line;

    m_pointsGrid->Attach(m_pointsPlaceholder);
    m_pointsPlaceholder = nullptr;
    m_solutionGrid->Attach(m_solutionPlaceholder);
    m_solutionPlaceholder = nullptr;
    m_plot->Reset();
    m_initialised = true;

    // A document read before the form was set up (a file named on the
    // command line) would otherwise stay out of sight until its next
    // change. Results for another figure than the line the combo box now
    // shows are fitted again.
    if (!m_document->m_points.empty()) {
        if (otherFigure)
            m_document->RunAdjustment();
        else
            OnUpdate();
    }
}

void CHalvemorrinView::OnUpdate()
{
    if (!m_initialised)
        return;

    const CHalvemorrinDoc& doc = *m_document;
    {
        // The figure may have changed elsewhere (a generation picks its
        // own); showing it must not fit it a second time.
        const QScopedValueRollback<bool> quiet(m_notifyShapeChange, false);
        m_shapeCombo->setCurrentIndex(int(doc.m_shape));
    }
    // One copy of the points for the two views that show them: the grid and
    // the plot each keep it as their own, and neither can change it. The
    // results are the result's own, shared as they are.
    const SharedValues points = ShareValues(doc.m_points);
    const FitResult* result = doc.Result().get();
    const FitResult none{FitResult::Fields()};
    const FitResult& shown = result != nullptr ? *result : none;
    const SharedValues adjusted = shown.SharedAdjusted();
    m_pointsGrid->SetSharedData(doc.m_decimals, points, adjusted, shown.SharedResiduals());
    // The orthogonal method's precision and tests have columns of their own
    // and mark the flagged points; the condition method's views are as they
    // always were. The columns are those of the result shown; before any,
    // those of the method the next fit will use.
    const FitMethod method = result != nullptr ? result->Method() : doc.m_settings.method;
    const FitShape figure = result != nullptr ? result->Shape() : doc.m_shape;
    const std::vector<double>& solution = shown.Solution();
    const std::vector<std::size_t> flagged(shown.Outliers().begin(), shown.Outliers().end());
    if (method == FitMethod::Orthogonal) {
        m_pointsGrid->SetStandardizedResiduals(doc.m_decimals, shown.SharedStandardizedResiduals(), flagged);
        // Empty after a failed fit, as the standardized residuals are.
        m_pointsGrid->SetReliability(doc.m_decimals, shown.SharedMdb(), shown.SharedBiasToNoise(),
                                     WeakPoints(shown, doc.m_pointData));
        m_solutionGrid->SetData(figure, doc.m_decimals, solution, shown.StdDevs());
    } else {
        m_solutionGrid->SetData(figure, doc.m_decimals, solution);
    }
    m_plot->SetSharedData(figure, points, adjusted, solution);
    m_plot->SetLine(PlotRenderer::LineOf(shown));
    if (method == FitMethod::Orthogonal)
        m_plot->SetFlagged(flagged);
    ShowVerdict(points, flagged);
    // The robust estimation's rejected points, for either method.
    const std::vector<std::size_t> rejected(shown.Rejected().begin(), shown.Rejected().end());
    m_pointsGrid->SetRejected(rejected);
    m_plot->SetRejected(rejected);
    // One copy of what the points carry for the grid and the plot's names.
    const auto data = std::make_shared<const PointData>(doc.m_pointData);
    m_pointsGrid->SetPointData(doc.m_decimals, data);
    std::vector<std::size_t> excluded;
    for (std::size_t i = 0; i < data->used.size(); ++i)
        if (data->used[i] == 0)
            excluded.push_back(i);
    m_plot->SetExcluded(std::move(excluded));
    m_plot->SetPointNames(data->ids.empty() ? nullptr
                                            : std::shared_ptr<const std::vector<std::string>>(data, &data->ids));
    ShowHints(figure, method, shown.SharedResiduals());
}

void CHalvemorrinView::ShowVerdict(const SharedValues& points, const std::vector<std::size_t>& flagged)
{
    const std::shared_ptr<const FitResult> result = m_document->Result();
    ShowConfidence();
    m_resultsPanel->SetResult(result, m_document->m_decimals);
    if (result == nullptr || !result->Solved()) {
        const QString why = result != nullptr && !result->Message().empty()
                                ? QString::fromStdString(result->Message())
                                : tr("No residuals: no fit yet.");
        m_residualView->SetData(m_document->m_shape, m_document->m_settings.method, nullptr, {}, nullptr, 0, {},
                                why);
        return;
    }
    // The a posteriori s0 is in the residuals' own units for either method
    // (the condition method's residuals are not lengths for the circle and
    // the ellipse), so the ±3 s0 lines suit both.
    // A line's bearing and point follow its gradient and intercept: a line
    // running north has no gradient, but its points still lie along it.
    std::vector<double> parameters = result->Solution();
    if (result->Shape() == Line && result->BearingOfLine()) {
        const LineBearing& line = *result->BearingOfLine();
        parameters.insert(parameters.end(), {line.bearing, line.pointX, line.pointY});
    }
    m_residualView->SetData(result->Shape(), result->Method(), points, std::move(parameters),
                            result->SharedResiduals(), result->StdDev(), flagged, QString());
}

void CHalvemorrinView::SetConfidenceShown(bool shown)
{
    if (m_confidenceShown == shown)
        return;
    m_confidenceShown = shown;
    ShowConfidence();
    m_plot->update();
}

void CHalvemorrinView::SetAngleUnit(AngleUnit unit)
{
    if (m_angleUnit == unit)
        return;
    m_angleUnit = unit;
    m_solutionGrid->SetAngleUnit(unit);
    m_resultsPanel->SetAngleUnit(unit);
    OnUpdate();
}

void CHalvemorrinView::SetAskClicks(bool ask)
{
    m_askAdd = ask;
    m_askRemove = ask;
    // Not asking means going ahead, as a ticked "Don't ask me again" after
    // Yes does.
    if (!ask) {
        m_addAnswer = ConfirmationMessageBox::kAnswerYes;
        m_removeAnswer = ConfirmationMessageBox::kAnswerYes;
    }
}

void CHalvemorrinView::ShowConfidence()
{
    const std::shared_ptr<const FitResult> result = m_document->Result();
    ConfidenceEllipse ellipse;
    ConfidenceBand band;
    if (m_confidenceShown && result != nullptr && result->Solved()) {
        if (result->Shape() == Line)
            band = LineConfidenceBand(result->Solution(), result->StdDevs(), result->Correlations(),
                                      result->DegreesOfFreedom());
        else
            ellipse = CentreConfidenceEllipse(result->Solution(), result->StdDevs(), result->Correlations(),
                                              result->DegreesOfFreedom());
    }
    m_plot->SetConfidence(ellipse, band);
}

void CHalvemorrinView::ShowHints(FitShape figure, FitMethod method, const SharedValues& residuals)
{
    m_pointsGrid->SetResidualMeaning(figure, method);
    m_plot->SetPointResiduals(m_document->m_decimals, residuals);
    // New columns (the standardized residuals, wider numbers) may want
    // more room.
    ShareWidth();
}

void CHalvemorrinView::ShareWidth()
{
    if (m_userSplit || m_splitter->count() != 2)
        return;
    const int room = m_splitter->width() - m_splitter->handleWidth();
    const int plotLeast = m_plotTabs->minimumWidth();
    const int least = Across(kLabelLeft, kPointsGridRight);
    int grids = std::min(ContentWidth(m_pointsGrid), room - plotLeast);
    grids = std::max(grids, std::max(least, m_splitter->widget(0)->minimumSizeHint().width()));
    if (room <= 0 || m_splitter->sizes().value(0) == grids)
        return;
    m_splitter->setSizes({grids, std::max(room - grids, 0)});
}

bool CHalvemorrinView::eventFilter(QObject* watched, QEvent* event)
{
    // Before the splitter lays out its new width: the grids' share of it
    // is known then.
    if (watched == m_splitter && event->type() == QEvent::Resize)
        ShareWidth();
    // The splitter takes a new smallest width of the grids (a larger font)
    // only when told.
    if (m_splitter->count() > 0 && watched == m_splitter->widget(0) && event->type() == QEvent::LayoutRequest)
        m_splitter->refresh();
    // However narrow the grids are made, the form keeps its default size
    // (and scrolls in a smaller window); more when its controls need more.
    if (watched == m_form && event->type() == QEvent::LayoutRequest && m_form->layout() != nullptr)
        m_form->setMinimumSize(
            QSize(UnitsAcross(kFormWidth), UnitsDown(kFormHeight)).expandedTo(m_form->layout()->totalMinimumSize()));
    return QScrollArea::eventFilter(watched, event);
}

void CHalvemorrinView::OnShapeChange()
{
    const int index = m_shapeCombo->currentIndex();
    // No selection (an emptied combo box) is no figure.
    if (index < Line || index > Ellipse)
        return;
    m_document->m_shape = FitShape(index);
    m_shapeCombo->setToolTip(m_shapeCombo->itemData(index, Qt::ToolTipRole).toString());
    if (m_notifyShapeChange)
        m_document->RunAdjustment();
}

void CHalvemorrinView::OnAddObservation(double x, double y)
{
    if (Confirm(m_askAdd, m_addAnswer, tr("Add this clicked point to the adjustment?"),
                tr("Add Observation")))
        m_document->AddObservation(x, y);
}

void CHalvemorrinView::OnRemoveObservation(double x, double y)
{
    if (Confirm(m_askRemove, m_removeAnswer, tr("Remove the nearest point from the adjustment?"),
                tr("Remove Observation")))
        m_document->RemoveObservation(x, y);
}

void CHalvemorrinView::OnRemovePoint(std::size_t index)
{
    if (Confirm(m_askRemove, m_removeAnswer, tr("Remove point %1 from the adjustment?").arg(m_document->PointName(index)),
                tr("Remove Observation")))
        m_document->RemovePoint(index);
}

bool CHalvemorrinView::Confirm(bool& ask, std::int32_t& answer, const QString& text,
                               const QString& caption)
{
    if (ask)
        answer = m_confirm(this, text, caption);
    if ((answer & ConfirmationMessageBox::kDontAskAgain) != 0)
        ask = false;
    return (answer & ConfirmationMessageBox::kAnswerMask) == ConfirmationMessageBox::kAnswerYes;
}

QString CHalvemorrinView::CopyText() const
{
    if (m_solutionGrid->hasFocus())
        return m_solutionGrid->CopyText(tr("Unknown"), true);
    return m_pointsGrid->CopyText(tr("Point"), false);
}

QSize CHalvemorrinView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return m_form->minimumSizeHint().expandedTo(m_form->minimumSize()) + QSize(frame, frame);
}

void CHalvemorrinView::FitWindowToForm()
{
    QWidget* frame = window();
    if (frame == this || frame->isMaximized() || frame->isFullScreen())
        return;
    // A window that was never sized takes its natural size when it is
    // shown, and that already fits the form (see sizeHint).
    if (!frame->isVisible() && !frame->testAttribute(Qt::WA_Resized))
        return;
    if (QLayout* layout = frame->layout())
        layout->activate();

    QSize need = sizeHint();
    const QSize have = size();
    // Where the view stays too small, its scroll bar takes room from the
    // other direction.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (have.height() < need.height())
        need.rwidth() += bar;
    if (have.width() < need.width())
        need.rheight() += bar;
    const QSize excess(std::max(have.width() - need.width(), 0),
                       std::max(have.height() - need.height(), 0));
    if (excess.width() > 0 || excess.height() > 0)
        frame->resize(frame->size() - excess);
}
