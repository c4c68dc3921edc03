#include "shell/OutputWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <limits>

int OutputListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant OutputListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_lines[std::size_t(index.row())];
    return {};
}

void OutputListModel::Clear()
{
    if (m_lines.empty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

void OutputListModel::Insert(int row, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const int first = std::clamp(row, 0, int(m_lines.size()));
    beginInsertRows(QModelIndex(), first, first + int(lines.size()) - 1);
    std::vector<QString> converted;
    converted.reserve(lines.size());
    for (const auto& line : lines)
        converted.push_back(QString::fromLatin1(line.data(), qsizetype(line.size())));
    m_lines.insert(m_lines.begin() + first, std::make_move_iterator(converted.begin()),
                   std::make_move_iterator(converted.end()));
    endInsertRows();
}

void OutputListModel::Reset(std::vector<QString> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

namespace {

// Whether every printable ASCII character of the font advances by the same
// amount. Fontconfig describes some monospaced fonts (Noto Sans Mono, the
// "monospace" of many Debian desktops) without their spacing, so Qt's own
// fixed-pitch flag cannot be trusted for them.
bool AdvancesUniformly(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
    for (char c = 0x20; c < 0x7f; ++c)
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(c)) - width) > 1e-3)
            return false;
    return width > 0;
}

// The system's fixed-pitch font, or failing that the first installed font
// whose characters all advance alike.
QFont FixedPitchFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (AdvancesUniformly(system))
        return system;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family))
            continue;
        QFont font(family, system.pointSize());
        if (AdvancesUniformly(font))
            return font;
    }
    return system;
}

bool IsPlainLatin1(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Paints a report line clipped to the viewport: with a fixed-pitch font the
// characters in view follow from the scroll offset, so a line of megabytes
// costs no more to paint than one that fits.
class ReportLineDelegate : public QStyledItemDelegate {
public:
    ReportLineDelegate(COutputList* list, qreal charWidth, const int* extent)
        : QStyledItemDelegate(list)
        , m_list(list)
        , m_charWidth(charWidth)
        , m_extent(extent)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (m_charWidth <= 0 || !IsPlainLatin1(text)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }

        const QRect viewport = m_list->viewport()->rect();
        const QRect row(viewport.left(), option.rect.top(), viewport.width(), option.rect.height());
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (selected)
            painter->fillRect(row, option.palette.brush(group, QPalette::Highlight));

        const int hidden = std::max(0, viewport.left() - option.rect.left());
        const qsizetype first = qsizetype(hidden / m_charWidth);
        const qsizetype count = qsizetype(viewport.width() / m_charWidth) + 2;
        if (first < text.size()) {
            painter->setFont(option.font);
            painter->setPen(option.palette.color(
                group, selected ? QPalette::HighlightedText : QPalette::Text));
            const QRectF textRect(option.rect.left() + qreal(first) * m_charWidth,
                                  option.rect.top(), qreal(count + 1) * m_charWidth,
                                  option.rect.height());
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              text.mid(first, count));
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setPen(QPen(option.palette.color(group, QPalette::Text), 1, Qt::DotLine));
            painter->drawRect(row.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Every row is as wide as the widest line: that is the list's
        // horizontal extent, and rows of one size let the view lay out
        // millions of lines without asking each of them.
        return QSize(*m_extent, option.fontMetrics.height());
    }

private:
    COutputList* m_list;
    qreal m_charWidth;
    const int* m_extent;
};

} // namespace

COutputList::COutputList(QWidget* parent)
    : QListView(parent)
    , m_model(new OutputListModel(this))
{
    setModel(m_model);
    setFont(FixedPitchFont());
    if (AdvancesUniformly(font())) {
        // Advances are fractional: measure many characters for the exact one.
        const QFontMetricsF metrics(font());
        m_charWidth = metrics.horizontalAdvance(QString(100, QLatin1Char('M'))) / 100;
    }
    setItemDelegate(new ReportLineDelegate(this, m_charWidth, &m_extent));

    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);

    execMenu = [](QMenu* menu, const QPoint& pos) { menu->exec(pos); };
}

int COutputList::MeasureLine(const QString& text) const
{
    if (m_charWidth > 0 && IsPlainLatin1(text))
        return int(std::min<qreal>(std::ceil(qreal(text.size()) * m_charWidth - 0.01),
                                   std::numeric_limits<int>::max()));
    return fontMetrics().horizontalAdvance(text);
}

const QString& COutputList::OlderFitsSeparator()
{
    static const QString separator = QString(20, QLatin1Char('=')) + QStringLiteral(" Older fits ") +
                                     QString(20, QLatin1Char('='));
    return separator;
}

void COutputList::ClearReport()
{
    // The extent keeps the previous report's width until the next line
    // arrives, as the scroll range did.
    m_pending.clear();
    m_model->Clear();
    m_currentRows = 0;
    m_extentStale = true;
    emit reportChanged();
}

void COutputList::BeginReport(const std::vector<std::string>& heading)
{
    Flush();
    // Copies of the lines share their text with the model's.
    const std::vector<QString>& old = m_model->All();
    std::vector<QString> lines;
    for (const std::string& line : heading)
        lines.push_back(QString::fromStdString(line));
    if (m_keepOlder) {
        // The report that was current becomes the newest of the older ones.
        const auto currentEnd = old.begin() + std::min<std::ptrdiff_t>(m_currentRows, std::ptrdiff_t(old.size()));
        const auto olderBegin = currentEnd == old.end() ? old.end() : currentEnd + 1;
        if (old.begin() != currentEnd || olderBegin != old.end()) {
            lines.reserve(lines.size() + old.size() + 1);
            lines.push_back(OlderFitsSeparator());
            lines.insert(lines.end(), old.begin(), currentEnd);
            lines.insert(lines.end(), olderBegin, old.end());
        }
    }
    m_currentRows = int(heading.size());
    const bool kept = m_keepOlder && !m_extentStale;
    m_model->Reset(std::move(lines));
    // Kept lines were measured when they came: only the heading is new.
    Remeasure(m_currentRows, kept);
    emit reportChanged();
}

