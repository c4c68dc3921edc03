// Start-up: the first start on empty settings, the stored look, a file
// named on the command line, and the command line itself.
#include "ShellTestSupport.h"

#include <QActionGroup>

#include "shell/AppLook.h"
#include "shell/OutputWnd.h"
#include "shell/ShellActions.h"

namespace {

// Returns the ids of all ticked look entries, not just the first, so that a test can tell one mark
// from none or several. Each action carries its look id in data().
std::vector<int> CheckedLooks(const CMainFrame& frame)
{
    std::vector<int> checked;
    for (QAction* look : frame.Actions()->LookGroup()->actions())
        if (look->isChecked())
            checked.push_back(look->data().toInt());
    return checked;
}

using StartTest = ShellTest;

TEST_F(StartTest, FirstStartWritesTheDefaultLookBeforeTheWindowShowsAndListsNoRecentFile)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    const CMainFrame& frame = *app->MainFrame();
    // Start() returns before the window is shown, so the settings read next were written ahead of
    // it.
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(Stored(QStringLiteral("ApplicationLook")).toInt(), 214);
    EXPECT_EQ(frame.AppLook(), 214);
    EXPECT_EQ(CheckedLooks(frame), std::vector<int>{214});
    // The palette belongs to the whole application, so this shows that the look was applied as
    // well as stored.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppLook::Palette(214).color(QPalette::Window));

    QMenu* file = TopMenu(frame, QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    // MenuItems() adds the suffix to a disabled entry. With no recent files, a greyed placeholder
    // takes their place.
    EXPECT_TRUE(MenuItems(file).contains(QStringLiteral("Recent File (grayed)")));
    EXPECT_TRUE(app->RecentFiles().Files().isEmpty());

    EXPECT_TRUE(app->Document()->m_points.empty());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled[*] - Halvemorrin"));
    EXPECT_FALSE(frame.isWindowModified());
    EXPECT_EQ(frame.OutputPane()->ReportList()->Count(), 0);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// The id serves three ends: it is the command that picks the look, the value stored in the
// settings and the number AppLook takes. Changing one would make stored settings mean another
// look.
struct LookCase {
    const char* menuText;
    int id;
};

class LookChoiceTest : public ShellTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookChoiceTest, StoresTheCommandIdMarksItAndSurvivesARestart)
{
    const LookCase look = GetParam();
    {
        // The inner block destroys this application before the next one starts, so the look can
        // reach the second one only through the settings.
        auto app = Start();
        ASSERT_NE(app, nullptr);
        QAction* action = app->MainFrame()->Action(CommandId(look.id));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(look.menuText));
        action->trigger();
        // Read before Quit, so the choice has to be stored when it is made, not on exit.
        EXPECT_EQ(Stored(QStringLiteral("ApplicationLook")).toInt(), look.id);
        EXPECT_EQ(CheckedLooks(*app->MainFrame()), std::vector<int>{look.id});
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  AppLook::Palette(look.id).color(QPalette::Window));
        ASSERT_TRUE(Quit(*app));
    }
    auto again = Start();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->MainFrame()->AppLook(), look.id);
    EXPECT_EQ(CheckedLooks(*again->MainFrame()), std::vector<int>{look.id});
}

INSTANTIATE_TEST_SUITE_P(Looks, LookChoiceTest,
                         ::testing::Values(LookCase{"Windows &2000", 210}, LookCase{"Office &XP", 211},
                                           LookCase{"&Windows XP", 212}, LookCase{"Office 200&3", 213},
                                           LookCase{"Visual Studio.NET 200&5", 214},
                                           LookCase{"&Blue Style", 215}, LookCase{"B&lack Style", 216},
                                           LookCase{"&Silver Style", 217}, LookCase{"&Aqua Style", 218}),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. The menu texts hold spaces and &, so the id is used, as in
                             // Look210.
                             return "Look" + std::to_string(info.param.id);
                         });

TEST_F(StartTest, SilverIsGreyAndAquaIsBlueGreenNotTheReverse)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    app->MainFrame()->Action(CommandId::LookOffice2007Silver)->trigger();
    const QColor silver = QApplication::palette().color(QPalette::Window);
    app->MainFrame()->Action(CommandId::LookOffice2007Aqua)->trigger();
    const QColor aqua = QApplication::palette().color(QPalette::Window);

    // Saturation runs from 0 to 255, so below 25 is less than a tenth and looks grey. Aqua must be
    // above that before its hue means anything; 170 to 210 degrees lies around cyan.
    EXPECT_LT(silver.hsvSaturation(), 25) << silver.name().toStdString();
    EXPECT_GT(aqua.hsvSaturation(), 25) << aqua.name().toStdString();
    EXPECT_GE(aqua.hsvHue(), 170);
    EXPECT_LE(aqua.hsvHue(), 210);
    // Aqua was picked last, so its id is the one stored.
    EXPECT_EQ(Stored(QStringLiteral("ApplicationLook")).toInt(), 218);
}

TEST_F(StartTest, AStoredLookOutsideTheNineGetsOffice2007WithNoMarkAndIsWrittenBackUnchanged)
{
    // Has to come before Start(), which reads the look.
    Store(QStringLiteral("ApplicationLook"), 300);
    auto app = Start();
    ASSERT_NE(app, nullptr);
    // The frame keeps the number as stored, although it is drawn with another look. No menu entry
    // has the id 300, so none is ticked.
    EXPECT_EQ(app->MainFrame()->AppLook(), 300);
    EXPECT_TRUE(CheckedLooks(*app->MainFrame()).empty());
    // The Office 2007 look in its scheme so far: blue, unless one was chosen.
    const QColor window = QApplication::palette().color(QPalette::Window);
    // An unknown look takes the Office 2007 scheme applied last in this process, which earlier
    // tests may have changed. Hence either blue or whatever Resolved() gives now is accepted.
    EXPECT_TRUE(window == AppLook::Palette(215).color(QPalette::Window)
                || window == AppLook::Palette(AppLook::Resolved(300)).color(QPalette::Window));
    EXPECT_EQ(AppLook::StyleName(300), AppLook::StyleName(215));
    EXPECT_EQ(Stored(QStringLiteral("ApplicationLook")).toInt(), 300);
    ASSERT_TRUE(Quit(*app));
    EXPECT_EQ(Stored(QStringLiteral("ApplicationLook")).toInt(), 300);
}

