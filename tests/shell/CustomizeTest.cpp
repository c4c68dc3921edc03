// Customising the toolbars: the dialog, the user's own toolbars and what is
// on them, their survival across restarts, and the optional user images.
#include "ShellTestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "shell/CCustomizeDlg.h"
#include "shell/ShellActions.h"
#include "shell/ToolBarSet.h"

namespace {

// Drives toolbar customising as a user would, through the dialog's named widgets, and also
// directly through the window's ToolBarSet. Toolbars are compared as lists of command ids, in
// which 0 is a separator and 126 the customise button. Restart() quits the application and starts
// it again, so what a test sees afterwards has come through the saved settings. Pointers to the
// dialog, toolbars or actions do not outlive a restart and are fetched again. Names and
// confirmations are queued in `prompts` before the click that asks for them. The user image tests
// build on the same fixture but start the application themselves.
class CustomizeTest : public ShellTest {
protected:
    void SetUp() override { Restart(); }

    void Restart()
    {
        // The first call finds no application and only starts one. Later calls quit and destroy
        // the old one before the new one is made, so two never run at once.
        if (app) {
            ASSERT_TRUE(Quit(*app));
            app.reset();
        }
        app = Start();
        ASSERT_NE(app, nullptr);
        frame = app->MainFrame();
        // A toolbar counts as visible only when its window is shown, and several tests ask
        // isVisible().
        frame->show();
    }

    // Goes through the menu command, and returns the dialog the window holds, so a second call
    // shows whether the open one is reused.
    CCustomizeDlg* OpenDialog()
    {
        frame->Action(CommandId::Customize)->trigger();
        return frame->CustomizeDialog();
    }

