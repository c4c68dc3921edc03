#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "engine/AngleUnit.h"

class QSettings;

// The program's per-user settings: the look, the recent-file list and the
// workspace (window geometry, bars and pane, toolbar layouts). They live
// under the organisation "Local AppWizard-Generated Applications" and the
// application "Halvemorrin"; tests hand in a settings file of their own.
class AppSettings {
public:
    static constexpr const char* kOrganisation = "Local AppWizard-Generated Applications";
    static constexpr const char* kApplication = "Halvemorrin";
    static constexpr int kDefaultLook = 214;

    // The user's settings.
    AppSettings();
    // The settings in an INI file at `path` (tests).
    explicit AppSettings(const QString& path);
    ~AppSettings();

    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    QSettings& Store() { return *m_settings; }

    // "ApplicationLook": the look's command id; kDefaultLook when absent
    // or not an integer.
    int ApplicationLook() const;
    void SetApplicationLook(int look);

    QStringList RecentFiles(int maxCount) const;
    void SetRecentFiles(const QStringList& files, int maxCount);

    // The folder of the file last chosen in a file dialog; empty if none.
    QString LastFolder() const;
    void SetLastFolder(const QString& folder);

    // "Output/KeepOlderFits": whether the report pane keeps the older
    // fits' reports below the current one; true when absent.
    bool KeepOlderFits() const;
    void SetKeepOlderFits(bool keep);

    QByteArray WindowGeometry() const;
    QByteArray WindowState() const;
    std::optional<bool> StatusBarVisible() const;
    void SetWorkspace(const QByteArray& geometry, const QByteArray& state, bool statusBarVisible);

    // "View/ConfidenceRegions": whether the plot draws the fit's confidence
    // region; off when absent.
    bool ConfidenceRegionsShown() const;
    void SetConfidenceRegionsShown(bool shown);
    // "View/ResidualScale": how many times longer the plot draws the
    // residual vectors; -1 (the default) chosen to fit the view, 0 none.
    double ResidualScale() const;
    void SetResidualScale(double factor);

    // "View/AngleUnit": the unit of the window's angles, "rad", "deg" or
    // "gon"; radians when absent or another text.
    AngleUnit AngleUnitShown() const;
    void SetAngleUnitShown(AngleUnit unit);

    // Writes everything to disk now.
    void Sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
