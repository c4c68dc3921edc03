/*
 * Keeps the main window's toolbars as lists of command ids and rebuilds each Qt toolbar from its
 * list, so the list and not the widget is what gets edited and saved. The edits check their
 * arguments, change the list, call Rebuild() and emit changed() on success. The actions are shared
 * with the rest of the shell through ShellActions, so an icon replaced here changes wherever that
 * action is shown. Load() creates the user bars, which must happen before the window state is
 * restored, because Qt matches saved bars by object name.
 */
#include "shell/ToolBarSet.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QPixmap>
#include <QSettings>
#include <QToolBar>

#include <algorithm>

#include "shell/ShellActions.h"

namespace {

constexpr int kUserImageWidth = 16;
constexpr int kUserImageHeight = 15;
// A bigger file is not a toolbar strip; reading it could take long.
constexpr qint64 kMaxUserImagesBytes = 819200;
// The background colour of classic toolbar bitmaps, drawn transparent.
constexpr QRgb kTransparent = qRgb(192, 192, 192);

// Save() and Load() work inside this settings group; Save() empties it first, so other settings
// must not be kept here.
const QString kGroup = QStringLiteral("Toolbars");

// These names are also the settings keys of the two built-in bars, so changing one loses both the
// stored commands and the stored place of that bar.
QString ObjectName(int barId)
{
    switch (barId) {
    case ToolBarSet::kStandardBar:
        return QStringLiteral("StandardToolBar");
    case ToolBarSet::kGenerateBar:
        return QStringLiteral("GenerateToolBar");
    default:
        return QStringLiteral("UserToolBar%1").arg(barId);
    }
}

// Writes ids as decimal numbers with blanks between them, separators included as the number of
// CommandId::None. Parse() reads this form back.
QString Format(const std::vector<CommandId>& commands)
{
    QStringList parts;
    for (const CommandId command : commands)
        parts << QString::number(ToInt(command));
    return parts.join(QLatin1Char(' '));
}

// The Customize button is added by Rebuild() and is not part of a bar's command list, so it is
// neither saved nor counted in the positions that the editing methods take.
bool HasCustomizeButton(int barId)
{
    return barId != ToolBarSet::kGenerateBar;
}

} // namespace

