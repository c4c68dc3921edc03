#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>

#include <deque>
#include <memory>
#include <optional>

#include "document/CHalvemorrinDoc.h"
#include "document/WorkProgress.h"
#include "shell/AppSettings.h"
#include "shell/CHalvemorrinApp.h"
#include "shell/CMainFrame.h"
#include "shell/WindowArguments.h"
#include "shell/RecentFileList.h"
#include "shell/ShellPrompts.h"

// Canned answers for every prompt of the shell. A prompt that a test did
// not expect fails the test instead of blocking it.
struct FakePrompts {
    std::deque<ShellPrompts::SaveAnswer> saveAnswers;
    QStringList saveQuestions;  // the document names asked about
    std::deque<QString> openFiles;
    std::deque<QString> saveFiles;  // empty string: Cancel
    std::deque<QString> otherFiles;  // the other file dialogs, in order
    // Every file dialog shown: its kind and what it proposed.
    std::vector<std::pair<FileDialogKind, QString>> fileDialogs;
    QStringList errors;
    // Done while an error box is up: what the user sees meanwhile.
    std::function<void()> duringError;
    QStringList messages;  // the information boxes
    std::optional<PointListOptions> importOptions;  // none: Cancel
    QStringList importShown;  // the file names the import dialog showed
    std::vector<PointListOptions> importOffered;  // the options it started from
    int aboutShown = 0;
    std::deque<QString> texts;  // a null string: Cancel
    std::deque<bool> confirmations;
    QStringList questions;  // the Yes/No questions asked
    std::optional<TestPointsSettings> testPoints;  // none: Cancel
    int testPointsShown = 0;
    std::optional<std::pair<std::int32_t, std::int32_t>> options;  // none: Cancel
    std::optional<QString> printTo;  // a PDF file to print into; none: Cancel
    // The document's long work runs at once, on the test's thread; the
    // next `cancelWork` pieces of work are cancelled by the user.
    int cancelWork = 0;
    QStringList workTitles;
    // Done inside each piece of work, before it runs: what the user does
    // meanwhile.
    std::function<void()> duringWork;
    // The changed-on-disk question: its texts and the answers (true: Save).
    std::deque<bool> overwriteAnswers;
    QStringList overwriteQuestions;

    template <typename T>
    static T Take(std::deque<T>& answers, const char* what, T fallback)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected prompt: " << what;
            return fallback;
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    ShellPrompts Make()
    {
        ShellPrompts p;
        p.askSaveChanges = [this](QWidget*, const QString& name) {
            saveQuestions << name;
            return Take(saveAnswers, "save changes", ShellPrompts::SaveAnswer::Cancel);
        };
        p.chooseFile = [this](QWidget*, FileDialogKind kind, const QString& suggested) {
            fileDialogs.emplace_back(kind, suggested);
            switch (kind) {
            case FileDialogKind::OpenPoints:
                return Take(openFiles, "open", QString());
            case FileDialogKind::SavePoints:
                return Take(saveFiles, "save as", QString());
            default:
                return Take(otherFiles, "file dialog", QString());
            }
        };
        p.showError = [this](QWidget*, const QString& text) {
            errors << text;
            if (duringError)
                duringError();
        };
        p.showMessage = [this](QWidget*, const QString& text) { messages << text; };
        p.runImportDialog = [this](QWidget*, const QString& fileName, const std::string&, PointListOptions& options) {
            importShown << fileName;
            importOffered.push_back(options);
            if (!importOptions)
                return false;
            options = *importOptions;
            return true;
        };
        p.showAbout = [this](QWidget*) { ++aboutShown; };
        p.runTestPointsDialog = [this](QWidget*, TestPointsSettings& settings) {
            ++testPointsShown;
            if (!testPoints)
                return false;
            settings = *testPoints;
            return true;
        };
        p.runOptionsDialog = [this](QWidget*, OptionsSettings& settings) {
            if (!options)
                return false;
            settings.verbosity = options->first;
            settings.decimals = options->second;
            return true;
        };
        p.askText = [this](QWidget*, const QString&, const QString&,
                           const QString&) -> std::optional<QString> {
            const QString text = Take(texts, "text", QString());
            if (text.isNull())
                return std::nullopt;
            return text;
        };
        p.runPrintDialog = [this](QWidget*, QPrinter& printer) {
            if (!printTo)
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(*printTo);
            return true;
        };
        p.confirm = [this](QWidget*, const QString& text) {
            questions << text;
            return Take(confirmations, "confirm", false);
        };
        p.confirmOverwrite = [this](QWidget*, const QString& question) {
            overwriteQuestions << question;
            return Take(overwriteAnswers, "overwrite", false);
        };
        p.runWork = [this](QWidget*, const QString& title, WorkProgress& progress,
                           const std::function<void()>& work) {
            workTitles << title;
            if (duringWork)
                duringWork();
            if (cancelWork > 0) {
                --cancelWork;
                progress.Cancel();
            }
            work();
        };
        return p;
    }
};

// A fresh settings file per test, and starting, quitting and restarting
// the application on it.
class ShellTest : public ::testing::Test {
protected:
    QString SettingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

    // Starts the application (not shown); null when InitInstance failed.
    std::unique_ptr<CHalvemorrinApp> Start(const QString& file = QString())
    {
        auto app = std::make_unique<CHalvemorrinApp>(std::make_unique<AppSettings>(SettingsPath()),
                                                     prompts.Make());
        WindowArguments commandLine;
        commandLine.fileName = file;
        if (!app->InitInstance(commandLine))
            return nullptr;
        return app;
    }

    // Closes the main window as Exit and the close box do; true when it
    // closed (the save prompt can keep it open).
    static bool Quit(CHalvemorrinApp& app) { return app.MainFrame()->close(); }

    // What is stored, read afresh from the file.
    QVariant Stored(const QString& key) const
    {
        QSettings settings(SettingsPath(), QSettings::IniFormat);
        return settings.value(key);
    }

    void Store(const QString& key, const QVariant& value) const
    {
        QSettings settings(SettingsPath(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    QString WriteFile(const QString& name, const QByteArray& content) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QByteArray ReadFile(const QString& path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    QString WriteCircle(const QString& name) const
    {
        return WriteFile(name, "4\n10,0\n0,10\n-10,0\n0,-10.5\n");
    }

    QTemporaryDir dir;
    FakePrompts prompts;
};

// The visible items of a menu: "text\tshortcut", "-" for a separator,
// "text >" for a submenu; grayed items end in " (grayed)".
inline QStringList MenuItems(const QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            items << QStringLiteral("-");
            continue;
        }
        QString item = action->text();
        if (action->menu() != nullptr)
            item += QStringLiteral(" >");
        if (!action->shortcut().isEmpty())
            item += QLatin1Char('\t') + action->shortcut().toString();
        if (!action->isEnabled())
            item += QStringLiteral(" (grayed)");
        items << item;
    }
    return items;
}

inline QMenu* TopMenu(const CMainFrame& frame, const QString& title)
{
    for (QAction* action : frame.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

inline QMenu* SubMenu(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// The command ids on a toolbar, 0 for a separator.
inline std::vector<int> ToolBarCommands(const QToolBar* toolBar)
{
    std::vector<int> ids;
    for (QAction* action : toolBar->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}
