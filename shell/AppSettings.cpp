/*
 * Reads and writes the stored preferences straight through one QSettings object, with no cached
 * copies, so a getter sees what a setter stored a moment before. Setters store what they are
 * given; making sense of absent or unusable values is left to the getters, which fall back to a
 * default. QSettings writes to disk in its own time, and Sync forces that.
 */
#include "shell/AppSettings.h"

#include <cmath>

#include <QSettings>

namespace {

// These strings are the storage format: change one and the value a user has already stored under
// it is no longer found. A slash puts the key in a group.
const QString kLookKey = QStringLiteral("ApplicationLook");
const QString kRecentGroup = QStringLiteral("Recent File List");
const QString kGeometryKey = QStringLiteral("Workspace/Geometry");
const QString kStateKey = QStringLiteral("Workspace/State");
const QString kStatusBarKey = QStringLiteral("Workspace/StatusBar");
const QString kConfidenceKey = QStringLiteral("View/ConfidenceRegions");
const QString kResidualScaleKey = QStringLiteral("View/ResidualScale");
const QString kLastFolderKey = QStringLiteral("LastFolder");
const QString kKeepOlderFitsKey = QStringLiteral("Output/KeepOlderFits");
const QString kAngleUnitKey = QStringLiteral("View/AngleUnit");

} // namespace

AppSettings::AppSettings()
    : m_settings(std::make_unique<QSettings>(QString::fromLatin1(kOrganisation),
                                             QString::fromLatin1(kApplication)))
{
}

AppSettings::AppSettings(const QString& path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

// Defined here because the header only forward-declares QSettings, and the unique_ptr needs the
// complete type to delete it.
AppSettings::~AppSettings() = default;

int AppSettings::ApplicationLook() const
{
    bool ok = false;
    // An absent key also leaves `ok` false. The range is not checked: a stored 999 is returned as
    // 999, and AppLook::Resolved deals with such ids.
    const int look = m_settings->value(kLookKey).toInt(&ok);
    return ok ? look : kDefaultLook;
}

void AppSettings::SetApplicationLook(int look)
{
    m_settings->setValue(kLookKey, look);
}

QStringList AppSettings::RecentFiles(int maxCount) const
{
    QStringList files;
    // Slots count from 1, and empty ones are skipped: with File1 and File3 stored, the result has
    // two entries.
    for (int i = 1; i <= maxCount; ++i) {
        const QString file = m_settings->value(kRecentGroup + QStringLiteral("/File%1").arg(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void AppSettings::SetRecentFiles(const QStringList& files, int maxCount)
{
    // Slots past the end of the list are removed, or a shorter list would leave old files behind:
    // two files with a maxCount of 4 write File1 and File2 and remove File3 and File4. Files
    // beyond maxCount are not stored.
    for (int i = 1; i <= maxCount; ++i) {
        const QString key = kRecentGroup + QStringLiteral("/File%1").arg(i);
        if (i <= files.size())
            m_settings->setValue(key, files.at(i - 1));
        else
            m_settings->remove(key);
    }
}

QString AppSettings::LastFolder() const
{
    return m_settings->value(kLastFolderKey).toString();
}

void AppSettings::SetLastFolder(const QString& folder)
{
    m_settings->setValue(kLastFolderKey, folder);
}

bool AppSettings::KeepOlderFits() const
{
    return m_settings->value(kKeepOlderFitsKey, true).toBool();
}

void AppSettings::SetKeepOlderFits(bool keep)
{
    m_settings->setValue(kKeepOlderFitsKey, keep);
}

QByteArray AppSettings::WindowGeometry() const
{
    return m_settings->value(kGeometryKey).toByteArray();
}

QByteArray AppSettings::WindowState() const
{
    return m_settings->value(kStateKey).toByteArray();
}

std::optional<bool> AppSettings::StatusBarVisible() const
{
    // Keeps "never stored" apart from "stored as hidden", which a plain default of false would
    // merge.
    if (!m_settings->contains(kStatusBarKey))
        return std::nullopt;
    return m_settings->value(kStatusBarKey).toBool();
}

void AppSettings::SetWorkspace(const QByteArray& geometry, const QByteArray& state, bool statusBarVisible)
{
    m_settings->setValue(kGeometryKey, geometry);
    m_settings->setValue(kStateKey, state);
    m_settings->setValue(kStatusBarKey, statusBarVisible);
}

bool AppSettings::ConfidenceRegionsShown() const
{
    return m_settings->value(kConfidenceKey, false).toBool();
}

void AppSettings::SetConfidenceRegionsShown(bool shown)
{
    m_settings->setValue(kConfidenceKey, shown);
}

AngleUnit AppSettings::AngleUnitShown() const
{
    const QByteArray key = m_settings->value(kAngleUnitKey).toString().toLatin1();
    // The view points into `key`, which therefore has to be a named variable that outlives the
    // call.
    return AngleUnitFromKey(std::string_view(key.constData(), std::size_t(key.size()))).value_or(AngleUnit::Radians);
}

void AppSettings::SetAngleUnitShown(AngleUnit unit)
{
    m_settings->setValue(kAngleUnitKey, QString::fromLatin1(AngleUnitKey(unit)));
}

void AppSettings::Sync()
{
    m_settings->sync();
}

double AppSettings::ResidualScale() const
{
    bool ok = false;
    // -1 is the one negative value let through: 0 and 2.5 come back as stored, while -0.5, an
    // infinity, NaN or text that is no number gives -1.
    const double factor = m_settings->value(kResidualScaleKey, -1.0).toDouble(&ok);
    // Anything stored that is no such factor is the default again.
    return ok && std::isfinite(factor) && (factor >= 0 || factor == -1.0) ? factor : -1.0;
}

void AppSettings::SetResidualScale(double factor)
{
    m_settings->setValue(kResidualScaleKey, factor);
}
