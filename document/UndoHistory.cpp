/*
 * Gives the document's undo steps their way into it and keeps the history within a memory budget.
 * Trimming adds up what the entries keep, counts how many must go from the bottom and rebuilds the
 * stack from the survivors, with the replay flag up so that the document stays untouched.
 */
#include "document/UndoHistory.h"

#include <QScopedValueRollback>
#include <QUndoStack>

#include <limits>
#include <vector>

#include <unistd.h>

#include "document/CHalvemorrinDoc.h"

const QString& DocumentCommand::PathName() const
{
    return m_doc.m_pathName;
}

void DocumentCommand::SetPathName(const QString& path)
{
    m_doc.SetPathName(path);
}

void DocumentCommand::PointsReplaced()
{
    m_doc.NotifyPointsReplaced();
}

namespace {

const UndoEntry& EntryAt(const QUndoStack& stack, int index)
{
    return static_cast<const UndoEntry&>(*stack.command(index));
}

} // namespace

std::size_t UndoStackBytes(const QUndoStack& stack)
{
    std::size_t total = 0;
    for (int i = 0; i < stack.count(); ++i)
        total += EntryAt(stack, i).Command()->Bytes();
    return total;
}

int TrimUndoStack(QUndoStack& stack, std::size_t limit, bool& replaying)
{
    const int index = stack.index();
    const int clean = stack.cleanIndex();
    std::size_t total = UndoStackBytes(stack);
    int drop = 0;
    // Steps waiting to be redone are never dropped, so the total may stay above the limit. Sizes
    // 40, 30 and 20 with limit 60 and index 3 lose one step and keep 50.
    while (total > limit && drop < index) {
        total -= EntryAt(stack, drop).Command()->Bytes();
        ++drop;
    }
    if (drop == 0)
        return 0;

    std::vector<std::shared_ptr<DocumentCommand>> kept;
    for (int i = drop; i < stack.count(); ++i)
        kept.push_back(EntryAt(stack, i).Command());
    // The document already is where the stack stands: pushing and moving
    // the entries only puts the stack back there.
    const QScopedValueRollback<bool> rebuilding(replaying, true);
    // Clearing deletes the entries; the shared pointers in kept hold their steps alive.
    stack.clear();
    for (std::shared_ptr<DocumentCommand>& command : kept)
        stack.push(new UndoEntry(std::move(command), replaying));
    // setClean marks the current index, hence the detour: index 5, clean 3 and drop 2 become 3 and
    // 1.
    if (clean >= drop) {
        stack.setIndex(clean - drop);
        stack.setClean();
    } else {
        stack.resetClean();
    }
    stack.setIndex(index - drop);
    return drop;
}

std::size_t DefaultUndoMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<std::size_t>::max();
    // Dividing first keeps the product from overflowing.
    return std::size_t(pages) / 4 * std::size_t(pageSize);
}
