// The main window as a user meets it: the menus, the accelerators, the
// commands that stay disabled, the toolbars, the status bar, the pane list
// and the pane keys.
#include "ShellTestSupport.h"

#include <QClipboard>
#include <QDockWidget>
#include <QLabel>

#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QWheelEvent>

#include "shell/LockIndicators.h"
#include "shell/OutputWnd.h"
#include "shell/ShellActions.h"
#include "shell/ToolBarSet.h"
#include "views/CHalvemorrinView.h"
#include "views/NumberFormat.h"
#include "views/PlotWnd.h"
#include "views/PointsGrid.h"

namespace {

// Starts the whole application for each test and works its main window through actions, key clicks
// and sent events, then reads back widget texts, visibility and document contents. SetUp fills app
// and frame; the prompts object inherited from ShellTest supplies the answers to file and save
// questions, so a test queues an answer before it triggers the command that asks. Expected menus,
// shortcuts and prompts stand in tables that a loop compares with the live window. Tests that
// press window shortcuts or move the focus first show the window and wait for it.
class MainFrameTest : public ShellTest {
protected:
    // A failed ASSERT here is a fatal failure in SetUp, and GoogleTest then skips the test body.
    // That is why the tests use app and frame without checking them again.
    void SetUp() override
    {
        app = Start();
        ASSERT_NE(app, nullptr);
        frame = app->MainFrame();
    }

    // Owns the application. The frame pointer below is borrowed from it and dangles once app is
    // reset, as the workspace test does halfway through.
    std::unique_ptr<CHalvemorrinApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, MenusHoldTheirItemsInOrderWithMnemonicsSeparatorsAndShortcuts)
{
    // The titles are gathered into one list and compared whole, so a moved, missing or extra menu
    // fails as well as a changed mnemonic.
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "Tools", "&Help"}));

    // Each row gives the way to a menu, from the top-level title down through its submenus, and
    // the full list of entries expected there. A changed shortcut, separator or grayed state
    // therefore shows up as a difference in one string.
    const struct {
        QStringList path;
        QStringList items;
    } menus[] = {
        {{"&File"},
         {"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...", "-", "&Import points...",
          "&Export plot...", "Export res&ults...", "Export &DXF...", "Save &report... (grayed)", "-",
          "&Print...\tCtrl+P", "-", "Recent File (grayed)", "-", "E&xit"}},
        {{"&Edit"},
         {"&Undo\tCtrl+Z (grayed)", "&Redo\tCtrl+Shift+Z (grayed)", "-", "Cu&t\tCtrl+X (grayed)", "&Copy\tCtrl+C",
          "&Paste\tCtrl+V"}},
        {{"&View"}, {"&Toolbars and Docking Windows >", "&Status Bar", "&Application Look >", "-", "&Zoom to fit\tCtrl+0",
                       "Confidence &Regions", "Residual &Vectors >"}},
        {{"&View", "Residual &Vectors"},
         {"&Automatic", "&None", "× &1", "× 1&0", "× 10&0", "× 1 000", "× 10 000", "× 100 000"}},
        {{"&View", "&Application Look"},
         {"Windows &2000", "Office &XP", "&Windows XP", "Office 200&3", "Visual Studio.NET 200&5",
          "Office 200&7 >"}},
        {{"&View", "&Application Look", "Office 200&7"},
         {"&Blue Style", "B&lack Style", "&Silver Style", "&Aqua Style"}},
        {{"Tools"},
         {"Options", "E&xclude flagged points and fit again (grayed)", "-", "Generate Test &Line", "Generate Test &Circle", "Generate Test &Ellipse"}},
        {{"&Help"}, {"&About Halvemorrin..."}},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.path.join(QStringLiteral(" > ")).toStdString());
        QMenu* menu = TopMenu(*frame, m.path.front());
        // The first title was already used by TopMenu, so the walk starts at 1. For "&View",
        // "&Application Look", "Office 200&7" it goes down twice. It stops at the first submenu
        // that is not found, and the ASSERT below reports that instead of a null pointer being
        // followed.
        for (int i = 1; menu != nullptr && i < m.path.size(); ++i)
            menu = SubMenu(menu, m.path[i]);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(MenuItems(menu), m.items);
    }
}

