// Every menu path the README names ("File › Save As...", "the Tools menu")
// is one the window's menus have, spelt as they spell it.
#include "ShellTestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <vector>

namespace {

// A menu item's text as the user reads it: without the mnemonic's "&" and
// the shortcut after the tab.
QString Shown(const QAction* action)
{
    QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

// The item of `actions` whose text begins `rest`, followed by no further
// letter; the longest such one ("Save As..." rather than "Save").
const QAction* ItemAt(const QList<QAction*>& actions, const QString& rest)
{
    const QAction* best = nullptr;
    for (const QAction* action : actions) {
        const QString text = Shown(action);
        if (text.isEmpty() || !rest.startsWith(text))
            continue;
        if (rest.size() > text.size() && rest[text.size()].isLetterOrNumber())
            continue;
        if (best == nullptr || text.size() > Shown(best).size())
            best = action;
    }
    return best;
}

// The menu paths the text names: the problem with each that the menus do
// not have, empty when they all exist.
std::vector<std::string> MissingPaths(const CMainFrame& frame, const QString& readme)
{
    const QString text = readme.simplified();
    const QString arrow = QStringLiteral(" › ");
    std::vector<std::string> missing;
    // A path begins with a word before an arrow, outside the path read
    // before it (whose items may be several words).
    const QRegularExpression start(QStringLiteral("(?<![\\w&])(\\w+)") + QRegularExpression::escape(arrow));
    qsizetype readUntil = 0;
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() < readUntil)
            continue;
        readUntil = match.capturedEnd();
        const QString first = match.captured(1);
        QString rest = text.mid(match.capturedEnd());
        const QAction* top = ItemAt(frame.menuBar()->actions(), first);
        if (top == nullptr || Shown(top) != first) {
            missing.push_back("no menu \"" + first.toStdString() + "\" before: " + rest.left(40).toStdString());
            continue;
        }
        const QMenu* menu = top->menu();
        while (menu != nullptr) {
            const QAction* item = ItemAt(menu->actions(), rest);
            if (item == nullptr) {
                missing.push_back("no item in " + first.toStdString() + ": " + rest.left(40).toStdString());
                break;
            }
            rest = rest.mid(Shown(item).size());
            readUntil = text.size() - rest.size();
            // Only a submenu goes on; what follows an item (a dialog's
            // field) is no menu.
            if (item->menu() == nullptr || !rest.startsWith(arrow))
                break;
            rest = rest.mid(arrow.size());
            menu = item->menu();
        }
    }
    const QRegularExpression named(QStringLiteral("\\bthe (\\w+) menu\\b"));
    for (auto it = named.globalMatch(text); it.hasNext();) {
        const QString title = it.next().captured(1);
        const QAction* top = ItemAt(frame.menuBar()->actions(), title);
        if (top == nullptr || Shown(top) != title)
            missing.push_back("no menu \"" + title.toStdString() + "\"");
    }
    return missing;
}

class ReadmeMenusTest : public ShellTest {
protected:
    void SetUp() override
    {
        app = Start();
        ASSERT_NE(app, nullptr);
    }

    std::unique_ptr<CHalvemorrinApp> app;
};

TEST_F(ReadmeMenusTest, EveryMenuPathTheReadmeNamesExists)
{
    QFile file(QStringLiteral(HALVEMORRIN_README));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << HALVEMORRIN_README;
    const QString readme = QString::fromUtf8(file.readAll());
    ASSERT_GT(readme.count(QStringLiteral(" › ")), 10);
    EXPECT_EQ(MissingPaths(*app->MainFrame(), readme), std::vector<std::string>());
}

TEST_F(ReadmeMenusTest, PathsTheMenusDoNotHaveAreFound)
{
    const CMainFrame& frame = *app->MainFrame();
    const struct {
        const char* text;
        std::size_t missing;
    } cases[] = {
        {"File › Save As... writes", 0},
        {"View › Application Look › Office 2007 › Aqua Style", 0},
        {"Tools › Options › \"Adjustment method\"", 0},
        {"with the Tools menu", 0},
        {"the window (File › Exit) or", 0},
        {"Tools › Generate test points", 1},
        {"Tools › Generate Test Line and Tools › Generate Test Square", 1},
        {"File › Saves", 1},
        {"Plot › Zoom to fit", 1},
        {"View › Application Look › Office 2010", 1},
        {"with the Plot menu", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MissingPaths(frame, QString::fromUtf8(c.text)).size(), c.missing) << c.text;
}

} // namespace
