#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

#include "shell/CCustomizeDlg.h"
#include "shell/CommandIds.h"

class AppSettings;
class CHalvemorrinView;
class COutputWnd;
class LockIndicators;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class RecentFileList;
class ShellActions;
class ToolBarSet;
struct ShellPrompts;

// The main window: the form view in the middle, the menu bar, the
// "Standard" and "Generate" toolbars and the user's own, the status bar and
// the "Output" pane docked at the bottom. It owns the window's own commands
// (the looks, customising, the bars, pane switching); the application
// connects the document commands to its actions.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame(CHalvemorrinView* view, AppSettings* settings, const ShellPrompts* prompts,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    QAction* Action(CommandId id) const;
    ShellActions* Actions() const { return m_actions; }
    ToolBarSet* ToolBars() const { return m_toolBars; }
    COutputWnd* OutputPane() const { return m_outputPane; }
    CHalvemorrinView* View() const { return m_view; }
    LockIndicators* Indicators() const { return m_indicators; }
    QLabel* MessageArea() const { return m_messageArea; }
    // The dock that holds the form's results panel, beside the output pane.
    QDockWidget* ResultsDock() const { return m_resultsDock; }
    // View > Confidence Regions, stored in the settings.
    QAction* ConfidenceAction() const { return m_confidenceAction; }
    // View > Residual Vectors: one checkable action a factor (data: the
    // factor, -1 automatic, 0 none), stored in the settings.
    QActionGroup* ResidualScaleGroup() const { return m_residualScales; }
    // The plot's pointer position in the status bar; empty while the
    // pointer is elsewhere.
    QLabel* PointerPosition() const { return m_pointerPosition; }
    static QString PointerPositionText(double x, double y, double pixelSize);
    QAction* RecentFilePlaceholder() const { return m_recentPlaceholder; }
    // The open customise dialog, if any.
    CCustomizeDlg* CustomizeDialog() const { return m_customizeDialog; }

    // The current look's command id; may be outside 210 ... 218 when the
    // settings held such a value.
    int AppLook() const { return m_appLook; }
    // Sets the look, marks its menu item and stores it as "ApplicationLook".
    void OnSelectLook(int look);
    // Opens the customise dialog (modeless), or raises it if open.
    void OnCustomizeToolbars();
    // F6 and Shift+F6: the keyboard focus between the form and the pane.
    void OnNextPane();
    void OnPrevPane();

    // Puts the window back where and as large as it was on the last exit.
    // Called once the form has had its first update, which trims a window
    // to the form, so that the user's own size wins.
    void RestoreWindowGeometry();

    // Shows the recent files in the File menu, "Recent File" grayed when
    // there are none.
    void ShowRecentFiles(const RecentFileList& files);

    // The bars and the pane, each to show or hide, and "Customize...": the
    // context menu of the bars and the View menu's list.
    QMenu* createPopupMenu() override;

    // Saves the window geometry, the bars, the pane and the toolbar layouts.
    void WriteSettings();

    // Asked before the window closes (the save prompt); false keeps it open.
    std::function<bool()> canClose;
    // A points file dropped on the window.
    std::function<void(const QString& path)> fileDropped;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void CreateDockWindows();
    void ReadSettings();

    void FillPaneMenu(QMenu* menu);
    void FocusPane(bool next);

    AppSettings* m_settings;
    const ShellPrompts* m_prompts;
    CHalvemorrinView* m_view;
    ShellActions* m_actions = nullptr;
    ToolBarSet* m_toolBars = nullptr;
    COutputWnd* m_outputPane = nullptr;
    LockIndicators* m_indicators = nullptr;
    QLabel* m_messageArea = nullptr;
    QDockWidget* m_resultsDock = nullptr;
    QAction* m_confidenceAction = nullptr;
    QActionGroup* m_residualScales = nullptr;
    QLabel* m_pointerPosition = nullptr;
    QAction* m_recentPlaceholder = nullptr;
    QMenu* m_paneMenu = nullptr;
    QPointer<CCustomizeDlg> m_customizeDialog;
    int m_appLook = 0;
};