TEST_F(MainFrameTest, TheAcceleratorTableIsComplete)
{
    using K = QKeySequence;
    // The order of the keys matters, because the lists are compared as they stand and Qt treats
    // the first shortcut of an action as its primary one, the one a menu shows.
    const struct {
        CommandId id;
        QList<K> keys;
    } table[] = {
        {CommandId::FileNew, {K(Qt::CTRL | Qt::Key_N)}},
        {CommandId::FileOpen, {K(Qt::CTRL | Qt::Key_O)}},
        {CommandId::FileSave, {K(Qt::CTRL | Qt::Key_S)}},
        {CommandId::EditUndo, {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)}},
        {CommandId::EditRedo, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)}},
        {CommandId::EditCut, {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}},
        {CommandId::EditCopy, {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)}},
        {CommandId::EditPaste, {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}},
        {CommandId::NextPane, {K(Qt::Key_F6)}},
        {CommandId::PrevPane, {K(Qt::SHIFT | Qt::Key_F6)}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(ToInt(row.id));
        QAction* action = frame->Action(row.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcuts(), row.keys);
    }
}

TEST_F(MainFrameTest, NewAndOpenAnswerTheirKeys)
{
    // The window has to be on screen before keys are sent to it. The path is queued before Ctrl+O
    // because keyClick delivers the key at once and the command looks for its answer while it
    // runs.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QString path = WriteCircle(QStringLiteral("keys.txt"));
    prompts.openFiles = {path};
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(app->Document()->GetPathName(), path);
    // No save answer is queued for New here: nothing has changed since the file was opened.
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(app->Document()->GetPathName().isEmpty());
    EXPECT_TRUE(app->Document()->m_points.empty());
}

TEST_F(MainFrameTest, UndoAndRedoFollowTheDocumentNameTheStepAndAnswerTheirKeys)
{
    // The same two actions are watched through the whole test, since their text and enabled state
    // must change in place with each step of the document.
    QAction* undo = frame->Action(CommandId::EditUndo);
    QAction* redo = frame->Action(CommandId::EditRedo);
    frame->show();
    // Qt matches window shortcuts against the active window, so the test waits for activation and
    // not just for exposure before it presses keys.
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const QString path = WriteCircle(QStringLiteral("undo.txt"));
    ASSERT_TRUE(app->OpenDocumentFile(path));
    // This is a copy, not a reference, so it still holds the points as opened after the document
    // changes and can be compared after the undo.
    const auto opened = app->Document()->m_points;
    EXPECT_FALSE(undo->isEnabled());

    app->Document()->AddObservation(3, 4);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Add Point"));
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo"));
    EXPECT_TRUE(frame->isWindowModified());

    // Undoing the one change leads back to the state as opened, so the modified mark must go too,
    // and the step's name moves from Undo to Redo.
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app->Document()->m_points, opened);
    EXPECT_FALSE(frame->isWindowModified());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo Add Point"));

    QTest::keyClick(frame, Qt::Key_Y, Qt::ControlModifier);
    // m_points holds x and y one after the other, so one added point makes it longer by 2.
    EXPECT_EQ(app->Document()->m_points.size(), opened.size() + 2);
    EXPECT_TRUE(frame->isWindowModified());
    // Undoes once more so that the second redo key, Ctrl+Shift+Z, has a step to bring back. The
    // added point is in the document again afterwards.
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(app->Document()->m_points.size(), opened.size() + 2);
    // The grids and the plot show what the document holds after each step.
    EXPECT_EQ(frame->View()->PointsGridCtrl()->RowCount(), int(opened.size() / 2 + 1));

    // The document is modified at this point, so New asks about saving. No lets it go on, and the
    // steps of the discarded document must not remain for undo or redo.
    prompts.saveAnswers = {ShellPrompts::SaveAnswer::No};
    frame->Action(CommandId::FileNew)->trigger();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
}

