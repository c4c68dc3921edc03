/*
 * Lets the user edit toolbars on two pages: one shows, hides, creates, renames, deletes and resets
 * whole bars, the other changes the buttons on a bar and the images of commands. The dialog holds
 * no copy of the layout: handlers pass each edit to ToolBarSet, whose changed signal runs Refresh
 * to rebuild the lists. Each page has its own current bar, SelectedToolBar for the first and
 * EditedToolBar for the second. Rebuilding restores selections by id, and m_refreshing keeps
 * signals from the half-filled lists from being taken for user input. UpdateButtons then decides
 * which controls are usable.
 */
#include "shell/CCustomizeDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "shell/ShellActions.h"
#include "shell/ShellPrompts.h"
#include "shell/ToolBarSet.h"

namespace {

// The role holds a toolbar id in the toolbar list and a command id in the command and button
// lists.
constexpr int kIdRole = Qt::UserRole;

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one of
    // these.
    button->setAutoDefault(false);
    return button;
}

QListWidget* MakeList(const char* name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setIconSize(QSize(16, 16));
    return list;
}

// Draws a row's check box as in an unselected row: some styles draw the
// tick of a selected row in the selection's text colour, white on white.
class CheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paints the complete row first, check box included; the rest paints over
        // the check box alone, so the text keeps its selected look.
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem item = option;
        // `option` as passed in lacks the row's own data; this fills in the check state and the
        // features tested below.
        initStyleOption(&item, index);
        if (!(item.features & QStyleOptionViewItem::HasCheckIndicator))
            return;
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        QStyleOptionViewItem check = item;
        // Asking the style with the same item gives the place where the base class has just drawn
        // the box.
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
        check.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        check.state |= item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        // Wipes out the tick already drawn, which would otherwise show through around the new one.
        painter->fillRect(check.rect, option.palette.brush(QPalette::Base));
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }
};

