/*
 * Builds the main window around a form view it is given and ties commands, bars, docks and stored
 * settings together. The constructor makes the parts in a fixed order and loads the settings last,
 * so that restored states find the actions, toolbars and docks they refer to. From then on,
 * choices made in menus go through the connected handlers, which change the view or the look and
 * record the choice in the shared settings object. Closing the window asks a callback first and
 * then saves the layout, while a dropped file is handed to another callback after the drop has
 * finished.
 */
#include "shell/CMainFrame.h"

#include <QAction>
#include <QActionGroup>

#include <utility>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "shell/AppLook.h"
#include "shell/AppSettings.h"
#include "shell/CCustomizeDlg.h"
#include "shell/LockIndicators.h"
#include "shell/OutputWnd.h"
#include "shell/RecentFileList.h"
#include "shell/ShellActions.h"
#include "shell/ShellPrompts.h"
#include "shell/ToolBarSet.h"
#include "views/CHalvemorrinView.h"
#include "views/NumberFormat.h"
#include "views/PlotWnd.h"
#include "views/ResultsPanel.h"

#include <algorithm>
#include <cmath>

namespace {

// The first local file among dropped URLs, or empty.
QString DroppedFile(const QMimeData* data)
{
    // A drag of plain text or an image carries no URLs and counts as no file.
    if (data == nullptr || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

// How many decimals tell positions a pixel apart.
int DecimalsFor(double pixelSize)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    // Without this check the logarithm would be infinite or NaN, and converting that to int is
    // undefined.
    if (!(pixelSize > 0.0) || !std::isfinite(pixelSize))
        return 0;
    // A pixel of 0.02 gives -log10 = 1.7, rounded up to 2 decimals. A pixel of 250 gives -2.4,
    // rounded up to -2 and clamped to 0. The upper clamp keeps deep zooms within kMaxDecimals.
    return std::clamp(int(std::ceil(-std::log10(pixelSize))), 0, kMaxDecimals);
}

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // provides it on every way out of the scope, and the deleted copy operations keep a second
    // object from restoring twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CMainFrame::CMainFrame(CHalvemorrinView* view, AppSettings* settings, const ShellPrompts* prompts,
                       QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
    , m_prompts(prompts)
    , m_view(view)
{
    setObjectName(QStringLiteral("MainFrame"));
    setCentralWidget(m_view);
    setAcceptDrops(true);

    // CreateActions comes first because the menus and toolbars take their entries from the actions
    // it makes. ReadSettings comes last because it checks actions and restores the state of bars
    // and docks that must already exist.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    CreateDockWindows();
    ReadSettings();
}

CMainFrame::~CMainFrame() = default;

QString CMainFrame::PointerPositionText(double x, double y, double pixelSize)
{
    const int decimals = DecimalsFor(pixelSize);
    // Both numbers go into one arg call, so a percent sign in the first could not be taken for a
    // place marker by the second.
    return tr("X: %1   Y: %2").arg(FormatNumber(x, decimals), FormatNumber(y, decimals));
}

QAction* CMainFrame::Action(CommandId id) const
{
    // Usable only once CreateActions has set m_actions.
    return m_actions->Action(id);
}

void CMainFrame::CreateActions()
{
    m_actions = new ShellActions(this);
    // A shortcut works only while its action belongs to some widget. Adding the window-wide ones
    // to the frame keeps them working even when no toolbar shows them. Actions with a narrower
    // context are left out, so that the widgets they belong to keep control of them.
    for (const auto& category : m_actions->Categories())
        for (const CommandId id : category.commands)
            if (Action(id)->shortcutContext() == Qt::WindowShortcut)
                addAction(Action(id));
    // These two get no entry in CreateMenus, so the frame itself carries them. Adding an action
    // the loop has already added does not duplicate it.
    addAction(Action(CommandId::NextPane));
    addAction(Action(CommandId::PrevPane));

    connect(Action(CommandId::NextPane), &QAction::triggered, this, &CMainFrame::OnNextPane);
    connect(Action(CommandId::PrevPane), &QAction::triggered, this, &CMainFrame::OnPrevPane);
    connect(Action(CommandId::AppExit), &QAction::triggered, this, &QWidget::close);
    connect(Action(CommandId::Customize), &QAction::triggered, this, &CMainFrame::OnCustomizeToolbars);
    connect(Action(CommandId::ViewStatusBar), &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    connect(Action(CommandId::ViewZoomToFit), &QAction::triggered, m_view->Plot(), &PlotWnd::ZoomToFit);
    // A window's own setting, not a command of the toolbars.
    m_confidenceAction = new QAction(tr("Confidence &Regions"), this);
    m_confidenceAction->setObjectName(QStringLiteral("confidenceRegions"));
    m_confidenceAction->setCheckable(true);
    m_confidenceAction->setStatusTip(
        tr("Draw the 95 % confidence ellipse of the centre, or the 95 % confidence band of the line"));
    // The toggled signal also fires when code changes the check mark. ReadSettings relies on this:
    // checking the action there passes the stored choice to the view. If the stored value is off,
    // nothing changes and the view is not called.
    connect(m_confidenceAction, &QAction::toggled, this, [this](bool on) {
        m_view->SetConfidenceShown(on);
        m_settings->SetConfidenceRegionsShown(on);
    });
    // The residual vectors' exaggeration, which the legend names.
    m_residualScales = new QActionGroup(this);
    m_residualScales->setExclusive(true);
    // The factor travels as the action's data, and the text is only for display. Automatic has to
    // stay first, because ReadSettings falls back to the first action.
    const std::pair<double, QString> scales[] = {
        {-1.0, tr("&Automatic")}, {0.0, tr("&None")},      {1.0, tr("× &1")},       {10.0, tr("× 1&0")},
        {100.0, tr("× 10&0")},    {1000.0, tr("× 1 000")}, {10000.0, tr("× 10 000")}, {100000.0, tr("× 100 000")},
    };
    for (const auto& [factor, text] : scales) {
        QAction* scale = m_residualScales->addAction(text);
        scale->setCheckable(true);
        scale->setData(factor);
    }
    // Unlike toggled, triggered fires for a user's choice but not for setChecked, so ReadSettings
    // has to pass the initial factor to the plot itself.
    connect(m_residualScales, &QActionGroup::triggered, this, [this](QAction* scale) {
        m_view->Plot()->SetResidualScale(scale->data().toDouble());
        m_settings->SetResidualScale(scale->data().toDouble());
    });
    connect(m_actions->LookGroup(), &QActionGroup::triggered, this,
            [this](QAction* look) { OnSelectLook(look->data().toInt()); });
}

void CMainFrame::CreateMenus()
{
    using C = CommandId;

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(Action(C::FileNew));
    file->addAction(Action(C::FileOpen));
    file->addAction(Action(C::FileSave));
    file->addAction(Action(C::FileSaveAs));
    file->addSeparator();
    file->addAction(Action(C::FileImportPoints));
    file->addAction(Action(C::FileExportPlot));
    file->addAction(Action(C::FileExportResults));
    file->addAction(Action(C::FileExportDxf));
    file->addAction(Action(C::FileSaveReport));
    file->addSeparator();
    file->addAction(Action(C::FilePrint));
    file->addSeparator();
    // The placeholder and the entries all sit in the menu for good. ShowRecentFiles only switches
    // their visibility, so the menu need not be rebuilt when the list changes.
    m_recentPlaceholder = file->addAction(tr("Recent File"));
    m_recentPlaceholder->setEnabled(false);
    for (int i = 0; i < kRecentFileCount; ++i)
        file->addAction(m_actions->RecentFile(i));
    file->addSeparator();
    file->addAction(Action(C::AppExit));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(Action(C::EditUndo));
    edit->addAction(Action(C::EditRedo));
    edit->addSeparator();
    edit->addAction(Action(C::EditCut));
    edit->addAction(Action(C::EditCopy));
    edit->addAction(Action(C::EditPaste));

    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    m_paneMenu = viewMenu->addMenu(tr("&Toolbars and Docking Windows"));
    // The list follows the toolbars the user makes and deletes.
    connect(m_paneMenu, &QMenu::aboutToShow, this, [this] { FillPaneMenu(m_paneMenu); });
    viewMenu->addAction(Action(C::ViewStatusBar));
    QMenu* looks = viewMenu->addMenu(tr("&Application Look"));
    for (const C look : {C::LookWindows2000, C::LookOfficeXP, C::LookWindowsXP, C::LookOffice2003, C::LookVS2005})
        looks->addAction(Action(look));
    QMenu* office2007 = looks->addMenu(tr("Office 200&7"));
    for (const C look : {C::LookOffice2007Blue, C::LookOffice2007Black, C::LookOffice2007Silver,
                         C::LookOffice2007Aqua})
        office2007->addAction(Action(look));
    viewMenu->addSeparator();
    viewMenu->addAction(Action(C::ViewZoomToFit));
    viewMenu->addAction(m_confidenceAction);
    QMenu* residuals = viewMenu->addMenu(tr("Residual &Vectors"));
    // The same actions that the exclusive group holds, so the menu shows one check mark at a time.
    residuals->addActions(m_residualScales->actions());

    QMenu* tools = menuBar()->addMenu(tr("Tools"));
    tools->addAction(Action(C::ToolsOptions));
    tools->addAction(Action(C::ToolsExcludeFlagged));
    tools->addSeparator();
    tools->addAction(Action(C::GenerateTestLine));
    tools->addAction(Action(C::GenerateTestCircle));
    tools->addAction(Action(C::GenerateTestEllipse));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(Action(C::AppAbout));
}

void CMainFrame::CreateToolBars()
{
    m_toolBars = new ToolBarSet(this, m_actions, this);
    // The path is relative to the directory the process is working in at this moment, which need
    // not be the program's own folder.
    m_toolBars->LoadUserImages(QDir::current().filePath(QStringLiteral("UserImages.bmp")));
    m_toolBars->Load(m_settings->Store());
    // Connected after Load, so that a change signalled while loading does not write the layouts
    // straight back.
    connect(m_toolBars, &ToolBarSet::changed, this, [this] { m_toolBars->Save(m_settings->Store()); });
}

void CMainFrame::CreateStatusBar()
{
    // A normal widget: prompts shown while a command is pointed at cover it,
    // and it is there again when they go.
    m_messageArea = new QLabel(tr("Ready"), statusBar());
    m_messageArea->setObjectName(QStringLiteral("messageArea"));
    // The stretch factor of 1 lets the message take the width that the permanent widgets leave
    // over.
    statusBar()->addWidget(m_messageArea, 1);

    // Where the pointer is in the plot, to as many decimals as a pixel
    // there resolves.
    m_pointerPosition = new QLabel(statusBar());
    m_pointerPosition->setObjectName(QStringLiteral("pointerPosition"));
    // Permanent widgets sit at the right end and are not covered by temporary messages. The lock
    // indicators are added later and so stand to the right of the position.
    statusBar()->addPermanentWidget(m_pointerPosition);
    PlotWnd* plot = m_view->Plot();
    connect(plot, &PlotWnd::pointerMoved, this, [this](double x, double y, double pixelSize) {
        m_pointerPosition->setText(PointerPositionText(x, y, pixelSize));
    });
    connect(plot, &PlotWnd::pointerLeft, m_pointerPosition, &QLabel::clear);

    m_indicators = new LockIndicators(statusBar());
}

void CMainFrame::CreateDockWindows()
{
    m_outputPane = new COutputWnd(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_outputPane);
    resizeDocks({m_outputPane}, {200}, Qt::Vertical);

    // The verdict beside the report, where it takes no width from the form.
    m_resultsDock = new QDockWidget(tr("Results"), this);
    // saveState and restoreState recognise docks by object name, so changing this name would lose
    // the dock's saved place.
    m_resultsDock->setObjectName(QStringLiteral("resultsDock"));
    // The dock becomes the panel's parent, which takes it out of the form's layout. The explicit
    // show matters if the panel had been hidden there, since a hidden child stays hidden when its
    // new parent appears.
    m_resultsDock->setWidget(m_view->Results());
    m_view->Results()->show();
    addDockWidget(Qt::BottomDockWidgetArea, m_resultsDock);
    splitDockWidget(m_outputPane, m_resultsDock, Qt::Horizontal);
    // Together 1100, the default window width, split 3 to 2. At other widths Qt treats the two
    // numbers as proportions.
    resizeDocks({m_outputPane, m_resultsDock}, {660, 440}, Qt::Horizontal);
}

void CMainFrame::ReadSettings()
{
    // This also writes the look back to the settings, unchanged.
    OnSelectLook(m_settings->ApplicationLook());

    // The saved size and place come back in RestoreWindowGeometry, once the
    // form has been fitted; a first start begins at a default size that the
    // form then trims to fit.
    if (m_settings->WindowGeometry().isEmpty())
        resize(1100, 800);
    // With nothing saved yet this fails without effect, and the arrangement made by
    // CreateDockWindows stays.
    restoreState(m_settings->WindowState());
    m_confidenceAction->setChecked(m_settings->ConfidenceRegionsShown());
    const double residualScale = m_settings->ResidualScale();
    // The comparison is exact, which suits factors that were stored from these same actions. A
    // value that matches none, such as 5, leaves nothing checked, and Automatic is then chosen
    // below without being stored.
    for (QAction* scale : m_residualScales->actions())
        if (scale->data().toDouble() == residualScale)
            scale->setChecked(true);
    if (m_residualScales->checkedAction() == nullptr)
        m_residualScales->actions().front()->setChecked(true);
    m_view->Plot()->SetResidualScale(m_residualScales->checkedAction()->data().toDouble());
    const bool statusBarVisible = m_settings->StatusBarVisible().value_or(true);
    Action(CommandId::ViewStatusBar)->setChecked(statusBarVisible);
    // Set directly as well, because the action's toggled signal is silent when its check mark
    // already has this value.
    statusBar()->setVisible(statusBarVisible);
}

void CMainFrame::RestoreWindowGeometry()
{
    const QByteArray geometry = m_settings->WindowGeometry();
    // With no saved geometry the size is left as it is. The default size is for saved data that Qt
    // refuses to restore.
    if (!geometry.isEmpty() && !restoreGeometry(geometry))
        resize(1100, 800);
}

void CMainFrame::WriteSettings()
{
    // isHidden reports the bar's own state. isVisible would also be false whenever the window
    // itself is not on screen, and would store the bar as switched off.
    m_settings->SetWorkspace(saveGeometry(), saveState(), !statusBar()->isHidden());
    m_toolBars->Save(m_settings->Store());
    m_settings->Sync();
}

void CMainFrame::OnSelectLook(int look)
{
    const WaitCursor wait;
    m_appLook = look;
    // A name before :: is looked up among scopes and types only, so the member function AppLook
    // does not hide this one.
    AppLook::Apply(look, this);
    // A look that matches no action leaves them all unchecked, yet it is still kept and stored.
    for (QAction* action : m_actions->LookGroup()->actions())
        action->setChecked(action->data().toInt() == look);
    m_settings->SetApplicationLook(look);
    m_settings->Sync();
}

void CMainFrame::OnCustomizeToolbars()
{
    // The dialog deletes itself when closed and the QPointer then turns null, so the next call
    // builds a new one. While it is open, the same dialog is brought to the front.
    if (m_customizeDialog == nullptr) {
        m_customizeDialog = new CCustomizeDlg(m_toolBars, m_actions, m_prompts, this);
        m_customizeDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_customizeDialog->show();
    m_customizeDialog->raise();
    m_customizeDialog->activateWindow();
}

void CMainFrame::FillPaneMenu(QMenu* menu)
{
    // Clearing deletes only actions the menu owns, here the separator. The toggle actions belong
    // to their bars and docks and survive to be added again.
    menu->clear();
    for (const auto& bar : m_toolBars->Bars())
        menu->addAction(bar.toolBar->toggleViewAction());
    menu->addAction(m_outputPane->toggleViewAction());
    menu->addAction(m_resultsDock->toggleViewAction());
    menu->addSeparator();
    menu->addAction(Action(CommandId::Customize));
}

QMenu* CMainFrame::createPopupMenu()
{
    // A new menu for each request, which passes to the caller. The frame as parent deletes it at
    // the latest with the window.
    auto* menu = new QMenu(this);
    FillPaneMenu(menu);
    return menu;
}

void CMainFrame::FocusPane(bool next)
{
    (void)next;  // with two panes, either way leads to the other one
    QWidget* focus = QApplication::focusWidget();
    // Focus in the results dock counts as outside the pane, so from there the output list comes
    // next. If the output pane is hidden, focus goes to the form instead.
    const bool inPane = focus != nullptr && m_outputPane->isAncestorOf(focus);
    if (!inPane && m_outputPane->isVisible()) {
        m_outputPane->ReportList()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Returns to the form's control that had the focus last. The ancestor check rejects a widget
    // that no longer lies inside the form, and the form itself then takes the focus.
    QWidget* target = m_view->focusWidget();
    if (target == nullptr || !m_view->isAncestorOf(target))
        target = m_view;
    target->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnNextPane()
{
    FocusPane(true);
}

void CMainFrame::OnPrevPane()
{
    FocusPane(false);
}

void CMainFrame::ShowRecentFiles(const RecentFileList& files)
{
    const int count = int(files.Files().size());
    m_recentPlaceholder->setVisible(count == 0);
    // With two files, entries 0 and 1 are shown and 2 and 3 hidden. Files beyond kRecentFileCount
    // are not shown.
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* entry = m_actions->RecentFile(i);
        entry->setVisible(i < count);
        if (i < count) {
            entry->setText(files.MenuText(i));
            // The full path goes along as a property, since the menu text is made for display and
            // need not be the path.
            entry->setProperty("path", files.Files().at(i));
        }
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Without a callback the window simply closes. Asking comes before saving, so a refused close
    // leaves the stored settings untouched. File > Exit takes this way too, as it is connected to
    // close.
    if (canClose && !canClose()) {
        event->ignore();
        return;
    }
    WriteSettings();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only if the drag was accepted on entry, so drags without a local file end
    // here.
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Copied out now, because the mime data is valid only during the event.
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: the save prompt and any error box must
    // not keep the program the file came from waiting.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            // The callback is tested when the queued call runs. If the window is destroyed before
            // that, Qt discards the call, as the window is its context object.
            if (fileDropped)
                fileDropped(path);
        },
        Qt::QueuedConnection);
}
