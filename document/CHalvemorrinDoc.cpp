#include "document/CHalvemorrinDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "document/Adjustment.h"
#include "document/PointsFile.h"
#include "document/ReportSink.h"
#include "document/TestPoints.h"

namespace {

const QString kFormatMessage = QStringLiteral(
    "File is not in the expected format:\n\nFirst line: <Number of points to follow>\n"
    "Remaining lines: <x>,<y>\n\nAn initial # will ignore the line.");

// A rejected line as the message box shows it: at most 80 characters, with
// control characters (a file can hold NUL bytes) made visible.
QString ShownLine(const std::string& line)
{
    constexpr int kShown = 80;
    QString text = QString::fromUtf8(line.data(), qsizetype(std::min<std::size_t>(line.size(), 4 * kShown)));
    const bool cut = text.size() > kShown || line.size() > 4 * kShown;
    text.truncate(kShown);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar(0xfffd);
    return cut ? text + QStringLiteral("...") : text;
}

std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Shows the wait cursor for as long as it lives, also when an exception
// leaves the adjustment.
class WaitCursor {
public:
    explicit WaitCursor(const std::function<void(bool)>& hook)
        : m_hook(hook)
    {
        if (m_hook)
            m_hook(true);
    }
    ~WaitCursor()
    {
        if (m_hook)
            m_hook(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    const std::function<void(bool)>& m_hook;
};

// Replacing commands keep whole point sets; past this many steps the
// oldest fall off the stack.
constexpr int kUndoLimit = 200;

} // namespace

// The base of the document's undo commands: the one way into the parts of
// the document that commands change besides its public members.
class DocumentCommand : public QUndoCommand {
public:
    DocumentCommand(CHalvemorrinDoc& doc, const QString& text) : QUndoCommand(text), m_doc(doc) {}

protected:
    CHalvemorrinDoc& Doc() { return m_doc; }
    const QString& PathName() const { return m_doc.m_pathName; }
    void SetPathName(const QString& path) { m_doc.SetPathName(path); }

private:
    CHalvemorrinDoc& m_doc;
};

namespace {

// Points appended at the end: a click in the plot, or pasted points.
class AddPointsCommand : public DocumentCommand {
public:
    AddPointsCommand(CHalvemorrinDoc& doc, std::vector<double> points, const QString& text)
        : DocumentCommand(doc, text), m_points(std::move(points))
    {
    }

    void redo() override
    {
        std::vector<double>& points = Doc().m_points;
        points.insert(points.end(), m_points.begin(), m_points.end());
        Doc().RunAdjustment();
    }

    void undo() override
    {
        // Every later change has been undone first, so the end of the
        // points is what this command appended.
        std::vector<double>& points = Doc().m_points;
        points.resize(points.size() - std::min(points.size(), m_points.size()));
        Doc().RunAdjustment();
    }

private:
    std::vector<double> m_points;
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
        const auto first = points.begin() + std::ptrdiff_t(2 * m_index);
        points.erase(first, first + 2);
        Doc().RunAdjustment();
    }

    void undo() override
    {
        std::vector<double>& points = Doc().m_points;
        const double point[2] = {m_x, m_y};
        points.insert(points.begin() + std::ptrdiff_t(2 * m_index), point, point + 2);
        Doc().RunAdjustment();
    }

private:
    std::size_t m_index;
    double m_x;
    double m_y;
};

// Another document's points and figure in place of these: generated or
// imported points. The command holds whichever set is not in the document
// and swaps, so a million points are held twice at most, not once per
// step. The document becomes untitled; undoing gives it back its file name
// unless it has been saved under another one meanwhile.
class ReplacePointsCommand : public DocumentCommand {
public:
    ReplacePointsCommand(CHalvemorrinDoc& doc, std::vector<double> points, FitShape shape,
                         const QString& text)
        : DocumentCommand(doc, text)
        , m_points(std::move(points))
        , m_shape(shape)
        , m_pathBefore(doc.GetPathName())
    {
    }

