#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <vector>

#include "shell/CommandIds.h"

class QAction;
class QActionGroup;

// Every command of the main window as a QAction, made once from one table:
// its menu text with mnemonic, its shortcuts, its status-bar prompt and its
// tooltip, its icon and the menu it belongs to. The action carries its
// command id in data(), so toolbar layouts can name it.
//
// Cut, the one command without a handler, is made disabled and stays so;
// its shortcuts are shown in the menu but never taken from the window.
class ShellActions : public QObject {
    Q_OBJECT

public:
    explicit ShellActions(QObject* parent);

    // The action of a command; null for an id that is not a command.
    QAction* Action(CommandId id) const;
    QAction* Action(int id) const { return Action(CommandId(id)); }

    // The commands a toolbar may hold, grouped by menu, in menu order.
    struct Category {
        QString name;
        std::vector<CommandId> commands;
    };
    const std::vector<Category>& Categories() const { return m_categories; }

    // The nine looks, exclusive but allowing none checked (a stored look
    // outside 210 ... 218 marks none).
    QActionGroup* LookGroup() const { return m_lookGroup; }

    // The four recent-file entries, 57616 ... 57619.
    QAction* RecentFile(int index) const { return m_recentFiles[std::size_t(index)]; }

    // The status-bar prompt and the tooltip, split at "\n" as the string
    // table holds them.
    static void SetPrompt(QAction* action, const QString& prompt);

private:
    QAction* Make(CommandId id, const QString& text, const QString& prompt, const char* icon = nullptr);

    std::map<int, QAction*> m_actions;
    std::vector<Category> m_categories;
    QActionGroup* m_lookGroup;
    std::vector<QAction*> m_recentFiles;
};