TEST_F(MainFrameTest, TheStatusBarTellsThePointerPositionToThePixelOverThePlot)
{
    // The expected decimals are the fewest whose last place is no coarser than a pixel: 0.37 needs
    // tenths, 1e-4 needs four places, and 2.5 needs none. A pixel size of 0 has no such answer and
    // falls back to 0 decimals.
    const struct {
        double x, y, pixelSize;
        int decimals;
    } table[] = {
        {412345.6789, -0.5, 0.37, 1},
        {12.5, 3.25, 2.5, 0},
        {0.000123456, 1.0, 1e-4, 4},
        {1.0, 1.0, 0.0, 0},  // no scale: whole units
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.pixelSize);
        EXPECT_EQ(CMainFrame::PointerPositionText(row.x, row.y, row.pixelSize),
                  QStringLiteral("X: %1   Y: %2")
                      .arg(FormatNumber(row.x, row.decimals), FormatNumber(row.y, row.decimals)));
    }

    frame->show();
    ASSERT_TRUE(app->OpenDocumentFile(WriteCircle(QStringLiteral("pointer.txt"))));
    PlotWnd* plot = frame->View()->Plot();
    // This is a whole pixel, so turning it back into world coordinates need not give exactly 0, 0.
    // The expected text is therefore worked out from the pixel below and not from the origin.
    const QPoint at = plot->Renderer().WorldToClient(0, 0);
    // The event is made by hand and sent straight to the plot, so the test does not depend on
    // where the real pointer is.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(plot->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    const QPointF world = plot->Renderer().ClientToWorld(at);
    // ViewScale is in pixels per world unit, so its inverse is the size of a pixel: at 50 pixels
    // per unit a pixel is 0.02 units, which asks for 2 decimals.
    EXPECT_EQ(frame->PointerPosition()->text(),
              CMainFrame::PointerPositionText(world.x(), world.y(), 1 / plot->Renderer().ViewScale()));
    EXPECT_TRUE(frame->PointerPosition()->isVisible());
    // Once the pointer is off the plot there is no position to tell, so the text must be emptied
    // and not keep its last value.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    EXPECT_TRUE(frame->PointerPosition()->text().isEmpty());
}