    void redo() override
    {
        Swap();
        if (PathName() == m_pathBefore)
            SetPathName(QString());
        emit Doc().pointsReplaced();
        Doc().RunAdjustment();
    }

    void undo() override
    {
        Swap();
        if (PathName().isEmpty())
            SetPathName(m_pathBefore);
        emit Doc().pointsReplaced();
        Doc().RunAdjustment();
    }

private:
    void Swap()
    {
        std::swap(Doc().m_points, m_points);
        std::swap(Doc().m_shape, m_shape);
    }

    std::vector<double> m_points;
    FitShape m_shape;
    QString m_pathBefore;
};

} // namespace

CHalvemorrinDoc::CHalvemorrinDoc(QObject* parent)
    : QObject(parent)
    , m_undoStack(new QUndoStack(this))
{
    m_undoStack->setUndoLimit(kUndoLimit);
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) { SetModified(!clean); });
}

CHalvemorrinDoc::~CHalvemorrinDoc() = default;

const std::string& CHalvemorrinDoc::ReportSeparator()
{
    static const std::string separator(80, '-');
    return separator;
}

QString CHalvemorrinDoc::GetTitle() const
{
    if (m_pathName.isEmpty())
        return tr("Untitled");
    return QFileInfo(m_pathName).fileName();
}

void CHalvemorrinDoc::SetModifiedFlag(bool modified)
{
    if (modified)
        m_undoStack->resetClean();
    else
        m_undoStack->setClean();
    SetModified(modified);
}

void CHalvemorrinDoc::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void CHalvemorrinDoc::SetPathName(const QString& path)
{
    if (m_pathName == path)
        return;
    m_pathName = path;
    emit pathNameChanged(path);
}

void CHalvemorrinDoc::ShowError(const QString& text) const
{
    if (m_showError)
        m_showError(text);
}

bool CHalvemorrinDoc::OnNewDocument()
{
    SetPathName(QString());
    m_undoStack->clear();
    SetModified(false);
    m_points.clear();
    m_adjustedPoints.clear();
    m_solution.clear();
    m_residuals.clear();
    if (m_reportSink != nullptr)
        m_reportSink->ClearReport();
    emit pointsReplaced();
    emit updateAllViews();
    return true;
}

bool CHalvemorrinDoc::OnOpenDocument(const QString& path)
{
    // The check opens the file itself and says why when it cannot.
    PointsFileError error;
    if (!CheckPointsFile(NativePath(path), &error)) {
        if (error.lineNumber == 0) {
            ShowError(tr("Cannot open the file \"%1\":\n%2")
                          .arg(path, QString::fromStdString(error.reason)));
        } else {
            ShowError(kFormatMessage + tr("\n\nLine %1: %2")
                                           .arg(error.lineNumber)
                                           .arg(ShownLine(error.lineText)));
        }
        return false;
    }

    std::ifstream stream(NativePath(path), std::ios::binary);
    if (!stream) {
        ShowError(tr("Cannot open the file \"%1\".").arg(path));
        return false;
    }
    m_points.clear();
    ReadPoints(stream, m_points);

    SetPathName(path);
    m_undoStack->clear();
    SetModified(false);
    emit pointsReplaced();
    RunAdjustment();
    return true;
}

