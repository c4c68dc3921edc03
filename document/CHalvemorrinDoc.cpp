#include "document/CHalvemorrinDoc.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <fstream>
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

} // namespace

CHalvemorrinDoc::CHalvemorrinDoc(QObject* parent)
    : QObject(parent)
{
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
    SetModifiedFlag(false);
    m_points.clear();
    m_adjustedPoints.clear();
    m_solution.clear();
    m_residuals.clear();
    if (m_reportSink != nullptr)
        m_reportSink->ClearReport();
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
    SetModifiedFlag(false);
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
    m_points.push_back(x);
    m_points.push_back(y);
    SetModifiedFlag(true);
    RunAdjustment();
}

void CHalvemorrinDoc::RemoveObservation(double x, double y)
{
    const auto nearest = FindNearestObservation(x, y);
    if (!nearest)
        return;
    const auto first = m_points.begin() + std::ptrdiff_t(2 * *nearest);
    m_points.erase(first, first + 2);
    SetModifiedFlag(true);
    RunAdjustment();
}

std::optional<std::size_t> CHalvemorrinDoc::FindNearestObservation(double x, double y) const
{
    if (m_points.empty() || m_points.size() % 2 != 0)
        return std::nullopt;
    double best = 1.7976931348623157e308;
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
    if (!OnNewDocument())
        return;

    std::unique_ptr<TestPoints> generator;
    const double* p = settings.parameters;
    switch (settings.figure) {
    case Line:
        generator = std::make_unique<TestPointsLine>(p[0], p[1]);
        break;
    case Circle:
        generator = std::make_unique<TestPointsCircle>(p[0], p[1], p[2]);
        break;
    case Ellipse:
        generator = std::make_unique<TestPointsEllipse>(p[0], p[1], p[2], p[3], p[4]);
        break;
    default:
        return;
    }
    generator->randomError = double(settings.errorLevel);
    if (m_generatorSeed)
        generator->SetSeed(*m_generatorSeed);

    std::stringstream text;
    generator->Generate(settings.count, text);
    text.seekg(0);
    ReadPoints(text, m_points);

    m_shape = FitShape(settings.figure);
    if (!m_points.empty())
        SetModifiedFlag(true);
    RunAdjustment();
}

void CHalvemorrinDoc::OnOptions()
{
    if (!m_runOptionsDialog || !m_runOptionsDialog(m_verbosity, m_decimals))
        return;
    RunAdjustment();
}