void COutputList::SetKeepOlderFits(bool keep)
{
    if (keep == m_keepOlder)
        return;
    m_keepOlder = keep;
    if (!keep) {
        // Dropping them takes effect at once: only the current report stays.
        Flush();
        const std::vector<QString>& old = m_model->All();
        m_model->Reset(std::vector<QString>(old.begin(), old.begin() + std::min<std::ptrdiff_t>(
                                                                        m_currentRows, std::ptrdiff_t(old.size()))));
        Remeasure(m_currentRows, false);
        emit reportChanged();
    }
    emit keepOlderFitsChanged(keep);
}

void COutputList::Remeasure(int rows, bool keepExtent)
{
    const int before = m_extent;
    if (!keepExtent)
        m_extent = 0;
    m_extentStale = false;
    for (int row = 0; row < rows && row < m_model->rowCount(); ++row)
        m_extent = std::max(m_extent, MeasureLine(m_model->Line(row)));
    if (m_extent != before)
        scheduleDelayedItemsLayout();
}

void COutputList::AppendReportLine(const std::string& line)
{
    AppendReportLines({line});
}

void COutputList::AppendReportLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    // Every insertion into the view's model costs time in proportion to the
    // rows already there, so lines that arrive one by one are gathered and
    // inserted together once control returns to the event loop (or as soon
    // as anyone reads the list).
    m_pending.insert(m_pending.end(), lines.begin(), lines.end());
    if (!m_flushPending) {
        m_flushPending = true;
        QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
    }
}

void COutputList::Flush() const
{
    auto* self = const_cast<COutputList*>(this);
    self->m_flushPending = false;
    if (m_pending.empty())
        return;
    // The new lines belong to the current report, above the older ones.
    const int first = m_currentRows;
    std::vector<std::string> lines;
    lines.swap(self->m_pending);
    self->m_currentRows += int(lines.size());
    m_model->Insert(first, lines);

    const int before = m_extent;
    if (m_extentStale) {
        self->m_extent = 0;
        self->m_extentStale = false;
    }
    for (int row = first; row < m_currentRows; ++row)
        self->m_extent = std::max(m_extent, MeasureLine(m_model->Line(row)));
    if (m_extent != before)
        self->scheduleDelayedItemsLayout();

    // Towards the current report's newest line: nothing moves while all
    // lines fit, then that line is shown at the bottom.
    self->scrollTo(m_model->index(m_currentRows - 1, 0), QAbstractItemView::PositionAtBottom);
    emit self->reportChanged();
}

QStringList COutputList::Lines() const
{
    Flush();
    QStringList lines;
    lines.reserve(m_model->rowCount());
    for (int row = 0; row < m_model->rowCount(); ++row)
        lines << m_model->Line(row);
    return lines;
}

QStringList COutputList::CurrentLines() const
{
    Flush();
    QStringList lines;
    lines.reserve(m_currentRows);
    for (int row = 0; row < m_currentRows; ++row)
        lines << m_model->Line(row);
    return lines;
}

QMenu* COutputList::CreatePopupMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(tr("&Copy"), this, &COutputList::OnCopyOutput);
    menu->addAction(tr("Copy &all fits"), this, &COutputList::OnCopyAllOutput);
    menu->addAction(tr("&Save all fits..."), this, [this] { emit saveAllRequested(); })
        ->setEnabled(Count() > 0);
    menu->addAction(tr("&Clear"), this, &COutputList::OnClearOutput);
    menu->addSeparator();
    QAction* keep = menu->addAction(tr("&Keep older fits"));
    keep->setCheckable(true);
    keep->setChecked(m_keepOlder);
    connect(keep, &QAction::toggled, this, &COutputList::SetKeepOlderFits);
    menu->addSeparator();
    menu->addAction(tr("&Hide"), this, &COutputList::OnHidePane);
    return menu;
}

void COutputList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreatePopupMenu(this);
    execMenu(menu, event->globalPos());
    delete menu;
    setFocus(Qt::PopupFocusReason);
}

void COutputList::OnCopyOutput()
{
    Flush();
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    if (rows.isEmpty())
        lines = CurrentLines();
    for (const auto& index : rows)
        lines << m_model->Line(index.row());
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void COutputList::OnCopyAllOutput()
{
    QApplication::clipboard()->setText(Lines().join(QLatin1Char('\n')));
}

void COutputList::OnClearOutput()
{
    ClearReport();
}

void COutputList::OnHidePane()
{
    emit hideRequested();
}

COutputWnd::COutputWnd(QWidget* parent)
    : QDockWidget(tr("Output"), parent)
    , m_tabs(new QTabWidget(this))
    , m_reportList(new COutputList(m_tabs))
{
    // The name identifies the pane in the saved window state.
    setObjectName(QStringLiteral("OutputPane"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(m_reportList, tr("Best Fit"));
    setWidget(m_tabs);

    connect(m_reportList, &COutputList::hideRequested, this, [this] { hide(); });
}
