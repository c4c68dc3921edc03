// The real prompts of ShellPrompts::Interactive, answered the ways a user
// leaves them: a button, Escape, or the title bar's close button. Leaving a
// question without answering it must never count as Yes or OK.
#include "shell/ShellPrompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace {

// How the user leaves the modal window.
enum class Leave { Escape, Close, Yes, No, Save, Enter };

void Act(QWidget* modal, Leave how)
{
    switch (how) {
    case Leave::Escape: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
        break;
    }
    case Leave::Close:
        modal->close();
        break;
    case Leave::Enter: {
        // Whatever the default button is.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
        break;
    }
    case Leave::Save: {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(QMessageBox::Save), nullptr);
        box->button(QMessageBox::Save)->click();
        break;
    }
    case Leave::Yes:
    case Leave::No: {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        box->button(how == Leave::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
        break;
    }
    }
}

// Runs `ask`, which opens a modal window, and leaves that window `how` as
// soon as it shows. Should the window outstay its answer, it is rejected
// after a while and the test fails, rather than waiting for ever.
// `look`, when given, sees the window first.
void WhileShown(Leave how, const std::function<void()>& ask,
                const std::function<void(QWidget*)>& look = std::function<void(QWidget*)>())
{
    QWidget* acted = nullptr;
    bool outstayed = false;
    QTimer poll;
    poll.setInterval(10);
    int ticksSinceAct = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (modal != acted) {
            acted = modal;
            ticksSinceAct = 0;
            if (look)
                look(modal);
            Act(modal, how);
        } else if (++ticksSinceAct > 200) {
            outstayed = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
        }
    });
    poll.start();
    ask();
    poll.stop();
    EXPECT_NE(acted, nullptr) << "no modal window was shown";
    EXPECT_FALSE(outstayed) << "the window stayed open";
}

TEST(InteractivePrompts, TheSavePromptIsCancelledByEscapeOrClosing)
{
    const ShellPrompts prompts = ShellPrompts::Interactive();
    const struct {
        Leave how;
        ShellPrompts::SaveAnswer answer;
    } cases[] = {
        {Leave::Escape, ShellPrompts::SaveAnswer::Cancel},
        {Leave::Close, ShellPrompts::SaveAnswer::Cancel},
        {Leave::Yes, ShellPrompts::SaveAnswer::Yes},
        {Leave::No, ShellPrompts::SaveAnswer::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.how));
        ShellPrompts::SaveAnswer answer = ShellPrompts::SaveAnswer::Yes;
        WhileShown(c.how, [&] { answer = prompts.askSaveChanges(nullptr, QStringLiteral("points.txt")); });
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(InteractivePrompts, AYesNoQuestionLeftUnansweredIsNo)
{
    const ShellPrompts prompts = ShellPrompts::Interactive();
    for (const Leave how : {Leave::Escape, Leave::Close}) {
        SCOPED_TRACE(int(how));
        bool yes = true;
        WhileShown(how, [&] { yes = prompts.confirm(nullptr, QStringLiteral("Delete the toolbar?")); });
        EXPECT_FALSE(yes);
    }
    bool yes = false;
    WhileShown(Leave::Yes, [&] { yes = prompts.confirm(nullptr, QStringLiteral("Delete the toolbar?")); });
    EXPECT_TRUE(yes);
}

// Overwriting what someone else saved takes the Save button itself: Enter,
// Escape and the close box keep their file.
TEST(InteractivePrompts, AChangedFileIsOverwrittenOnlyBySave)
{
    const ShellPrompts prompts = ShellPrompts::Interactive();
    const struct {
        Leave how;
        bool overwrite;
    } cases[] = {{Leave::Escape, false}, {Leave::Close, false}, {Leave::Enter, false}, {Leave::Save, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.how));
        bool overwrite = !c.overwrite;
        WhileShown(c.how, [&] {
            overwrite = prompts.confirmOverwrite(nullptr, QStringLiteral("The file has been changed on disk."));
        });
        EXPECT_EQ(overwrite, c.overwrite);
    }
}

