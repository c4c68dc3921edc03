/*
 * Creates the application's commands as QAction objects and files them under their ids. The
 * constructor builds each through Make, which sets text, prompt and icon and records the action;
 * shortcuts, check marks and initial states are then added to what Make returns. The constructor
 * ends with a table sorting command ids into named categories. Nothing here carries a command out:
 * other code finds an action by its id and connects to it.
 */
#include "shell/ShellActions.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeySequence>

namespace {

// The icon with a greyed, faded image for its disabled state, the same in
// every look: the styles derive theirs from the palette, and on a dark
// palette that comes out brighter than the enabled image.
QIcon WithDisabledImage(const QString& path)
{
    const QIcon drawing(path);
    QIcon icon;
    // Each size is rendered from the drawing on its own, so that the disabled image matches the
    // normal one pixel for pixel at that size.
    for (const int size : {16, 24, 32, 48}) {
        const QPixmap normal = drawing.pixmap(size, size);
        icon.addPixmap(normal, QIcon::Normal);
        // This format has 32 bits a pixel with colour not multiplied by alpha, so the rows can be
        // read as QRgb and grey and alpha changed independently.
        QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Squeezes the grey range to 64..191: black becomes 64 and white 127 + 64 = 191,
                // so neither extreme survives. Halving the alpha as well lets the background show
                // through, while fully transparent pixels stay transparent.
                const int grey = qGray(line[x]) / 2 + 64;
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
            }
        }
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Disabled);
    }
    return icon;
}

} // namespace

// A prompt holds the status bar text and, after a newline, the tooltip: "Save the active
// document\nSave" gives the long text to the status bar and "Save" to the tooltip. Without a
// newline the tooltip is left alone, and Qt then derives it from the action's text.
void ShellActions::SetPrompt(QAction* action, const QString& prompt)
{
    const auto newline = prompt.indexOf(QLatin1Char('\n'));
    if (newline < 0) {
        action->setStatusTip(prompt);
        return;
    }
    action->setStatusTip(prompt.left(newline));
    action->setToolTip(prompt.mid(newline + 1));
}