bool CHalvemorrinDoc::OnSaveDocument(const QString& path)
{
    if (m_points.empty()) {
        ShowError(tr("Nothing was saved to \"%1\": the document holds no points.").arg(path));
        return false;
    }
    std::string reason;
    if (!WritePoints(NativePath(path), m_points, &reason)) {
        ShowError(tr("Cannot save the file \"%1\":\n%2\n\nThe file on disk is unchanged.")
                      .arg(path, QString::fromStdString(reason)));
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

void CHalvemorrinDoc::RunAdjustment()
{
    const WaitCursor wait(m_waitCursor);

    m_adjustedPoints.clear();
    m_solution.clear();
    m_residuals.clear();

    const std::size_t n = m_points.size() / 2;
    if (n == 0) {
        emit updateAllViews();
        return;
    }

    FitOutcome outcome = FitPoints(m_shape, m_verbosity, m_points);
    if (outcome.solved) {
        m_adjustedPoints = std::move(outcome.adjusted);
        m_solution = std::move(outcome.solution);
        m_residuals = std::move(outcome.residuals);
    }

    ShowReport(outcome.report);
    emit updateAllViews();
}

void CHalvemorrinDoc::ShowReport(const std::string& text)
{
    if (m_reportSink == nullptr)
        return;
    std::vector<std::string> lines = ReportLines(text);
    if (lines.empty())
        return;
    lines.insert(lines.begin(), ReportSeparator());
    m_reportSink->AppendReportLines(lines);
}

void CHalvemorrinDoc::AddObservation(double x, double y)
{
    m_undoStack->push(new AddPointsCommand(*this, {x, y}, tr("Add Point")));
}

void CHalvemorrinDoc::RemoveObservation(double x, double y)
{
    const auto nearest = FindNearestObservation(x, y);
    if (!nearest)
        return;
    m_undoStack->push(new RemovePointCommand(*this, *nearest, tr("Remove Point")));
}

void CHalvemorrinDoc::AddPoints(std::vector<double> points, const QString& name)
{
    points.resize(points.size() / 2 * 2);
    if (points.empty())
        return;
    m_undoStack->push(new AddPointsCommand(*this, std::move(points), name));
}

void CHalvemorrinDoc::ReplacePoints(std::vector<double> points, FitShape shape, const QString& name)
{
    points.resize(points.size() / 2 * 2);
    m_undoStack->push(new ReplacePointsCommand(*this, std::move(points), shape, name));
}

std::optional<std::size_t> CHalvemorrinDoc::FindNearestObservation(double x, double y) const
{
    if (m_points.empty() || m_points.size() % 2 != 0)
        return std::nullopt;
    double best = std::numeric_limits<double>::max();
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < m_points.size() / 2; ++i) {
        const double d = std::hypot(m_points[2 * i] - x, m_points[2 * i + 1] - y);
        // A later point wins only when nearer beyond the tolerance, so the
        // first of equally near points is found; a NaN distance never wins.
        if (best - (std::fabs(best) * 1e-9 + 1e-9) > d) {
            best = d;
            found = i;
        }
    }
    return found;
}

void CHalvemorrinDoc::GenerateTestPoints(FitShape figure)
{
    TestPointsSettings settings = TestPointsSettings::Defaults(figure);
    if (!m_runTestPointsDialog || !m_runTestPointsDialog(settings))
        return;

    const std::unique_ptr<TestPoints> generator =
        CreateTestPoints(FitShape(settings.figure), settings.parameters);
    if (generator == nullptr)
        return;
    generator->randomError = double(settings.errorLevel);
    if (m_generatorSeed)
        generator->SetSeed(*m_generatorSeed);

    std::stringstream text;
    std::string problem;
    if (!generator->Generate(settings.count, text, &problem)) {
        // Before anything changed: the document stays as it was.
        ShowError(tr("No test points were generated: %1.\n\nChoose smaller figure parameters.")
                      .arg(QString::fromStdString(problem)));
        return;
    }
    text.seekg(0);
    std::vector<double> points;
    ReadPoints(text, points);

    const auto shape = FitShape(settings.figure);
    if (points.empty()) {
        // Nothing generated is a new, empty document.
        OnNewDocument();
        m_shape = shape;
        RunAdjustment();
        return;
    }
    // The generated points are a new document's: its report starts afresh,
    // but Undo brings the old points back.
    if (m_reportSink != nullptr)
        m_reportSink->ClearReport();
    static const char* const names[] = {
        QT_TR_NOOP("Generate Test Line"),
        QT_TR_NOOP("Generate Test Circle"),
        QT_TR_NOOP("Generate Test Ellipse"),
    };
    ReplacePoints(std::move(points), shape, tr(names[int(shape)]));
}

void CHalvemorrinDoc::OnOptions()
{
    if (!m_runOptionsDialog || !m_runOptionsDialog(m_verbosity, m_decimals))
        return;
    RunAdjustment();
}
