#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "document/CHalvemorrinDoc.h"

// Sets the default locale for the lifetime of a test and puts the previous
// one back.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_previous;
};

// Collects the Qt warnings issued while it lives (QAbstractItemModelTester
// reports what it finds as warnings).
class WarningCollector {
public:
    WarningCollector() { s_active = this; m_previous = qInstallMessageHandler(&Handle); }
    ~WarningCollector()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }

    WarningCollector(const WarningCollector&) = delete;
    WarningCollector& operator=(const WarningCollector&) = delete;

    const QStringList& Messages() const { return m_messages; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (s_active != nullptr && type != QtDebugMsg && type != QtInfoMsg)
            s_active->m_messages.push_back(message);
    }

    inline static WarningCollector* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};

// A right-button press as the window system reports it: a context-menu
// event at `pos` in `target`'s coordinates.
inline void SendContextMenu(QWidget* target, const QPoint& pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
}

// Where a control of the form is, in the form's coordinates (the grids and
// the plot stand in a splitter).
inline QRect InForm(const QWidget* widget)
{
    const QWidget* form = widget->parentWidget();
    while (form != nullptr && form->objectName() != QLatin1String("form"))
        form = form->parentWidget();
    return form == nullptr ? widget->geometry() : QRect(widget->mapTo(form, QPoint()), widget->size());
}

// Lets the layouts and the grids' scroll bars catch up, as they do between
// two user actions.
inline void SettleLayouts()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// Generates points around a figure through the Tools command, with a fixed
// seed; the document then fits that figure.
inline void GenerateWithFixedSeed(CHalvemorrinDoc& doc, FitShape figure, int count = 20)
{
    doc.SetTestPointsDialog([figure, count](TestPointsSettings& settings) {
        settings.figure = figure;
        settings.count = count;
        return true;
    });
    doc.SetGeneratorSeed(20240611u);
    doc.GenerateTestPoints(figure);
}
