#pragma once

#include <QScrollArea>

#include <functional>

class CHalvemorrinDoc;
class QString;

// The main form: the figure combo box, the points grid, the solution grid
// and the plot, refilled from the document on every update. It scrolls when
// its window is smaller than the form.
class CHalvemorrinView : public QScrollArea {
    Q_OBJECT

public:
    explicit CHalvemorrinView(CHalvemorrinDoc* document, QWidget* parent = nullptr);
    ~CHalvemorrinView() override;

    CHalvemorrinDoc* GetDocument() const { return m_document; }

    // Called by the shell at start-up and after every New and Open; the
    // first call sets the form up.
    void OnInitialUpdate();
    // Refills the combo box selection, the grids and the plot.
    void OnUpdate();

    // The Yes/No question box with a "Don't ask me again" check box:
    // returns 6 (Yes) or 7 (No), plus 0x01000000 when the box was ticked.
    // Tests replace it with canned answers.
    using ConfirmationBox =
        std::function<int(QWidget* owner, const QString& text, const QString& caption)>;
    void SetConfirmationBox(ConfirmationBox box) { m_confirm = std::move(box); }

private:
    CHalvemorrinDoc* m_document;
    ConfirmationBox m_confirm;
};