// Commands without an image get a blank one, so all names line up.
QIcon ListIcon(const QAction* action)
{
    if (!action->icon().isNull())
        return action->icon();
    // The same 16 by 16 as the icon size MakeList sets.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

QString PlainText(const QAction* action)
{
    QString text = action->text();
    // Drops the shortcut marker, so "&Open" is listed as "Open".
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace

CCustomizeDlg::CCustomizeDlg(ToolBarSet* toolBars, ShellActions* actions, const ShellPrompts* prompts,
                             QWidget* parent)
    : QDialog(parent)
    , m_toolBars(toolBars)
    , m_actions(actions)
    , m_prompts(prompts)
    , m_tabs(new QTabWidget(this))
{
    setWindowTitle(tr("Customize"));
    setObjectName(QStringLiteral("CustomizeDialog"));
    m_tabs->setObjectName(QStringLiteral("tabs"));
    // Both pages must exist before the first Refresh, which fills widgets of each.
    m_tabs->addTab(MakeToolBarsPage(), tr("&Toolbars"));
    m_tabs->addTab(MakeCommandsPage(), tr("&Commands"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    // The handlers rely on this connection to show their edits; they do not rebuild the lists
    // themselves.
    connect(m_toolBars, &ToolBarSet::changed, this, &CCustomizeDlg::Refresh);
    Refresh();
    resize(560, 420);
}

QWidget* CCustomizeDlg::MakeToolBarsPage()
{
    auto* page = new QWidget(this);
    m_toolBarList = MakeList("toolBarList", page);
    // A view does not take ownership of its delegate, so the list is made its parent to delete it.
    m_toolBarList->setItemDelegate(new CheckDelegate(m_toolBarList));
    m_newButton = MakeButton(tr("&New..."), "newButton", page);
    m_renameButton = MakeButton(tr("&Rename..."), "renameButton", page);
    m_deleteButton = MakeButton(tr("&Delete"), "deleteButton", page);
    m_resetButton = MakeButton(tr("R&eset..."), "resetButton", page);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_newButton, m_renameButton, m_deleteButton, m_resetButton})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(tr("Toolbars:"), page), 0, 0);
    grid->addWidget(m_toolBarList, 1, 0);
    grid->addLayout(buttons, 1, 1);

    connect(m_newButton, &QPushButton::clicked, this, &CCustomizeDlg::OnNew);
    connect(m_renameButton, &QPushButton::clicked, this, &CCustomizeDlg::OnRename);
    connect(m_deleteButton, &QPushButton::clicked, this, &CCustomizeDlg::OnDelete);
    connect(m_resetButton, &QPushButton::clicked, this, &CCustomizeDlg::OnReset);
    connect(m_toolBarList, &QListWidget::currentRowChanged, this, &CCustomizeDlg::UpdateButtons);
    // itemChanged also fires when code fills the list or sets a check mark, not just on a click,
    // hence the m_refreshing test in OnToolBarChecked.
    connect(m_toolBarList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { OnToolBarChecked(m_toolBarList->row(item)); });
    return page;
}

QWidget* CCustomizeDlg::MakeCommandsPage()
{
    auto* page = new QWidget(this);
    m_categoryList = MakeList("categoryList", page);
    m_commandList = MakeList("commandList", page);
    m_toolBarCombo = new QComboBox(page);
    m_toolBarCombo->setObjectName(QStringLiteral("toolBarCombo"));
    m_buttonList = MakeList("buttonList", page);
    m_addButton = MakeButton(tr("&Add >"), "addButton", page);
    m_removeButton = MakeButton(tr("< &Remove"), "removeButton", page);
    m_separatorButton = MakeButton(tr("Add &Separator"), "separatorButton", page);
    m_upButton = MakeButton(tr("Move &Up"), "upButton", page);
    m_downButton = MakeButton(tr("Move &Down"), "downButton", page);
    m_imageCombo = new QComboBox(page);
    m_imageCombo->setObjectName(QStringLiteral("imageCombo"));
    m_imageCombo->setIconSize(QSize(16, 15));

    // A row number here doubles as the index into Categories(), and "All Commands" takes the row
    // one past the last category. RefreshCommands depends on this order, so the list must not be
    // sorted.
    for (const auto& category : m_actions->Categories())
        m_categoryList->addItem(category.name);
    m_categoryList->addItem(tr("All Commands"));
    // Set before the signals are connected, so that RefreshCommands does not run yet; the
    // constructor's Refresh does the first filling.
    m_categoryList->setCurrentRow(0);
    m_categoryList->setFixedWidth(m_categoryList->fontMetrics().horizontalAdvance(tr("All Commands")) + 24);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* button : {m_addButton, m_removeButton, m_separatorButton, m_upButton, m_downButton})
        middle->addWidget(button);
    middle->addStretch();

    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(tr("Categories:"), page), 0, 0);
    grid->addWidget(new QLabel(tr("Commands:"), page), 0, 1);
    auto* toolBarRow = new QHBoxLayout;
    toolBarRow->addWidget(new QLabel(tr("Toolbar:"), page));
    toolBarRow->addWidget(m_toolBarCombo, 1);
    grid->addLayout(toolBarRow, 0, 3);
    grid->addWidget(m_categoryList, 1, 0);
    grid->addWidget(m_commandList, 1, 1);
    grid->addLayout(middle, 1, 2);
    grid->addWidget(m_buttonList, 1, 3);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(new QLabel(tr("Button image:"), page));
    imageRow->addWidget(m_imageCombo, 1);
    grid->addLayout(imageRow, 2, 1);

    connect(m_categoryList, &QListWidget::currentRowChanged, this, &CCustomizeDlg::RefreshCommands);
    connect(m_commandList, &QListWidget::currentRowChanged, this, &CCustomizeDlg::UpdateButtons);
    connect(m_buttonList, &QListWidget::currentRowChanged, this, &CCustomizeDlg::UpdateButtons);
    connect(m_toolBarCombo, &QComboBox::currentIndexChanged, this, &CCustomizeDlg::RefreshButtons);
    connect(m_addButton, &QPushButton::clicked, this, &CCustomizeDlg::OnAdd);
    connect(m_removeButton, &QPushButton::clicked, this, &CCustomizeDlg::OnRemove);
    connect(m_separatorButton, &QPushButton::clicked, this, &CCustomizeDlg::OnAddSeparator);
    connect(m_upButton, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { OnMove(+1); });
    // `activated` comes from the user's choice alone. With currentIndexChanged, the index that
    // UpdateButtons sets would be written back as if the user had chosen it.
    connect(m_imageCombo, &QComboBox::activated, this, &CCustomizeDlg::OnImageChosen);
    return page;
}