ToolBarSet::ToolBarSet(QMainWindow* window, ShellActions* actions, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_actions(actions)
{
    // The built-in bars start with their default commands; a later Load() replaces the lists but
    // keeps these toolbar objects.
    for (const auto& [id, name] : {std::pair{kStandardBar, tr("Standard")},
                                   std::pair{kGenerateBar, tr("Generate")}}) {
        Bar bar;
        bar.id = id;
        bar.name = name;
        bar.commands = DefaultCommands(id);
        bar.toolBar = MakeToolBar(id, name);
        m_window->addToolBar(Qt::TopToolBarArea, bar.toolBar);
        m_bars.push_back(bar);
        Rebuild(m_bars.back());
    }
}

ToolBarSet::~ToolBarSet() = default;

// CommandId::None in a list stands for a separator. A bar that is not built in has no defaults and
// gets an empty list.
std::vector<CommandId> ToolBarSet::DefaultCommands(int barId)
{
    using C = CommandId;
    switch (barId) {
    case kStandardBar:
        return {C::FileNew, C::FileOpen, C::FileSave, C::None, C::EditCut, C::EditCopy, C::EditPaste,
                C::None, C::FilePrint, C::AppAbout};
    case kGenerateBar:
        return {C::GenerateTestLine, C::GenerateTestCircle, C::GenerateTestEllipse};
    default:
        return {};
    }
}

bool ToolBarSet::IsUserBar(int barId)
{
    return barId >= ToInt(CommandId::FirstUserToolBar) && barId <= ToInt(CommandId::LastUserToolBar);
}

// A command counts as allowed when one of the action categories lists it. Callers let
// CommandId::None through before asking, since a separator is no command.
bool ToolBarSet::IsToolBarCommand(CommandId command) const
{
    for (const auto& category : m_actions->Categories())
        if (std::find(category.commands.begin(), category.commands.end(), command) != category.commands.end())
            return true;
    return false;
}

const ToolBarSet::Bar* ToolBarSet::Find(int barId) const
{
    for (const Bar& bar : m_bars)
        if (bar.id == barId)
            return &bar;
    return nullptr;
}

// The cast is sound because this method is not const, so the bars it searches are not const
// either.
ToolBarSet::Bar* ToolBarSet::FindBar(int barId)
{
    return const_cast<Bar*>(Find(barId));
}

QToolBar* ToolBarSet::ToolBar(int barId) const
{
    const Bar* bar = Find(barId);
    return bar == nullptr ? nullptr : bar->toolBar;
}

QToolBar* ToolBarSet::MakeToolBar(int barId, const QString& name)
{
    auto* toolBar = new QToolBar(name, m_window);
    // The name identifies the bar in the saved window state.
    toolBar->setObjectName(ObjectName(barId));
    toolBar->setIconSize(QSize(16, 16));
    return toolBar;
}

// Starts from an empty toolbar each time, so the order on screen follows the list exactly. An id
// without an action is passed over but stays in the list.
void ToolBarSet::Rebuild(Bar& bar)
{
    bar.toolBar->clear();
    for (const CommandId command : bar.commands) {
        if (command == CommandId::None)
            bar.toolBar->addSeparator();
        else if (QAction* action = m_actions->Action(command))
            bar.toolBar->addAction(action);
    }
    if (HasCustomizeButton(bar.id))
        bar.toolBar->addAction(m_actions->Action(CommandId::Customize));
}

// Takes the lowest free number: with "Custom 1" and "Custom 3" present it gives "Custom 2". It
// ends because there are finitely many bars.
QString ToolBarSet::SuggestedName() const
{
    for (int n = 1;; ++n) {
        const QString name = tr("Custom %1").arg(n);
        if (std::none_of(m_bars.begin(), m_bars.end(), [&](const Bar& bar) { return bar.name == name; }))
            return name;
    }
}

// Returns the new bar's id, or 0 when the name is blank or the whole id range is taken. The lowest
// free id is used, so the id of a deleted bar, and with it the object name, can come back.
int ToolBarSet::CreateUserToolBar(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return 0;
    for (int id = ToInt(CommandId::FirstUserToolBar); id <= ToInt(CommandId::LastUserToolBar); ++id) {
        if (Find(id) != nullptr)
            continue;
        Bar bar;
        bar.id = id;
        bar.name = trimmed;
        bar.user = true;
        bar.toolBar = MakeToolBar(id, trimmed);
        m_window->addToolBar(Qt::TopToolBarArea, bar.toolBar);
        bar.toolBar->show();
        m_bars.push_back(bar);
        Rebuild(m_bars.back());
        emit changed();
        return id;
    }
    return 0;
}

// Only the visible title changes. The object name is built from the id, so the bar's place in a
// saved window state survives a rename.
bool ToolBarSet::RenameToolBar(int barId, const QString& name)
{
    Bar* bar = FindBar(barId);
    const QString trimmed = name.trimmed();
    if (bar == nullptr || !bar->user || trimmed.isEmpty())
        return false;
    bar->name = trimmed;
    bar->toolBar->setWindowTitle(trimmed);
    emit changed();
    return true;
}

bool ToolBarSet::DeleteToolBar(int barId)
{
    const auto found = std::find_if(m_bars.begin(), m_bars.end(),
                                    [&](const Bar& bar) { return bar.id == barId && bar.user; });
    if (found == m_bars.end())
        return false;
    // The pointer is copied before the erase, which invalidates the iterator. removeToolBar() only
    // hides the bar and takes it out of the layout, so it has to be deleted as well.
    QToolBar* toolBar = found->toolBar;
    m_bars.erase(found);
    m_window->removeToolBar(toolBar);
    delete toolBar;
    emit changed();
    return true;
}

bool ToolBarSet::ResetToolBar(int barId)
{
    Bar* bar = FindBar(barId);
    if (bar == nullptr || bar->user)
        return false;
    bar->commands = DefaultCommands(barId);
    Rebuild(*bar);
    emit changed();
    return true;
}

// A command may appear once in a bar, while separators may repeat. A position out of range is not
// an error but is clamped: in a bar of three commands, 9 appends and -1 inserts at the front.
bool ToolBarSet::InsertCommand(int barId, int position, CommandId command)
{
    Bar* bar = FindBar(barId);
    if (bar == nullptr)
        return false;
    if (command != CommandId::None) {
        if (!IsToolBarCommand(command))
            return false;
        if (std::find(bar->commands.begin(), bar->commands.end(), command) != bar->commands.end())
            return false;
    }
    position = std::clamp(position, 0, int(bar->commands.size()));
    bar->commands.insert(bar->commands.begin() + position, command);
    Rebuild(*bar);
    emit changed();
    return true;
}

bool ToolBarSet::RemoveCommand(int barId, int position)
{
    Bar* bar = FindBar(barId);
    if (bar == nullptr || position < 0 || position >= int(bar->commands.size()))
        return false;
    bar->commands.erase(bar->commands.begin() + position);
    Rebuild(*bar);
    emit changed();
    return true;
}

// `to` is the index the command has afterwards. Moving 0 to 2 in A B C D first leaves B C D, then
// inserts A at 2 and gives B C A D. As `to` is below the old count, it is at most the end of the
// shortened list.
bool ToolBarSet::MoveCommand(int barId, int from, int to)
{
    Bar* bar = FindBar(barId);
    const int count = bar == nullptr ? 0 : int(bar->commands.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    const CommandId command = bar->commands[std::size_t(from)];
    bar->commands.erase(bar->commands.begin() + from);
    bar->commands.insert(bar->commands.begin() + to, command);
    Rebuild(*bar);
    emit changed();
    return true;
}

bool ToolBarSet::LoadUserImages(const QString& path)
{
    m_userImages.clear();
    const QFileInfo info(path);
    // The size is tested before the image is decoded.
    if (!info.isFile() || info.size() > kMaxUserImagesBytes)
        return false;
    QImageReader reader(path);
    QImage strip = reader.read();
    if (strip.isNull() || strip.width() < kUserImageWidth || strip.height() < kUserImageHeight)
        return false;
    // The 32-bit format with alpha lets setPixel() store a transparent colour. The comparison
    // below masks alpha out, so only red, green and blue decide.
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if ((strip.pixel(x, y) & RGB_MASK) == (kTransparent & RGB_MASK))
                strip.setPixel(x, y, qRgba(0, 0, 0, 0));
    // Images are numbered along each row, then down. A strip of 50 by 32 pixels gives three
    // columns and two rows, so the second image of the second row has index 4; the leftover 2
    // pixels at the right and bottom are dropped.
    for (int top = 0; top + kUserImageHeight <= strip.height(); top += kUserImageHeight)
        for (int left = 0; left + kUserImageWidth <= strip.width(); left += kUserImageWidth)
            m_userImages.emplace_back(
                QPixmap::fromImage(strip.copy(left, top, kUserImageWidth, kUserImageHeight)));
    // Choices may have been read from the settings before the strip was there, so they are applied
    // again now.
    for (const auto& [command, index] : m_commandImages)
        ApplyImage(CommandId(command));
    emit changed();
    return true;
}

// Index -1 gives the command its own icon back. With four images loaded, 0 to 3 are accepted and 4
// is refused.
bool ToolBarSet::SetCommandImage(CommandId command, int index)
{
    QAction* action = m_actions->Action(command);
    if (action == nullptr || !IsToolBarCommand(command) || index < -1)
        return false;
    if (index >= 0 && index >= int(m_userImages.size()))
        return false;
    // Stored only the first time; on a later call the action may already show a user image, which
    // would then pass for the original.
    if (!m_originalIcons.count(ToInt(command)))
        m_originalIcons[ToInt(command)] = action->icon();
    if (index < 0)
        m_commandImages.erase(ToInt(command));
    else
        m_commandImages[ToInt(command)] = index;
    // Must follow the change to the map, because ApplyImage() looks the index up there.
    ApplyImage(command);
    emit changed();
    return true;
}

int ToolBarSet::CommandImage(CommandId command) const
{
    const auto found = m_commandImages.find(ToInt(command));
    return found == m_commandImages.end() ? -1 : found->second;
}

void ToolBarSet::ApplyImage(CommandId command)
{
    QAction* action = m_actions->Action(command);
    if (action == nullptr)
        return;
    if (!m_originalIcons.count(ToInt(command)))
        m_originalIcons[ToInt(command)] = action->icon();
    const int index = CommandImage(command);
    // Until the strip is loaded, a remembered choice keeps the command's
    // own icon; it is not forgotten.
    if (index >= 0 && index < int(m_userImages.size()))
        action->setIcon(m_userImages[std::size_t(index)]);
    else
        action->setIcon(m_originalIcons[ToInt(command)]);
}

// Drops what is not a number, what no toolbar may hold and repeated commands, of which the first
// stays. Separators are kept however often they occur.
std::vector<CommandId> ToolBarSet::Parse(const QString& text) const
{
    std::vector<CommandId> commands;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok)
            continue;
        const CommandId command = CommandId(value);
        if (command != CommandId::None
            && (!IsToolBarCommand(command)
                || std::find(commands.begin(), commands.end(), command) != commands.end()))
            continue;
        commands.push_back(command);
    }
    return commands;
}

