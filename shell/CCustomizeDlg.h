#pragma once

#include <QDialog>

#include "shell/CommandIds.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class ShellActions;
class ToolBarSet;
struct ShellPrompts;

// "Customize": shows or hides each toolbar, makes, renames and deletes the
// user's own toolbars, resets the standard ones, and puts commands on a
// toolbar or takes them off. It is modeless and changes the toolbars at
// once; every change goes through the ToolBarSet, and the dialog shows what
// the set holds after each one.
//
// Controls by objectName: "tabs"; on the Toolbars page "toolBarList",
// "newButton", "renameButton", "deleteButton", "resetButton"; on the
// Commands page "categoryList", "commandList", "toolBarCombo", "buttonList",
// "addButton", "removeButton", "separatorButton", "upButton", "downButton",
// "imageCombo"; "closeButton".
class CCustomizeDlg : public QDialog {
    Q_OBJECT

public:
    CCustomizeDlg(ToolBarSet* toolBars, ShellActions* actions, const ShellPrompts* prompts,
                  QWidget* parent = nullptr);

    // The toolbar chosen on the Toolbars page (0 for none).
    int SelectedToolBar() const;
    void SelectToolBar(int barId);

private:
    QWidget* MakeToolBarsPage();
    QWidget* MakeCommandsPage();

    void Refresh();
    void RefreshToolBarList();
    void RefreshCommands();
    void RefreshButtons();
    void UpdateButtons();

    void OnNew();
    void OnRename();
    void OnDelete();
    void OnReset();
    void OnToolBarChecked(int row);
    void OnAdd();
    void OnRemove();
    void OnAddSeparator();
    void OnMove(int step);
    void OnImageChosen(int index);

    int EditedToolBar() const;
    CommandId SelectedCommand() const;

    ToolBarSet* m_toolBars;
    ShellActions* m_actions;
    const ShellPrompts* m_prompts;
    bool m_refreshing = false;

    QTabWidget* m_tabs;
    QListWidget* m_toolBarList;
    QPushButton* m_newButton;
    QPushButton* m_renameButton;
    QPushButton* m_deleteButton;
    QPushButton* m_resetButton;

    QListWidget* m_categoryList;
    QListWidget* m_commandList;
    QComboBox* m_toolBarCombo;
    QListWidget* m_buttonList;
    QPushButton* m_addButton;
    QPushButton* m_removeButton;
    QPushButton* m_separatorButton;
    QPushButton* m_upButton;
    QPushButton* m_downButton;
    QComboBox* m_imageCombo;
};