int CCustomizeDlg::SelectedToolBar() const
{
    // 0 stands for no selection, and callers treat it as no bar.
    const QListWidgetItem* item = m_toolBarList->currentItem();
    return item == nullptr ? 0 : item->data(kIdRole).toInt();
}

void CCustomizeDlg::SelectToolBar(int barId)
{
    // Selects the bar on both pages. An id that is not listed leaves both selections as they are.
    for (int row = 0; row < m_toolBarList->count(); ++row)
        if (m_toolBarList->item(row)->data(kIdRole).toInt() == barId)
            m_toolBarList->setCurrentRow(row);
    const int index = m_toolBarCombo->findData(barId);
    if (index >= 0)
        m_toolBarCombo->setCurrentIndex(index);
}

int CCustomizeDlg::EditedToolBar() const
{
    // An empty combo box has no data, which converts to 0.
    return m_toolBarCombo->currentData().toInt();
}

CommandId CCustomizeDlg::SelectedCommand() const
{
    const QListWidgetItem* item = m_commandList->currentItem();
    return item == nullptr ? CommandId::None : CommandId(item->data(kIdRole).toInt());
}

void CCustomizeDlg::Refresh()
{
    // The toolbar list goes first, as it also fills the combo box from which RefreshButtons takes
    // the bar to show. The explicit RefreshButtons is needed because a combo index that ends up
    // unchanged sends no signal.
    RefreshToolBarList();
    RefreshCommands();
    RefreshButtons();
}

void CCustomizeDlg::RefreshToolBarList()
{
    // While this is set, OnToolBarChecked and RefreshButtons return at once, so clearing and
    // refilling neither toggles toolbars nor rebuilds the button list from a partly filled combo
    // box.
    m_refreshing = true;
    // Both ids are read before the clearing, which loses the current rows. Ids are kept rather
    // than rows because bars may have been added or removed.
    const int selected = SelectedToolBar();
    const int edited = EditedToolBar();
    m_toolBarList->clear();
    m_toolBarCombo->clear();
    for (const auto& bar : m_toolBars->Bars()) {
        auto* item = new QListWidgetItem(bar.name, m_toolBarList);
        item->setData(kIdRole, bar.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar.toolBar->toggleViewAction()->isChecked() ? Qt::Checked : Qt::Unchecked);
        m_toolBarCombo->addItem(bar.name, bar.id);
        // Follows bars shown or hidden outside this dialog. This line runs at every refresh, so
        // without UniqueConnection the connections would pile up and each change would rebuild the
        // list many times.
        connect(bar.toolBar, &QToolBar::visibilityChanged, this, &CCustomizeDlg::RefreshToolBarList,
                Qt::UniqueConnection);
    }
    m_refreshing = false;
    SelectToolBar(selected != 0 ? selected : ToolBarSet::kStandardBar);
    // Reached with no current row when the selected bar has just been deleted.
    if (m_toolBarList->currentRow() < 0)
        m_toolBarList->setCurrentRow(0);
    // SelectToolBar has moved the combo box as well, so the bar being edited is put back here; if
    // it is gone, the first bar takes its place.
    const int index = m_toolBarCombo->findData(edited);
    m_toolBarCombo->setCurrentIndex(index >= 0 ? index : 0);
    UpdateButtons();
}

void CCustomizeDlg::RefreshCommands()
{
    // Remembered by id, so the command stays selected if the newly chosen category also contains
    // it. Otherwise no row is current and SelectedCommand gives None.
    const CommandId selected = SelectedCommand();
    const int category = m_categoryList->currentRow();
    const auto& categories = m_actions->Categories();
    m_commandList->clear();
    for (int i = 0; i < int(categories.size()); ++i) {
        // With three categories, row 1 lists just the second one, while row 3, "All Commands",
        // lets all three through.
        if (category != i && category != int(categories.size()))
            continue;
        for (const CommandId command : categories[std::size_t(i)].commands) {
            const QAction* action = m_actions->Action(command);
            auto* item = new QListWidgetItem(ListIcon(action), PlainText(action), m_commandList);
            item->setData(kIdRole, ToInt(command));
            item->setToolTip(action->statusTip());
            if (command == selected)
                m_commandList->setCurrentItem(item);
        }
    }

    // Each row's data is the image index, with -1 for the command's own image. Labels count from
    // 1, so "User image 1" carries index 0.
    m_imageCombo->clear();
    m_imageCombo->addItem(tr("Its own image"), -1);
    for (int i = 0; i < int(m_toolBars->UserImages().size()); ++i)
        m_imageCombo->addItem(m_toolBars->UserImages()[std::size_t(i)], tr("User image %1").arg(i + 1), i);
    // Must follow the refilling, as it picks the image row that belongs to the selected command.
    UpdateButtons();
}