void ToolBarSet::Save(QSettings& settings) const
{
    settings.beginGroup(kGroup);
    // An empty key removes everything in the current group, so entries of user bars deleted since
    // the last save do not linger.
    settings.remove(QString());
    for (const Bar& bar : m_bars)
        if (!bar.user)
            settings.setValue(ObjectName(bar.id), Format(bar.commands));
    int index = 0;
    settings.beginWriteArray(QStringLiteral("User"));
    for (const Bar& bar : m_bars) {
        if (!bar.user)
            continue;
        settings.setArrayIndex(index++);
        settings.setValue(QStringLiteral("Id"), bar.id);
        settings.setValue(QStringLiteral("Name"), bar.name);
        settings.setValue(QStringLiteral("Commands"), Format(bar.commands));
    }
    settings.endArray();
    QStringList images;
    // Each choice becomes "command:image", so image 3 for command 120 is written as "120:3".
    for (const auto& [command, image] : m_commandImages)
        images << QStringLiteral("%1:%2").arg(command).arg(image);
    settings.setValue(QStringLiteral("CommandImages"), images.join(QLatin1Char(' ')));
    settings.endGroup();
}

void ToolBarSet::RemoveUserBars()
{
    for (auto it = m_bars.begin(); it != m_bars.end();) {
        if (!it->user) {
            ++it;
            continue;
        }
        m_window->removeToolBar(it->toolBar);
        delete it->toolBar;
        it = m_bars.erase(it);
    }
}