TEST_F(StartTest, AStoredLookThatIsNoNumberFallsBackTo214)
{
    Store(QStringLiteral("ApplicationLook"), QStringLiteral("purple"));
    auto app = Start();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->MainFrame()->AppLook(), 214);
    // Unlike an unknown number, which is kept, a value that can't be read as a number is replaced
    // in the settings by the default.
    EXPECT_EQ(Stored(QStringLiteral("ApplicationLook")).toInt(), 214);
}

TEST_F(StartTest, AFileOnTheCommandLineOpensAsTheFirstDocument)
{
    const QString path = WriteCircle(QStringLiteral("ring.txt"));
    auto app = Start(path);
    ASSERT_NE(app, nullptr);
    const CHalvemorrinDoc& doc = *app->Document();
    EXPECT_EQ(doc.GetPathName(), path);
    // Four points of two numbers each.
    EXPECT_EQ(doc.m_points.size(), 8u);
    EXPECT_FALSE(doc.IsModified());
    // An empty start leaves the report with no lines, so lines here show that the opened points
    // were also evaluated.
    EXPECT_GT(app->MainFrame()->OutputPane()->ReportList()->Count(), 1);
    EXPECT_EQ(app->MainFrame()->windowTitle(), QStringLiteral("ring.txt[*] - Halvemorrin"));
    EXPECT_EQ(app->RecentFiles().Files(), QStringList{path});
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(StartTest, AFileWhoseReadingIsCancelledStartsWithAnEmptyDocument)
{
    const QString path = WriteCircle(QStringLiteral("ring.txt"));
    prompts.cancelWork = 1;
    auto app = Start(path);
    // Cancelling the reading is not a failure: the application still starts, where a rejected file
    // would give null.
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->Document()->m_points.empty());
    EXPECT_TRUE(app->Document()->GetPathName().isEmpty());
    EXPECT_EQ(app->MainFrame()->windowTitle(), QStringLiteral("Untitled[*] - Halvemorrin"));
    EXPECT_TRUE(app->RecentFiles().Files().isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(StartTest, AFileTheDocumentRejectsShowsItsMessageAndEndsTheStart)
{
    // Two ways to fail: a file that opens but breaks off, announcing three points and giving one
    // before a line that is none, and a file that isn't there.
    const struct {
        const char* name;
        QByteArray content;  // empty: no such file
        const char* message;
    } cases[] = {
        {"words.txt", "3\n1,2\nnot a point\n", "File is not in the expected format"},
        {"missing.txt", {}, "Cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors add up over the rows, and each row must show exactly one.
        prompts.errors.clear();
        // The missing case gets just a path in the test folder, and nothing is written there.
        const QString path =
            c.content.isEmpty() ? dir.filePath(QLatin1String(c.name)) : WriteFile(QLatin1String(c.name), c.content);
        EXPECT_EQ(Start(path), nullptr);
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_TRUE(prompts.errors.front().contains(QLatin1String(c.message)))
            << prompts.errors.front().toStdString();
        // A rejected file must not enter the recent files, or the next start would offer it.
        EXPECT_FALSE(Stored(QStringLiteral("Recent File List/File1")).isValid());
    }
}

// One command line and the expected result. The arguments include the program name in front, as
// main() receives them.
struct CommandLineCase {
    QStringList arguments;
    WindowArguments::Action action;
    const char* file;
    const char* textPart;
};

TEST(CommandLine, AnswersOrRunsAsAsked)
{
    using A = WindowArguments::Action;
    // After -- everything is a file name, which is how a name starting with a dash can be opened.
    // A second file or an unknown option is an error, and no file name is handed on then.
    const CommandLineCase cases[] = {
        {{"halvemorrin"}, A::Run, "", ""},
        {{"halvemorrin", "examples/circle.txt"}, A::Run, "examples/circle.txt", ""},
        {{"halvemorrin", "--", "-odd name.txt"}, A::Run, "-odd name.txt", ""},
        {{"halvemorrin", "--help"}, A::ShowHelp, "", "Usage: halvemorrin [options] [file]"},
        {{"/usr/bin/halvemorrin", "-h"}, A::ShowHelp, "", "--version"},
        {{"halvemorrin", "--version"}, A::ShowVersion, "", "Halvemorrin 1.0.0.1"},
        {{"halvemorrin", "-v"}, A::ShowVersion, "", "1.0.0.1"},
        {{"halvemorrin", "a.txt", "b.txt"}, A::Error, "", "one points file at a time"},
        {{"halvemorrin", "--frobnicate"}, A::Error, "", "--help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // The parser returns its answer and the text to show instead of printing or exiting, so
        // all rows can run in one process.
        const WindowArguments info = ParseWindowArguments(c.arguments);
        EXPECT_EQ(info.action, c.action);
        EXPECT_EQ(info.fileName, QString::fromUtf8(c.file));
        EXPECT_TRUE(info.text.contains(QString::fromUtf8(c.textPart))) << info.text.toStdString();
    }
}

} // namespace