    template <typename T>
    T* Child(QWidget* parent, const char* name)
    {
        // The search goes through all levels below `parent`, so widgets on a tab page that is not
        // in front are found too. A missing one fails the test under its name.
        T* child = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // click() does nothing on a disabled button, so a button wrongly disabled shows up as a
    // missing effect.
    void Click(QWidget* dialog, const char* name) { Child<QPushButton>(dialog, name)->click(); }

    // Picks a command on the Commands page by its id.
    void PickCommand(QWidget* dialog, CommandId command)
    {
        // The category comes first, and the last one lists all commands, so the search below does
        // not depend on where a command belongs. A command that is not found leaves the selection
        // as it was.
        auto* categories = Child<QListWidget>(dialog, "categoryList");
        categories->setCurrentRow(categories->count() - 1);  // All Commands
        auto* commands = Child<QListWidget>(dialog, "commandList");
        for (int row = 0; row < commands->count(); ++row)
            if (commands->item(row)->data(Qt::UserRole).toInt() == ToInt(command))
                commands->setCurrentRow(row);
    }

    void EditToolBar(QWidget* dialog, int barId)
    {
        auto* combo = Child<QComboBox>(dialog, "toolBarCombo");
        // findData() gives -1 for a toolbar that is not offered, which clears the selection.
        combo->setCurrentIndex(combo->findData(barId));
    }

    // Reads the titles of the toolbar widgets themselves, so a rename has to reach the widget to
    // be seen here.
    std::vector<QString> UserToolBarNames() const
    {
        std::vector<QString> names;
        for (const auto& bar : frame->ToolBars()->Bars())
            if (bar.user)
                names.push_back(bar.toolBar->windowTitle());
        return names;
    }

    std::unique_ptr<CHalvemorrinApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(CustomizeTest, TheCustomizeCommandOpensOneModelessDialog)
{
    CCustomizeDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    // Asking again while the dialog is open must give the same one, not a second.
    EXPECT_EQ(OpenDialog(), dialog);
    auto* list = Child<QListWidget>(dialog, "toolBarList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Standard"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Generate"));

    // Unticking a toolbar hides it.
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(frame->ToolBars()->ToolBar(ToolBarSet::kGenerateBar)->isVisible());
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(frame->ToolBars()->ToolBar(ToolBarSet::kGenerateBar)->isVisible());
}

TEST_F(CustomizeTest, AToolbarMadeRenamedAndDeletedInTheDialogSurvivesRestarts)
{
    CCustomizeDlg* dialog = OpenDialog();
    prompts.texts = {QStringLiteral("Survey")};
    Click(dialog, "newButton");
    ASSERT_EQ(UserToolBarNames(), std::vector<QString>{"Survey"});
    QToolBar* survey = frame->ToolBars()->ToolBar(ToInt(CommandId::FirstUserToolBar));
    ASSERT_NE(survey, nullptr);
    EXPECT_TRUE(survey->isVisible());
    // A new toolbar is not empty: it starts with the customise button.
    EXPECT_EQ(ToolBarCommands(survey), std::vector<int>{126});

    dialog->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
    EditToolBar(dialog, ToInt(CommandId::FirstUserToolBar));
    PickCommand(dialog, CommandId::GenerateTestCircle);
    Click(dialog, "addButton");
    PickCommand(dialog, CommandId::FileSave);
    Click(dialog, "addButton");
    Click(dialog, "separatorButton");
    PickCommand(dialog, CommandId::AppAbout);
    Click(dialog, "addButton");
    // Additions go in before the customise button, which stays last: {126} becomes {32772, 126},
    // then {32772, 57603, 126}, and the separator and 57664 follow in the same way.
    EXPECT_EQ(ToolBarCommands(survey), (std::vector<int>{32772, 57603, 0, 57664, 126}));
    // A command already on the bar cannot go on it twice.
    EXPECT_FALSE(Child<QPushButton>(dialog, "addButton")->isEnabled());

    Restart();
    ASSERT_EQ(UserToolBarNames(), std::vector<QString>{"Survey"});
    // The restart destroyed the old toolbar, so the pointer has to be fetched anew.
    survey = frame->ToolBars()->ToolBar(ToInt(CommandId::FirstUserToolBar));
    EXPECT_EQ(ToolBarCommands(survey), (std::vector<int>{32772, 57603, 0, 57664, 126}));
    EXPECT_TRUE(survey->isVisible());
    // Its buttons work like the menu's.
    prompts.testPoints = TestPointsSettings::Defaults(Circle);
    survey->actions().front()->trigger();
    EXPECT_EQ(app->Document()->m_shape, Circle);
    EXPECT_EQ(app->Document()->m_points.size(), 40u);
    // The generated points are unsaved, so the next Restart() is asked about saving them; this
    // answer must be queued before it.
    prompts.saveAnswers = {ShellPrompts::SaveAnswer::No};

    dialog = OpenDialog();
    dialog->SelectToolBar(ToInt(CommandId::FirstUserToolBar));
    // One answer for each of the two clicks: the blank one gives an error and leaves the name
    // alone, the second is taken.
    prompts.texts = {QStringLiteral("   "), QStringLiteral("Field work")};
    Click(dialog, "renameButton");  // a blank name is refused
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(UserToolBarNames(), std::vector<QString>{"Survey"});
    Click(dialog, "renameButton");
    EXPECT_EQ(UserToolBarNames(), std::vector<QString>{"Field work"});

    Restart();
    EXPECT_EQ(UserToolBarNames(), std::vector<QString>{"Field work"});
    dialog = OpenDialog();
    dialog->SelectToolBar(ToInt(CommandId::FirstUserToolBar));
    // Likewise one answer per click: the first refuses the deletion, the second allows it.
    prompts.confirmations = {false, true};
    Click(dialog, "deleteButton");  // "No" keeps it
    EXPECT_EQ(UserToolBarNames().size(), 1u);
    Click(dialog, "deleteButton");
    EXPECT_TRUE(UserToolBarNames().empty());

    Restart();
    EXPECT_TRUE(UserToolBarNames().empty());
    EXPECT_EQ(frame->ToolBars()->Bars().size(), 2u);
}

TEST_F(CustomizeTest, TheStandardToolbarsCannotBeRenamedOrDeletedButCanBeReset)
{
    CCustomizeDlg* dialog = OpenDialog();
    dialog->SelectToolBar(ToolBarSet::kStandardBar);
    EXPECT_FALSE(Child<QPushButton>(dialog, "renameButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog, "deleteButton")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dialog, "resetButton")->isEnabled());

    ToolBarSet& set = *frame->ToolBars();
    EXPECT_FALSE(set.RenameToolBar(ToolBarSet::kStandardBar, QStringLiteral("Mine")));
    EXPECT_FALSE(set.DeleteToolBar(ToolBarSet::kGenerateBar));
    // Positions count separators too: after 57600, 57601, 57603 and 0, position 4 holds 57635.
    ASSERT_TRUE(set.RemoveCommand(ToolBarSet::kStandardBar, 4));  // Cut
    ASSERT_TRUE(set.InsertCommand(ToolBarSet::kGenerateBar, 0, CommandId::ToolsOptions));
    // The new command goes from the front to the end: {32781, 32771, 32772, 32773} becomes {32771,
    // 32772, 32773, 32781}. The target is the position it has afterwards.
    ASSERT_TRUE(set.MoveCommand(ToolBarSet::kGenerateBar, 0, 3));

    Restart();
    QToolBar* standard = frame->ToolBars()->ToolBar(ToolBarSet::kStandardBar);
    QToolBar* generate = frame->ToolBars()->ToolBar(ToolBarSet::kGenerateBar);
    EXPECT_EQ(ToolBarCommands(standard), (std::vector<int>{57600, 57601, 57603, 0, 57634, 57637, 0, 57607, 57664, 126}));
    EXPECT_EQ(ToolBarCommands(generate), (std::vector<int>{32771, 32772, 32773, 32781}));

    dialog = OpenDialog();
    dialog->SelectToolBar(ToolBarSet::kStandardBar);
    prompts.confirmations = {true};
    Click(dialog, "resetButton");
    // Reset brings 57635 back on the selected toolbar only; the change to the other one stays, as
    // the next check shows.
    EXPECT_EQ(ToolBarCommands(standard),
              (std::vector<int>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664, 126}));
    EXPECT_EQ(ToolBarCommands(generate), (std::vector<int>{32771, 32772, 32773, 32781}));
}

TEST_F(CustomizeTest, AtMostTenToolbarsOfTheUsersOwnWithTheReservedIds)
{
    ToolBarSet& set = *frame->ToolBars();
    std::vector<int> ids;
    for (int i = 0; i < ToolBarSet::kMaxUserBars; ++i)
        ids.push_back(set.CreateUserToolBar(set.SuggestedName()));
    std::vector<int> expected;
    // Ten ids in a row, 59432 to 59441, handed out in ascending order.
    for (int id = 59432; id <= 59441; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
    // With all ten ids in use, 0 says that no toolbar was made.
    EXPECT_EQ(set.CreateUserToolBar(QStringLiteral("Eleventh")), 0);
    CCustomizeDlg* dialog = OpenDialog();
    EXPECT_FALSE(Child<QPushButton>(dialog, "newButton")->isEnabled());

    // Each has the customise button, also after a restart.
    Restart();
    int users = 0;
    // `set` belonged to the application before the restart, so the toolbars are reached through
    // the new `frame`.
    for (const auto& bar : frame->ToolBars()->Bars()) {
        if (!bar.user)
            continue;
        ++users;
        EXPECT_EQ(ToolBarCommands(bar.toolBar), std::vector<int>{126}) << bar.name.toStdString();
    }
    EXPECT_EQ(users, 10);

    // A freed id is used again.
    ASSERT_TRUE(frame->ToolBars()->DeleteToolBar(59435));
    // The other nine ids are still taken, so the one just freed is the only one left to give.
    EXPECT_EQ(frame->ToolBars()->CreateUserToolBar(QStringLiteral("Again")), 59435);
}

TEST_F(CustomizeTest, DamagedToolbarSettingsAreSkippedNotFatal)
{
    // Restart() would leave no gap for damaging the settings. The application is ended first, so
    // that it cannot overwrite them with its own on the way out.
    ASSERT_TRUE(Quit(*app));
    app.reset();
    {
        // The block ends the life of this object before Start(), which makes sure the values have
        // been written to the file.
        QSettings settings(SettingsPath(), QSettings::IniFormat);
        // Read as 57600, 0, 57664: "abc" is no number, 99999 is not a known command, and the
        // second 57600 is a repeat. With the customise button added at the end, that is the list
        // expected below.
        settings.setValue(QStringLiteral("Toolbars/StandardToolBar"), QStringLiteral("57600 abc 99999 57600 0 57664"));
        settings.setValue(QStringLiteral("Toolbars/GenerateToolBar"), QString());
        settings.beginWriteArray(QStringLiteral("Toolbars/User"));
        // Only the first entry may survive. The others repeat its id, lie below or above 59432 to
        // 59441, have an id that is no number, or have a blank name. Of its commands, the repeated
        // 32771 and 57616 are dropped, which leaves 32771 and 126.
        const struct {
            QVariant id;
            QString name;
            QString commands;
        } bars[] = {
            {59432, QStringLiteral("Good"), QStringLiteral("32771 32771 126 57616")},
            {59432, QStringLiteral("Same id"), QString()},
            {5, QStringLiteral("Low id"), QString()},
            {59450, QStringLiteral("High id"), QString()},
            {QStringLiteral("x"), QStringLiteral("No id"), QString()},
            {59433, QStringLiteral("  "), QString()},
        };
        for (int i = 0; i < int(std::size(bars)); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("Id"), bars[i].id);
            settings.setValue(QStringLiteral("Name"), bars[i].name);
            settings.setValue(QStringLiteral("Commands"), bars[i].commands);
        }
        settings.endArray();
        // Neither value is something Qt can restore, and the start must succeed all the same.
        settings.setValue(QStringLiteral("Workspace/State"), QByteArray("not a window state"));
        settings.setValue(QStringLiteral("Workspace/Geometry"), QByteArray("\x01\x02"));
    }
    app = Start();
    ASSERT_NE(app, nullptr);
    frame = app->MainFrame();
    EXPECT_EQ(ToolBarCommands(frame->ToolBars()->ToolBar(ToolBarSet::kStandardBar)),
              (std::vector<int>{57600, 0, 57664, 126}));
    EXPECT_TRUE(ToolBarCommands(frame->ToolBars()->ToolBar(ToolBarSet::kGenerateBar)).empty());
    ASSERT_EQ(UserToolBarNames(), std::vector<QString>{"Good"});
    EXPECT_EQ(ToolBarCommands(frame->ToolBars()->ToolBar(59432)), (std::vector<int>{32771, 126}));
}

// A 16 x 15 strip of `count` images, image i filled with colours[i], on the
// classic transparent grey.
QImage Strip(const std::vector<QRgb>& colours)
{
    // Image i takes columns 16i to 16i + 15. Its colour fills x 3 to 12 and y 3 to 11 within them,
    // so the corner (0, 0) stays grey and the middle (8, 7) is coloured; the tests look at these
    // two points.
    QImage image(16 * int(colours.size()), 15, QImage::Format_RGB32);
    image.fill(qRgb(192, 192, 192));
    for (int i = 0; i < int(colours.size()); ++i)
        for (int y = 3; y < 12; ++y)
            for (int x = 3; x < 13; ++x)
                image.setPixel(16 * i + x, y, colours[std::size_t(i)]);
    return image;
}

QRgb Centre(const QIcon& icon)
{
    // (8, 7) lies well inside the coloured block of Strip(). The mask drops the alpha byte, so
    // only colours are compared, and expected values are masked the same way.
    return icon.pixmap(16, 15).toImage().pixel(8, 7) & RGB_MASK;
}

// Makes the temporary folder the current directory, where the image strip is looked for. SetUp()
// replaces the base one without calling it, so no application runs until a test has put its strip
// in place and calls Restart().
class UserImagesTest : public CustomizeTest {
protected:
    void SetUp() override
    {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow. This runs even when a test has failed.
    void TearDown() override { QDir::setCurrent(previous); }

    QString previous;
};

TEST_F(UserImagesTest, AMissingUserImagesFileIsNoError)
{
    Restart();
    EXPECT_TRUE(frame->ToolBars()->UserImages().empty());
    EXPECT_TRUE(prompts.errors.isEmpty());
    CCustomizeDlg* dialog = OpenDialog();
    // With a command selected, the lack of images is what must keep the choice disabled, not the
    // lack of a selection.
    PickCommand(dialog, CommandId::FileNew);
    EXPECT_FALSE(Child<QComboBox>(dialog, "imageCombo")->isEnabled());
}

TEST_F(UserImagesTest, UserImagesComeFromTheStripInTheCurrentDirectoryAndStayChosen)
{
    ASSERT_TRUE(Strip({qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255)}).save(dir.filePath("UserImages.bmp"), "BMP"));
    Restart();
    // Belongs to the running application, so it is not to be used after the next Restart().
    const auto& images = frame->ToolBars()->UserImages();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(Centre(images[1]), qRgb(0, 160, 0) & RGB_MASK);
    // The grey background is see-through.
    EXPECT_EQ(qAlpha(images[0].pixmap(16, 15).toImage().pixel(0, 0)), 0);

    CCustomizeDlg* dialog = OpenDialog();
    PickCommand(dialog, CommandId::GenerateTestLine);
    auto* combo = Child<QComboBox>(dialog, "imageCombo");
    ASSERT_TRUE(combo->isEnabled());
    ASSERT_EQ(combo->count(), 4);  // its own image and the three
    // Entry 0 is the command's own image, so entry 3 is image 2, the blue one.
    combo->setCurrentIndex(3);
    // Setting the index from code does not send activated(), which Qt keeps for the user's choice,
    // so it is sent by hand.
    emit combo->activated(3);
    QAction* line = frame->Action(CommandId::GenerateTestLine);
    EXPECT_EQ(Centre(line->icon()), qRgb(0, 0, 255) & RGB_MASK);

    Restart();
    line = frame->Action(CommandId::GenerateTestLine);
    // The choice is kept as an index into the strip, counted from 0.
    EXPECT_EQ(frame->ToolBars()->CommandImage(CommandId::GenerateTestLine), 2);
    EXPECT_EQ(Centre(line->icon()), qRgb(0, 0, 255) & RGB_MASK);

    // -1 gives the command its own image back. With three images the valid indexes are 0 to 2, so
    // 3 is refused below.
    ASSERT_TRUE(frame->ToolBars()->SetCommandImage(CommandId::GenerateTestLine, -1));
    EXPECT_NE(Centre(line->icon()), qRgb(0, 0, 255) & RGB_MASK);
    EXPECT_FALSE(frame->ToolBars()->SetCommandImage(CommandId::GenerateTestLine, 3));
}

TEST_F(UserImagesTest, ABrokenStripGivesNoImages)
{
    WriteFile(QStringLiteral("UserImages.bmp"), QByteArray("BM this is not a bitmap"));
    Restart();
    EXPECT_TRUE(frame->ToolBars()->UserImages().empty());
    // A strip that cannot be read counts as none, without a message to the user.
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(UserImagesTest, AStripOfMoreThan800KBIsNotRead)
{
    // Two good strips, one image apart, on either side of the limit of
    // 819,200 bytes: only the size can tell them apart.
    const QString path = dir.filePath(QStringLiteral("UserImages.bmp"));
    // Qt saves these images with 24 bits a pixel, so each one adds 16 x 15 x 3 = 720 bytes to the
    // 54 of the headers. 1137 images make 818,694 bytes, just within the limit, and 1138 make
    // 819,414, just over it.
    const struct {
        int images;
        bool read;
    } cases[] = {{1137, true}, {1138, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.images);
        ASSERT_TRUE(Strip(std::vector<QRgb>(std::size_t(c.images), qRgb(0, 0, 255))).save(path, "BMP"));
        // Makes sure the saved file really lies on the intended side of the limit, since the test
        // would otherwise prove nothing.
        ASSERT_EQ(QFileInfo(path).size() <= 819200, c.read) << QFileInfo(path).size();
        Restart();
        // A strip that is too large is left out as a whole, not cut down to the images that would
        // fit.
        EXPECT_EQ(frame->ToolBars()->UserImages().size(), c.read ? std::size_t(c.images) : 0u);
        EXPECT_TRUE(prompts.errors.isEmpty());
    }
}

} // namespace