void ToolBarSet::Load(QSettings& settings)
{
    // User bars go first, which frees their ids for the stored ones and leaves only built-in bars
    // for the loop below.
    RemoveUserBars();
    settings.beginGroup(kGroup);
    for (Bar& bar : m_bars) {
        const QString key = ObjectName(bar.id);
        // A missing key means defaults, but a stored empty list is respected: a built-in bar the
        // user has emptied stays empty.
        bar.commands = settings.contains(key) ? Parse(settings.value(key).toString()) : DefaultCommands(bar.id);
        Rebuild(bar);
    }

    const int count = settings.beginReadArray(QStringLiteral("User"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        bool ok = false;
        const int id = settings.value(QStringLiteral("Id")).toInt(&ok);
        const QString name = settings.value(QStringLiteral("Name")).toString().trimmed();
        // Entries with a bad, foreign or already used id, or a blank name, are skipped, and the
        // rest still load.
        if (!ok || !IsUserBar(id) || Find(id) != nullptr || name.isEmpty())
            continue;
        Bar bar;
        bar.id = id;
        bar.name = name;
        bar.user = true;
        bar.commands = Parse(settings.value(QStringLiteral("Commands")).toString());
        bar.toolBar = MakeToolBar(id, name);
        m_window->addToolBar(Qt::TopToolBarArea, bar.toolBar);
        m_bars.push_back(bar);
        Rebuild(m_bars.back());
    }
    settings.endArray();

    // Runs over a copy because the loop erases from the map. Erasing before ApplyImage() makes the
    // lookup yield -1, which restores the command's own icon.
    for (const auto& [command, image] : std::map<int, int>(m_commandImages)) {
        (void)image;
        m_commandImages.erase(command);
        ApplyImage(CommandId(command));
    }
    const QString images = settings.value(QStringLiteral("CommandImages")).toString();
    for (const QString& pair : images.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto parts = pair.split(QLatin1Char(':'));
        bool commandOk = false;
        bool imageOk = false;
        const int command = parts.size() == 2 ? parts[0].toInt(&commandOk) : 0;
        const int image = parts.size() == 2 ? parts[1].toInt(&imageOk) : -1;
        // There is no upper limit on the image index here, as the strip may be loaded later;
        // ApplyImage() checks the range when it sets the icon.
        if (!commandOk || !imageOk || image < 0 || !IsToolBarCommand(CommandId(command)))
            continue;
        m_commandImages[command] = image;
        ApplyImage(CommandId(command));
    }
    settings.endGroup();
    emit changed();
}
