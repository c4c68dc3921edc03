#pragma once

#include <QString>
#include <QUndoCommand>

#include <cstddef>
#include <memory>

class CHalvemorrinDoc;
class QUndoStack;

// The base of the document's undo steps: the one way into the parts of the
// document that steps change besides its public members.
class DocumentCommand {
public:
    DocumentCommand(CHalvemorrinDoc& doc, QString text) : m_doc(doc), m_text(std::move(text)) {}
    virtual ~DocumentCommand() = default;
    DocumentCommand(const DocumentCommand&) = delete;
    DocumentCommand& operator=(const DocumentCommand&) = delete;

    virtual void redo() = 0;
    virtual void undo() = 0;
    // The memory the step keeps for undoing or redoing, in bytes.
    virtual std::size_t Bytes() const = 0;
    const QString& Text() const { return m_text; }

protected:
    CHalvemorrinDoc& Doc() { return m_doc; }
    const QString& PathName() const;
    void SetPathName(const QString& path);
    void PointsReplaced();

private:
    CHalvemorrinDoc& m_doc;
    QString m_text;
};

// What the QUndoStack holds: it deletes whatever it drops, and it can drop
// only from the bottom by count, so the steps live beside it and the stack
// is rebuilt without the oldest when they keep too much memory. While
// `replaying` is up the stack is being rebuilt, and moving it does nothing
// to the document.
class UndoEntry : public QUndoCommand {
public:
    UndoEntry(std::shared_ptr<DocumentCommand> command, const bool& replaying)
        : QUndoCommand(command->Text()), m_command(std::move(command)), m_replaying(replaying)
    {
    }

    void redo() override
    {
        if (!m_replaying)
            m_command->redo();
    }
    void undo() override
    {
        if (!m_replaying)
            m_command->undo();
    }
    const std::shared_ptr<DocumentCommand>& Command() const { return m_command; }

private:
    std::shared_ptr<DocumentCommand> m_command;
    const bool& m_replaying;
};

// The memory all steps of the stack keep, in bytes.
std::size_t UndoStackBytes(const QUndoStack& stack);

// Takes the oldest steps off `stack`, of those that can be undone, until
// what the rest keep is at most `limit` bytes. Its index and clean state
// stay on the same steps (the clean state is lost when its step went).
// The stack's entries must be UndoEntry, sharing `replaying`. The number
// of steps taken off.
int TrimUndoStack(QUndoStack& stack, std::size_t limit, bool& replaying);

// A quarter of the machine's physical memory: what the undo history may
// keep unless told otherwise.
std::size_t DefaultUndoMemoryLimit();