void CCustomizeDlg::RefreshButtons()
{
    if (m_refreshing)
        return;
    // Kept by position, not by command, since a bar can hold several separators that look alike.
    const int row = m_buttonList->currentRow();
    m_buttonList->clear();
    if (const ToolBarSet::Bar* bar = m_toolBars->Find(EditedToolBar())) {
        for (const CommandId command : bar->commands) {
            // A separator gets a row of its own, so row numbers equal positions in bar->commands.
            // OnAdd, OnRemove and OnMove pass rows on as positions because of this.
            if (command == CommandId::None) {
                auto* item = new QListWidgetItem(tr("(separator)"), m_buttonList);
                item->setData(kIdRole, 0);
                continue;
            }
            const QAction* action = m_actions->Action(command);
            auto* item = new QListWidgetItem(ListIcon(action), PlainText(action), m_buttonList);
            item->setData(kIdRole, ToInt(command));
        }
    }
    // Removing the last of five buttons leaves row 4 past the end, and row 3 is chosen instead. An
    // empty bar gives -1, no current row.
    m_buttonList->setCurrentRow(std::min(row, m_buttonList->count() - 1));
    UpdateButtons();
}

void CCustomizeDlg::UpdateButtons()
{
    // The first half concerns the bar selected on the Toolbars page, the part from `edited` on the
    // one in the combo box of the Commands page.
    const ToolBarSet::Bar* bar = m_toolBars->Find(SelectedToolBar());
    const bool user = bar != nullptr && bar->user;
    m_newButton->setEnabled(int(std::count_if(m_toolBars->Bars().begin(), m_toolBars->Bars().end(),
                                              [](const auto& b) { return b.user; }))
                            < ToolBarSet::kMaxUserBars);
    m_renameButton->setEnabled(user);
    m_deleteButton->setEnabled(user);
    // The counterpart of Rename and Delete: those are for the user's own bars, Reset for the
    // built-in ones.
    m_resetButton->setEnabled(bar != nullptr && !bar->user);

    const ToolBarSet::Bar* edited = m_toolBars->Find(EditedToolBar());
    const CommandId command = SelectedCommand();
    const int button = m_buttonList->currentRow();
    // A command already on the bar cannot be added again. Separators have their own button and no
    // such test, so a bar can take several.
    const bool onBar = edited != nullptr && command != CommandId::None
        && std::find(edited->commands.begin(), edited->commands.end(), command) != edited->commands.end();
    m_addButton->setEnabled(edited != nullptr && command != CommandId::None && !onBar);
    m_separatorButton->setEnabled(edited != nullptr);
    m_removeButton->setEnabled(edited != nullptr && button >= 0);
    m_upButton->setEnabled(edited != nullptr && button > 0);
    // Separators count too: with four entries, row 3 is the last and cannot move down.
    m_downButton->setEnabled(edited != nullptr && button >= 0 && button + 1 < int(edited->commands.size()));

    m_imageCombo->setEnabled(command != CommandId::None && !m_toolBars->UserImages().empty());
    const int image = m_imageCombo->findData(m_toolBars->CommandImage(command));
    // Row 0 is the command's own image, also used when the stored index is not among the listed
    // images.
    m_imageCombo->setCurrentIndex(image >= 0 ? image : 0);
}