TEST(InteractivePrompts, DialogsLeftByEscapeOrClosingChangeNothing)
{
    const ShellPrompts prompts = ShellPrompts::Interactive();
    for (const Leave how : {Leave::Escape, Leave::Close}) {
        SCOPED_TRACE(int(how));

        QString file = QStringLiteral("unchanged");
        WhileShown(how, [&] { file = prompts.chooseFile(nullptr, FileDialogKind::SavePoints, QString()); });
        EXPECT_TRUE(file.isEmpty());

        std::optional<QString> name = QStringLiteral("unchanged");
        WhileShown(how, [&] {
            name = prompts.askText(nullptr, QStringLiteral("Toolbar"), QStringLiteral("Name"), QStringLiteral("x"));
        });
        EXPECT_FALSE(name.has_value());

        TestPointsSettings settings = TestPointsSettings::Defaults(Circle);
        settings.count = 7;
        bool ok = true;
        WhileShown(how, [&] { ok = prompts.runTestPointsDialog(nullptr, settings); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(settings.count, 7);

        OptionsSettings options;
        options.verbosity = 3;
        options.decimals = 2;
        ok = true;
        WhileShown(how, [&] { ok = prompts.runOptionsDialog(nullptr, options); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(options.verbosity, 3);
        EXPECT_EQ(options.decimals, 2);

        // The error box and the About box only need to go away.
        WhileShown(how, [&] { prompts.showError(nullptr, QStringLiteral("Cannot open the file.")); });
        WhileShown(how, [&] { prompts.showAbout(nullptr); });
    }
}

// What a message box showed: its size, the screen's room and its text.
struct ShownBox {
    QSize size;
    QRect area;
    QString text;
    int labelWidth = 0;
    QFont font;
    Qt::TextFormat format = Qt::AutoText;
};

ShownBox Look(QWidget* modal)
{
    ShownBox shown;
    shown.size = modal->frameGeometry().size();
    shown.area = modal->screen()->availableGeometry();
    if (const auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        shown.text = label->text();
        shown.labelWidth = label->contentsRect().width();
        shown.font = label->font();
        shown.format = label->textFormat();
    }
    return shown;
}

// A refused file's line can be thousands of characters without a blank (a
// line of NUL bytes shown as \x00); the box still fits the screen, and
// every row of its text shows whole.
TEST(InteractivePrompts, MessageBoxesFitTheScreenWhateverTheirLines)
{
    const ShellPrompts prompts = ShellPrompts::Interactive();
    // The offscreen platform's screen is smaller than the box Qt would make
    // of a long line, 1000 pixels wide.
    ASSERT_LT(QGuiApplication::primaryScreen()->availableGeometry().width(), 1000);

    QString words;
    for (int i = 0; i < 400; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    QString manyLines;
    for (int i = 0; i < 400; ++i)
        manyLines += QStringLiteral("line %1\n").arg(i);
    const struct {
        const char* name;
        QString text;
        bool kept;  // shown as it is
    } cases[] = {
        {"short", QStringLiteral("Cannot open the file.\nIt does not exist."), true},
        {"one long word", QString(10000, QLatin1Char('x')), false},
        {"NUL bytes", QStringLiteral("Not a points file: line 2: \"") + QStringLiteral("\\x00").repeated(2500), false},
        {"long words", QStringLiteral("Cannot read \"/tmp/") + QString(3000, QLatin1Char('d')) + QStringLiteral("\": ") + words,
         false},
        {"many lines", manyLines, false},
        {"markup", QStringLiteral("line 3: \"<b>1</b>,2\""), true},
    };
    for (const auto& c : cases) {
        for (const bool error : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (error ? " error" : " message"));
            ShownBox shown;
            WhileShown(
                Leave::Enter,
                [&] {
                    if (error)
                        prompts.showError(nullptr, c.text);
                    else
                        prompts.showMessage(nullptr, c.text);
                },
                [&](QWidget* modal) { shown = Look(modal); });
            EXPECT_LE(shown.size.width(), shown.area.width());
            EXPECT_LE(shown.size.height(), shown.area.height());
            ASSERT_GT(shown.labelWidth, 0);
            // A file's line that looks like markup is shown as it is.
            EXPECT_EQ(shown.format, Qt::PlainText);
            const QFontMetrics metrics(shown.font);
            for (const QString& row : shown.text.split(QLatin1Char('\n')))
                EXPECT_LE(metrics.horizontalAdvance(row), shown.labelWidth) << row.left(40).toStdString();
            if (c.kept) {
                EXPECT_EQ(shown.text, c.text);
            } else {
                // The rows are the text's beginning, in order.
                const QString start = shown.text.section(QChar(0x2026), 0, 0).remove(QLatin1Char('\n'));
                EXPECT_GT(start.size(), 100);
                EXPECT_TRUE(QString(c.text).remove(QLatin1Char('\n')).startsWith(start));
            }
        }
    }
}

} // namespace
