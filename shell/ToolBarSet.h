#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <map>
#include <vector>

#include "shell/CommandIds.h"

class QMainWindow;
class QSettings;
class QToolBar;
class ShellActions;

// The main window's toolbars and what is on them: the two standard ones
// ("Standard" and "Generate") and up to ten of the user's own (ids 59432 ...
// 59441). Every change goes through here, so the customise dialog only
// asks and shows, and the layout can be saved and restored.
//
// A toolbar holds each command at most once (a Qt widget shows an action
// once) and any number of separators. The Standard toolbar and every user
// toolbar end in the "Customize..." button, which is not part of the
// editable layout.
class ToolBarSet : public QObject {
    Q_OBJECT

public:
    static constexpr int kStandardBar = 128;
    static constexpr int kGenerateBar = 313;
    static constexpr int kMaxUserBars =
        ToInt(CommandId::LastUserToolBar) - ToInt(CommandId::FirstUserToolBar) + 1;

    struct Bar {
        int id = 0;
        QString name;
        std::vector<CommandId> commands;  // CommandId::None is a separator
        bool user = false;
        QToolBar* toolBar = nullptr;
    };

    ToolBarSet(QMainWindow* window, ShellActions* actions, QObject* parent = nullptr);
    ~ToolBarSet() override;

    // The layout a standard toolbar starts with and returns to on reset.
    static std::vector<CommandId> DefaultCommands(int barId);

    // The bars in the order they were made: the standard ones first.
    const std::vector<Bar>& Bars() const { return m_bars; }
    const Bar* Find(int barId) const;
    QToolBar* ToolBar(int barId) const;
    static bool IsUserBar(int barId);

    // Whether a command may be put on a toolbar.
    bool IsToolBarCommand(CommandId command) const;

    // A new, empty, shown user toolbar; its id, or 0 when all ten exist or
    // the name is blank.
    int CreateUserToolBar(const QString& name);
    // The first "Custom n" no toolbar is called yet.
    QString SuggestedName() const;
    // User toolbars only; a blank name is refused.
    bool RenameToolBar(int barId, const QString& name);
    bool DeleteToolBar(int barId);
    // Standard toolbars only: back to the default layout.
    bool ResetToolBar(int barId);

    // Puts a command (or a separator, CommandId::None) before `position`
    // (clamped to the end); refused for a command already on that bar.
    bool InsertCommand(int barId, int position, CommandId command);
    bool RemoveCommand(int barId, int position);
    bool MoveCommand(int barId, int from, int to);

    // Images for the user's buttons, from the bitmap strip "UserImages.bmp"
    // (16 by 15 pixels each). A missing or unreadable file gives none.
    bool LoadUserImages(const QString& path);
    const std::vector<QIcon>& UserImages() const { return m_userImages; }
    // Gives the command user image `index`, or its own icon back for -1.
    bool SetCommandImage(CommandId command, int index);
    int CommandImage(CommandId command) const;

    void Save(QSettings& settings) const;
    // Replaces the layout with the saved one; missing or damaged entries
    // fall back to the defaults and are skipped, never fatal.
    void Load(QSettings& settings);

signals:
    void changed();

private:
    Bar* FindBar(int barId);
    QToolBar* MakeToolBar(int barId, const QString& name);
    void Rebuild(Bar& bar);
    void ApplyImage(CommandId command);
    void RemoveUserBars();
    std::vector<CommandId> Parse(const QString& text) const;

    QMainWindow* m_window;
    ShellActions* m_actions;
    std::vector<Bar> m_bars;
    std::vector<QIcon> m_userImages;
    std::map<int, int> m_commandImages;    // command -> user image
    std::map<int, QIcon> m_originalIcons;  // command -> its own icon
};