void CCustomizeDlg::OnNew()
{
    const auto name =
        m_prompts->askText(this, tr("New Toolbar"), tr("Toolbar name:"), m_toolBars->SuggestedName());
    // An empty optional means the user cancelled, which is different from an empty name.
    if (!name)
        return;
    const int id = m_toolBars->CreateUserToolBar(*name);
    // 0 means the bar was refused. The name is tested first to choose the message; any other
    // refusal is reported as the limit on the number of bars.
    if (id == 0) {
        m_prompts->showError(this, name->trimmed().isEmpty()
                                       ? tr("A toolbar needs a name.")
                                       : tr("There can be at most %1 toolbars of your own.")
                                             .arg(ToolBarSet::kMaxUserBars));
        return;
    }
    // Has an effect only once a refresh has put the new bar in the lists.
    SelectToolBar(id);
}

void CCustomizeDlg::OnRename()
{
    const ToolBarSet::Bar* bar = m_toolBars->Find(SelectedToolBar());
    if (bar == nullptr || !bar->user)
        return;
    // After the prompt only the id is used, so nothing depends on `bar` still pointing to the same
    // entry when the user answers. OnDelete and OnReset do likewise.
    const int id = bar->id;
    const auto name = m_prompts->askText(this, tr("Rename Toolbar"), tr("Toolbar name:"), bar->name);
    if (!name)
        return;
    if (!m_toolBars->RenameToolBar(id, *name))
        m_prompts->showError(this, tr("A toolbar needs a name."));
}

void CCustomizeDlg::OnDelete()
{
    const ToolBarSet::Bar* bar = m_toolBars->Find(SelectedToolBar());
    if (bar == nullptr || !bar->user)
        return;
    const int id = bar->id;
    if (m_prompts->confirm(this, tr("Delete the toolbar \"%1\"?").arg(bar->name)))
        m_toolBars->DeleteToolBar(id);
}

void CCustomizeDlg::OnReset()
{
    const ToolBarSet::Bar* bar = m_toolBars->Find(SelectedToolBar());
    // The reverse of the test in OnDelete: a bar of the user's own has no original buttons to go
    // back to.
    if (bar == nullptr || bar->user)
        return;
    const int id = bar->id;
    if (m_prompts->confirm(this, tr("Reset the \"%1\" toolbar to its original buttons?").arg(bar->name)))
        m_toolBars->ResetToolBar(id);
}

void CCustomizeDlg::OnToolBarChecked(int row)
{
    if (m_refreshing || row < 0)
        return;
    const QListWidgetItem* item = m_toolBarList->item(row);
    // Kept as the last step: changing the visibility can run RefreshToolBarList, which clears the
    // list and deletes `item`.
    if (QToolBar* toolBar = m_toolBars->ToolBar(item->data(kIdRole).toInt()))
        toolBar->setVisible(item->checkState() == Qt::Checked);
}

void CCustomizeDlg::OnAdd()
{
    const int row = m_buttonList->currentRow();
    // The new button goes after the current one: with row 2 selected it lands at 3, and with no
    // selection it goes to the end.
    const int position = row < 0 ? m_buttonList->count() : row + 1;
    if (m_toolBars->InsertCommand(EditedToolBar(), position, SelectedCommand()))
        m_buttonList->setCurrentRow(position);
}

void CCustomizeDlg::OnRemove()
{
    // RefreshButtons keeps the row number, so the following button becomes current and repeated
    // clicks remove one after another.
    m_toolBars->RemoveCommand(EditedToolBar(), m_buttonList->currentRow());
}

void CCustomizeDlg::OnAddSeparator()
{
    const int row = m_buttonList->currentRow();
    const int position = row < 0 ? m_buttonList->count() : row + 1;
    // None is how a separator is stored in a bar's command list.
    if (m_toolBars->InsertCommand(EditedToolBar(), position, CommandId::None))
        m_buttonList->setCurrentRow(position);
}

void CCustomizeDlg::OnMove(int step)
{
    const int row = m_buttonList->currentRow();
    // `step` is -1 for up and +1 for down. The selection goes along with the button, so repeated
    // clicks keep moving the same one; a refused move leaves it where it was.
    if (m_toolBars->MoveCommand(EditedToolBar(), row, row + step))
        m_buttonList->setCurrentRow(row + step);
}

void CCustomizeDlg::OnImageChosen(int index)
{
    // Passes on the row's data, not the row: row 0 gives -1, row 1 gives image 0.
    m_toolBars->SetCommandImage(SelectedCommand(), m_imageCombo->itemData(index).toInt());
}
