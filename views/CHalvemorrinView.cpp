#include "views/CHalvemorrinView.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStyle>

#include <algorithm>

#include "document/CHalvemorrinDoc.h"
#include "engine/FigureTable.h"
#include "views/ConfirmationMessageBox.h"
#include "views/PlotWnd.h"
#include "views/PointsGrid.h"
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

// The points grid keeps its width and gives up height to the text rows
// when the font is larger than the form was drawn for, down to its
// headings and three rows.
void SizeLikePointsGrid(QWidget* widget)
{
    widget->setFixedWidth(Across(kLabelLeft, kPointsGridRight));
    widget->setMinimumHeight(4 * GridCtrl::kDefaultRowHeight + 4);
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void SizeLikeSolutionGrid(QWidget* widget)
{
    // Its height holds the headings and the ellipse's five rows.
    widget->setFixedSize(Across(kLabelLeft, kSolutionGridRight),
                         Down(kSolutionGridTop, kSolutionGridBottom));
}

QFrame* MakePlaceholder(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return frame;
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

    auto* algorithmLabel = new QLabel(tr("Use best-fitting algorithm for"), m_form);
    m_shapeCombo = new QComboBox(m_form);
    m_shapeCombo->setObjectName(QStringLiteral("shapeCombo"));
    // Never narrower than "Ellipse" needs: the items arrive after the form
    // is shown, and the font may be larger than the form was drawn for.
    m_shapeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_shapeCombo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    algorithmLabel->setBuddy(m_shapeCombo);

    auto* pointsLabel = new QLabel(tr("Points:"), m_form);
    m_pointsPlaceholder = MakePlaceholder(m_form, QStringLiteral("pointsGrid"));
    SizeLikePointsGrid(m_pointsPlaceholder);
    auto* solutionLabel = new QLabel(tr("Solution:"), m_form);
    m_solutionPlaceholder = MakePlaceholder(m_form, QStringLiteral("solutionGrid"));
    SizeLikeSolutionGrid(m_solutionPlaceholder);

    m_plot = new PlotWnd(m_form);
    m_plot->setObjectName(QStringLiteral("plot"));
    m_plot->setMinimumSize(Across(kPlotLeft, kPlotRight), Down(kPlotTop, kPlotBottom));
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The grids wait, hidden, for the first initial update to put them in
    // their placeholders' places.
    m_pointsGrid = new PointsGrid(m_form);
    m_pointsGrid->hide();
    SizeLikePointsGrid(m_pointsGrid);
    m_solutionGrid = new SolutionGrid(m_form);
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

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addLayout(comboRow);
    left->addSpacing(Down(kComboBottom, kPointsLabelTop));
    left->addWidget(pointsLabel);
    left->addSpacing(Down(kPointsLabelBottom, kPointsGridTop));
    left->addWidget(m_pointsPlaceholder, 1);
    left->addSpacing(Down(kPointsGridBottom, kSolutionLabelTop));
    left->addWidget(solutionLabel);
    left->addSpacing(Down(kSolutionLabelBottom, kSolutionGridTop));
    left->addWidget(m_solutionPlaceholder, 0, Qt::AlignLeft);

    // The plot takes all the width and height beyond the default size; the
    // points grid beside it the height.
    auto* root = new QHBoxLayout(m_form);
    root->setContentsMargins(UnitsAcross(kMargin), UnitsDown(kMargin),
                             Across(kPlotRight, kFormWidth), Down(kPlotBottom, kFormHeight));
    root->setSpacing(Across(kPointsGridRight, kPlotLeft));
    root->addLayout(left);
    root->addWidget(m_plot, 1);

    setWidget(m_form);

    connect(m_document, &CHalvemorrinDoc::updateAllViews, this, &CHalvemorrinView::OnUpdate);
    connect(m_shapeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { OnShapeChange(); });
    connect(m_plot, &PlotWnd::addObservationRequested, this,
            &CHalvemorrinView::OnAddObservation);
    connect(m_plot, &PlotWnd::removeObservationRequested, this,
            &CHalvemorrinView::OnRemoveObservation);
    connect(m_pointsGrid, &PointsGrid::removeObservationRequested, this,
            &CHalvemorrinView::OnRemoveObservation);
    // The rows chosen in the grid are ringed in the plot.
    connect(m_pointsGrid, &PointsGrid::selectedPointsChanged, this,
            [this] { m_plot->SetHighlighted(m_pointsGrid->SelectedPoints()); });
    connect(m_document, &CHalvemorrinDoc::pointsReplaced, m_plot, &PlotWnd::ZoomToFit);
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
        for (const FigureInfo& figure : kFigures)
            m_shapeCombo->addItem(tr(figure.name));
        m_shapeCombo->setCurrentIndex(Line);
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
        m_solutionGrid->SetData(figure, doc.m_decimals, solution, shown.StdDevs());
    } else {
        m_solutionGrid->SetData(figure, doc.m_decimals, solution);
    }
    m_plot->SetSharedData(figure, points, adjusted, solution);
    if (method == FitMethod::Orthogonal)
        m_plot->SetFlagged(flagged);
}

void CHalvemorrinView::OnShapeChange()
{
    const int index = m_shapeCombo->currentIndex();
    // No selection (an emptied combo box) is no figure.
    if (index < Line || index > Ellipse)
        return;
    m_document->m_shape = FitShape(index);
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