TEST_F(MainFrameTest, ZoomToFitAndItsKeyGoBackToTheFittedPlot)
{
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_TRUE(app->OpenDocumentFile(WriteCircle(QStringLiteral("zoom.txt"))));
    PlotWnd* plot = frame->View()->Plot();
    // An angle delta of 120 is one notch of a usual mouse wheel. The same event is sent twice,
    // once before the menu command and once before its key.
    QWheelEvent wheel(QPointF(20, 20), QPointF(plot->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    // Fatal on purpose: if the wheel had not changed the view, the plot would still be fitted and
    // the check after the command would prove nothing.
    ASSERT_FALSE(plot->Renderer().IsFitted());
    frame->Action(CommandId::ViewZoomToFit)->trigger();
    EXPECT_TRUE(plot->Renderer().IsFitted());

    QApplication::sendEvent(plot, &wheel);
    ASSERT_FALSE(plot->Renderer().IsFitted());
    QTest::keyClick(frame, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(plot->Renderer().IsFitted());
}

TEST_F(MainFrameTest, CommandsWithoutAHandlerStayDisabledInEveryState)
{
    const CommandId disabled[] = {CommandId::EditCut};
    // Runs the same checks in each state and puts the state's name into any failure message. The
    // states build on each other: the point is added to the file opened before it.
    auto check = [&](const char* state) {
        SCOPED_TRACE(state);
        for (const CommandId id : disabled) {
            SCOPED_TRACE(ToInt(id));
            EXPECT_FALSE(frame->Action(id)->isEnabled());
            QToolBar* standard = frame->ToolBars()->ToolBar(ToolBarSet::kStandardBar);
            // widgetForAction gives null for an action that is not on the bar, so the button is
            // checked only where there is one.
            if (QWidget* button = standard->widgetForAction(frame->Action(id))) {
                EXPECT_FALSE(button->isEnabled());
            }
        }
    };
    check("empty document");
    ASSERT_TRUE(app->OpenDocumentFile(WriteCircle(QStringLiteral("c.txt"))));
    check("open document");
    app->Document()->AddObservation(3, 4);
    check("modified document");
    frame->show();
    check("shown");
}

TEST_F(MainFrameTest, CtrlCInTheFocusedReportCopiesItsLines)
{
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    COutputList* list = frame->OutputPane()->ReportList();
    list->AppendReportLine("first report line");
    ASSERT_EQ(list->Count(), 1);
    // The list needs a current line and the focus before the key is sent, because Ctrl+C is also
    // the shortcut of the window's own Copy command.
    list->setCurrentIndex(list->model()->index(0, 0));
    list->setFocus();
    // Emptied first, so the text found afterwards can only come from this key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first report line"));
}

TEST_F(MainFrameTest, EveryCommandCarriesItsPromptAndTooltip)
{
    const struct {
        CommandId id;
        const char* statusTip;
        const char* toolTip;
    } table[] = {
        {CommandId::FileNew, "Create a new document", "New"},
        {CommandId::FileOpen, "Open an existing document", "Open"},
        {CommandId::FileSave, "Save the active document", "Save"},
        {CommandId::FileSaveAs, "Save the active document with a new name", "Save As"},
        {CommandId::AppExit, "Quit the application; prompts to save documents", "Exit"},
        {CommandId::EditUndo, "Undo the last action", "Undo"},
        {CommandId::EditRedo, "Redo the previously undone action", "Redo"},
        {CommandId::EditCut, "Cut the selection and put it on the Clipboard", "Cut"},
        {CommandId::EditCopy, "Copy the selection and put it on the Clipboard", "Copy"},
        {CommandId::EditPaste, "Insert Clipboard contents", "Paste"},
        {CommandId::AppAbout, "Display program information, version number and copyright", "About"},
        {CommandId::ViewStatusBar, "Show or hide the status bar", "Toggle Status Bar"},
        {CommandId::NextPane, "Switch to the next window pane", "Next Pane"},
        {CommandId::PrevPane, "Switch back to the previous window pane", "Previous Pane"},
        {CommandId::ToolsOptions, "Optional settings", "Options"},
        {CommandId::GenerateTestLine, "Generate test points that approximate a user-definable line.",
         "Generate Test Line"},
        {CommandId::GenerateTestCircle, "Generate test points that approximate a user-definable circle.",
         "Generate Test Circle"},
        {CommandId::GenerateTestEllipse, "Generate test points that approximate a user-definable ellipse.",
         "Generate Test Ellipse"},
        {CommandId::FileRecentFirst, "Open this document", nullptr},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(ToInt(row.id));
        QAction* action = frame->Action(row.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(row.statusTip));
        // A null tooltip in the table means it is not compared. Qt derives a tooltip from the
        // action's text when none is set, so there is still something there, just not a fixed
        // wording.
        if (row.toolTip != nullptr) {
            EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.toolTip));
        }
    }
}

TEST_F(MainFrameTest, TheStatusBarShowsReadyPromptsAndTheThreeLockIndicators)
{
    frame->show();
    QStatusBar* bar = frame->statusBar();
    EXPECT_EQ(frame->MessageArea()->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(frame->MessageArea()->isVisible());

    // Pointing at a command shows its prompt over "Ready"; then Ready again.
    QStatusTipEvent tip(frame->Action(CommandId::FileOpen)->statusTip());
    // Qt sends such an event to a window when the pointer rests on a command. The status bar shows
    // it as a temporary message, which hides the ordinary widgets of the bar while it lasts; hence
    // the message area is not visible below.
    QApplication::sendEvent(frame, &tip);
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Open an existing document"));
    EXPECT_FALSE(frame->MessageArea()->isVisible());
    // An empty tip clears the temporary message, and the hidden "Ready" label comes back.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(frame, &none);
    EXPECT_TRUE(frame->MessageArea()->isVisible());

    LockIndicators* locks = frame->Indicators();
    EXPECT_EQ(locks->Caps()->text(), QStringLiteral("CAP"));
    EXPECT_EQ(locks->Num()->text(), QStringLiteral("NUM"));
    EXPECT_EQ(locks->Scroll()->text(), QStringLiteral("SCRL"));
    // Compares positions and not just texts: from left to right come the message area, CAP, NUM
    // and SCRL.
    EXPECT_LT(locks->Caps()->x(), locks->Num()->x());
    EXPECT_LT(locks->Num()->x(), locks->Scroll()->x());
    EXPECT_LT(frame->MessageArea()->x(), locks->Caps()->x());

    // Offscreen there is no keyboard to ask: all greyed.
    if (!QueryLockKeys()) {
        EXPECT_FALSE(locks->Caps()->isEnabled());
        EXPECT_FALSE(locks->Num()->isEnabled());
        EXPECT_FALSE(locks->Scroll()->isEnabled());
    }
    // The values stand for caps, num and scroll in that order, as the three checks below show.
    // Setting the state directly makes the result independent of the keyboard.
    locks->Show(LockKeyState{true, false, true});
    EXPECT_TRUE(locks->Caps()->isEnabled());
    EXPECT_FALSE(locks->Num()->isEnabled());
    EXPECT_TRUE(locks->Scroll()->isEnabled());
    // No value means the state is unknown. CAP was on a moment ago and must go gray, not keep its
    // old look.
    locks->Show(std::nullopt);
    EXPECT_FALSE(locks->Caps()->isEnabled());

    frame->Action(CommandId::ViewStatusBar)->trigger();
    EXPECT_FALSE(bar->isVisible());
    frame->Action(CommandId::ViewStatusBar)->trigger();
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(MainFrameTest, TheToolbarsHoldTheirCommandsAndOnlyStandardHasTheCustomizeButton)
{
    QToolBar* standard = frame->ToolBars()->ToolBar(ToolBarSet::kStandardBar);
    QToolBar* generate = frame->ToolBars()->ToolBar(ToolBarSet::kGenerateBar);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(generate, nullptr);
    EXPECT_EQ(standard->windowTitle(), QStringLiteral("Standard"));
    EXPECT_EQ(generate->windowTitle(), QStringLiteral("Generate"));
    // The whole sequence is compared, so the order of the buttons and their grouping count as well
    // as their presence.
    EXPECT_EQ(ToolBarCommands(standard),
              (std::vector<int>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664, 126}));
    EXPECT_EQ(ToolBarCommands(generate), (std::vector<int>{32771, 32772, 32773}));
    EXPECT_EQ(frame->Action(CommandId::Customize)->text(), QStringLiteral("Customize..."));
    for (QToolBar* bar : {standard, generate})
        for (QAction* action : bar->actions())
            if (!action->isSeparator()) {
                EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
            }
    // The Generate icons are drawn, not blank.
    const QImage line = frame->Action(CommandId::GenerateTestLine)->icon().pixmap(16, 16).toImage();
    // Counts the pixels that are more than half opaque. The loops use the image's own width and
    // height, since a pixmap may come back in a size other than the one asked for.
    int inked = 0;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x)
            inked += qAlpha(line.pixel(x, y)) > 128;
    EXPECT_GT(inked, 20);
}

TEST_F(MainFrameTest, TheViewMenuAndTheBarsContextMenuListTheBarsAndThePane)
{
    frame->show();
    // createPopupMenu hands the menu over to its caller, so the unique_ptr has to delete it.
    std::unique_ptr<QMenu> popup(frame->createPopupMenu());
    EXPECT_EQ(MenuItems(popup.get()), (QStringList{"Standard", "Generate", "Output", "Results", "-", "Customize..."}));

    QMenu* list = SubMenu(TopMenu(*frame, QStringLiteral("&View")), QStringLiteral("&Toolbars and Docking Windows"));
    ASSERT_NE(list, nullptr);
    // QMenu emits this signal just before it opens. Emitting it here lets the submenu bring its
    // list up to date without putting a popup on screen.
    emit list->aboutToShow();
    EXPECT_EQ(MenuItems(list), MenuItems(popup.get()));

    QToolBar* generate = frame->ToolBars()->ToolBar(ToolBarSet::kGenerateBar);
    // The indexes follow the list checked above: 1 is Generate and 2 is Output. Each entry is
    // triggered twice, so the bar and the pane end as they began.
    popup->actions().at(1)->trigger();
    EXPECT_FALSE(generate->isVisible());
    popup->actions().at(1)->trigger();
    EXPECT_TRUE(generate->isVisible());
    popup->actions().at(2)->trigger();
    EXPECT_FALSE(frame->OutputPane()->isVisible());
    popup->actions().at(2)->trigger();
    EXPECT_TRUE(frame->OutputPane()->isVisible());
    // Hiding and showing the pane must not move it out of its place at the bottom.
    EXPECT_EQ(frame->dockWidgetArea(frame->OutputPane()), Qt::BottomDockWidgetArea);
}

TEST_F(MainFrameTest, F6AndShiftF6MoveTheFocusBetweenTheFormAndTheOutputPane)
{
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->View()->setFocus();
    auto inPane = [&] { return frame->OutputPane()->isAncestorOf(QApplication::focusWidget()); };
    auto inView = [&] {
        // isAncestorOf is false for a widget and itself, so focus on the view itself needs its own
        // comparison.
        QWidget* focus = QApplication::focusWidget();
        return focus == frame->View() || frame->View()->isAncestorOf(focus);
    };
    ASSERT_TRUE(inView());
    QTest::keyClick(frame, Qt::Key_F6);
    EXPECT_TRUE(inPane());
    // From here the keys go to the widget that has the focus, as real key presses do, so the test
    // also fails if that widget keeps F6 for itself. With two places to go, either key leads to
    // the other one: form, pane, form, pane, form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(inView());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(inPane());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(inView());
}

TEST_F(MainFrameTest, TheWorkspaceIsRestoredOnTheNextStart)
{
    frame->show();
    frame->ToolBars()->ToolBar(ToolBarSet::kGenerateBar)->hide();
    frame->OutputPane()->hide();
    frame->Action(CommandId::ViewStatusBar)->trigger();
    frame->resize(900, 640);
    // The first session has to end properly and its application be destroyed before the second
    // starts. From the reset on, frame must not be used; the new window is reached through
    // restored.
    ASSERT_TRUE(Quit(*app));
    app.reset();

    auto again = Start();
    ASSERT_NE(again, nullptr);
    CMainFrame* restored = again->MainFrame();
    // Shown before the checks, because isVisible is false for every child of a window that is not
    // on screen, which would make the hidden bars look restored in any case.
    restored->show();
    EXPECT_FALSE(restored->ToolBars()->ToolBar(ToolBarSet::kGenerateBar)->isVisible());
    EXPECT_TRUE(restored->ToolBars()->ToolBar(ToolBarSet::kStandardBar)->isVisible());
    EXPECT_FALSE(restored->OutputPane()->isVisible());
    EXPECT_FALSE(restored->statusBar()->isVisible());
    // The check mark in the menu has to agree with the hidden bar, or the next trigger would go
    // the wrong way.
    EXPECT_FALSE(restored->Action(CommandId::ViewStatusBar)->isChecked());
    EXPECT_EQ(restored->size(), QSize(900, 640));
}

} // namespace