QAction* ShellActions::Make(CommandId id, const QString& text, const QString& prompt, const char* icon)
{
    // Owned by this object through the QObject parent, so the pointers kept in the map and the
    // lists need no deleting.
    auto* action = new QAction(text, this);
    // The id travels with the action, so a handler given only the action can tell which command it
    // is.
    action->setData(ToInt(id));
    SetPrompt(action, prompt);
    if (icon != nullptr)
        action->setIcon(WithDisabledImage(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    // An id made twice would replace the earlier action in the map, so each command needs an id of
    // its own.
    m_actions[ToInt(id)] = action;
    return action;
}

ShellActions::ShellActions(QObject* parent)
    : QObject(parent)
    , m_lookGroup(new QActionGroup(this))
{
    using C = CommandId;
    using K = QKeySequence;

    Make(C::FileNew, tr("&New"), tr("Create a new document\nNew"), "new")->setShortcut(K(tr("Ctrl+N")));
    Make(C::FileOpen, tr("&Open..."), tr("Open an existing document\nOpen"), "open")
        ->setShortcut(K(tr("Ctrl+O")));
    Make(C::FileSave, tr("&Save"), tr("Save the active document\nSave"), "save")
        ->setShortcut(K(tr("Ctrl+S")));
    Make(C::FileSaveAs, tr("Save &As..."), tr("Save the active document with a new name\nSave As"));
    Make(C::FileImportPoints, tr("&Import points..."),
         tr("Read points from a list of x and y values, such as a CSV file\nImport points"), "import");
    Make(C::FileExportPlot, tr("&Export plot..."),
         tr("Write the plot as it is shown to a PNG, SVG or PDF file\nExport plot"), "export");
    Make(C::FileExportResults, tr("Export res&ults..."),
         tr("Write the points with their adjusted points, residuals and flags to a CSV file\nExport results"));
    Make(C::FileExportDxf, tr("Export &DXF..."),
         tr("Write the points, the adjusted points and the figure to a DXF drawing for CAD\nExport DXF"));
    Make(C::FileSaveReport, tr("Save &report..."),
         tr("Write the current fit's report to a text, HTML or PDF file\nSave report"));
    Make(C::FilePrint, tr("&Print..."), tr("Print the plot and the current fit's report\nPrint"), "print")
        ->setShortcut(K(tr("Ctrl+P")));
    for (int i = 0; i < kRecentFileCount; ++i) {
        // The entries take consecutive ids from FileRecentFirst on, so the kRecentFileCount values
        // starting there must not be used by another command.
        QAction* entry = Make(CommandId(ToInt(C::FileRecentFirst) + i), QString(), tr("Open this document"));
        // Hidden because they have no text yet; whoever fills an entry must also make it visible.
        entry->setVisible(false);
        m_recentFiles.push_back(entry);
    }
    // The role lets Qt move the action to the application menu on macOS, whatever its translated
    // text is.
    Make(C::AppExit, tr("E&xit"), tr("Quit the application; prompts to save documents\nExit"))
        ->setMenuRole(QAction::QuitRole);

    // Undo and Redo follow the document's undo stack (the application
    // enables them and names the step in their text).
    QAction* undo = Make(C::EditUndo, tr("&Undo"), tr("Undo the last action\nUndo"), "undo");
    // The first shortcut of a list is the primary one, which menus show; the others work as
    // alternatives.
    undo->setShortcuts({K(tr("Ctrl+Z")), K(tr("Alt+Backspace"))});
    undo->setEnabled(false);
    QAction* redo = Make(C::EditRedo, tr("&Redo"), tr("Redo the previously undone action\nRedo"), "redo");
    redo->setShortcuts({K(tr("Ctrl+Shift+Z")), K(tr("Ctrl+Y"))});
    redo->setEnabled(false);

    // Cut has no handler in any state. A widget-context shortcut on an
    // action that lives only in menus and toolbars shows the keys without
    // ever intercepting them.
    QAction* cut = Make(C::EditCut, tr("Cu&t"), tr("Cut the selection and put it on the Clipboard\nCut"), "cut");
    cut->setShortcuts({K(tr("Ctrl+X")), K(tr("Shift+Del"))});
    cut->setShortcutContext(Qt::WidgetShortcut);
    cut->setEnabled(false);
    // Copy takes what has the focus (a grid or the report); Paste adds the
    // points the clipboard holds.
    Make(C::EditCopy, tr("&Copy"), tr("Copy the selection and put it on the Clipboard\nCopy"), "copy")
        ->setShortcuts({K(tr("Ctrl+C")), K(tr("Ctrl+Ins"))});
    Make(C::EditPaste, tr("&Paste"), tr("Insert Clipboard contents\nPaste"), "paste")
        ->setShortcuts({K(tr("Ctrl+V")), K(tr("Shift+Ins"))});

    Make(C::NextPane, tr("Next Pane"), tr("Switch to the next window pane\nNext Pane"))
        ->setShortcut(K(Qt::Key_F6));
    Make(C::PrevPane, tr("Previous Pane"), tr("Switch back to the previous window pane\nPrevious Pane"))
        ->setShortcut(K(Qt::SHIFT | Qt::Key_F6));

    QAction* statusBar = Make(C::ViewStatusBar, tr("&Status Bar"), tr("Show or hide the status bar\nToggle Status Bar"));
    statusBar->setCheckable(true);
    // Checked from the start, so the status bar has to be visible initially for the mark to be
    // true.
    statusBar->setChecked(true);
    Make(C::ViewZoomToFit, tr("&Zoom to fit"),
         tr("Show all the points and the figure, as the plot first showed them\nZoom to fit"), "zoom-fit")
        ->setShortcut(K(tr("Ctrl+0")));
    Make(C::Customize, tr("Customize..."), tr("Customize the toolbars\nCustomize..."), "customize");

    const struct {
        CommandId id;
        QString text;
    } looks[] = {
        {C::LookWindows2000, tr("Windows &2000")},
        {C::LookOfficeXP, tr("Office &XP")},
        {C::LookWindowsXP, tr("&Windows XP")},
        {C::LookOffice2003, tr("Office 200&3")},
        {C::LookVS2005, tr("Visual Studio.NET 200&5")},
        {C::LookOffice2007Blue, tr("&Blue Style")},
        {C::LookOffice2007Black, tr("B&lack Style")},
        {C::LookOffice2007Silver, tr("&Silver Style")},
        {C::LookOffice2007Aqua, tr("&Aqua Style")},
    };
    // At most one look is checked, and unlike plain exclusive groups this policy also lets the
    // checked one be switched off, leaving none. Code reading the group must therefore expect a
    // null checkedAction.
    m_lookGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& look : looks) {
        // The empty prompt leaves the status tip empty and the tooltip derived from the text.
        QAction* action = Make(look.id, look.text, QString());
        action->setCheckable(true);
        m_lookGroup->addAction(action);
    }

    Make(C::ToolsOptions, tr("Options"), tr("Optional settings"), "options");
    Make(C::ToolsExcludeFlagged, tr("E&xclude flagged points and fit again"),
         tr("Leave the points the outlier test flags out of the fit and fit again\nExclude flagged points"))
        ->setEnabled(false);
    // These generator prompts have no second line, so the whole sentence goes to the status bar.
    Make(C::GenerateTestLine, tr("Generate Test &Line"),
         tr("Generate test points that approximate a user-definable line."), "generate-line");
    Make(C::GenerateTestCircle, tr("Generate Test &Circle"),
         tr("Generate test points that approximate a user-definable circle."), "generate-circle");
    Make(C::GenerateTestEllipse, tr("Generate Test &Ellipse"),
         tr("Generate test points that approximate a user-definable ellipse."), "generate-ellipse");

    Make(C::AppAbout, tr("&About Halvemorrin..."),
         tr("Display program information, version number and copyright\nAbout"), "about")
        ->setMenuRole(QAction::AboutRole);

    // Kept by hand beside the Make calls: a new command does not appear in a category until its id
    // is added here. The recent files, the two pane switches and Customize are in none of them.
    m_categories = {
        {tr("File"),
         {C::FileNew, C::FileOpen, C::FileSave, C::FileSaveAs, C::FileImportPoints, C::FileExportPlot,
          C::FileExportResults, C::FileExportDxf, C::FileSaveReport, C::FilePrint, C::AppExit}},
        {tr("Edit"), {C::EditUndo, C::EditRedo, C::EditCut, C::EditCopy, C::EditPaste}},
        {tr("View"),
         {C::ViewStatusBar, C::ViewZoomToFit, C::LookWindows2000, C::LookOfficeXP, C::LookWindowsXP, C::LookOffice2003,
          C::LookVS2005, C::LookOffice2007Blue, C::LookOffice2007Black, C::LookOffice2007Silver,
          C::LookOffice2007Aqua}},
        {tr("Tools"),
         {C::ToolsOptions, C::ToolsExcludeFlagged, C::GenerateTestLine, C::GenerateTestCircle,
          C::GenerateTestEllipse}},
        {tr("Help"), {C::AppAbout}},
    };
}

// Returns null for an id that was never made. The lookup uses find because indexing the map would
// insert an empty entry, which a const method cannot do.
QAction* ShellActions::Action(CommandId id) const
{
    const auto found = m_actions.find(ToInt(id));
    return found == m_actions.end() ? nullptr : found->second;
}
