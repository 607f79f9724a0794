#include "kit/whatsthishelp.h"

#include "kit/helptopics.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

namespace {

HelpTopicOpener &topicOpener()
{
    static HelpTopicOpener opener;
    return opener;
}

} // namespace

void setHelpTopicOpener(HelpTopicOpener opener)
{
    topicOpener() = std::move(opener);
}

WhatsThisHelp::WhatsThisHelp(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

void WhatsThisHelp::start()
{
    m_on = true;
    m_window->setCursor(Qt::WhatsThisCursor);
}

void WhatsThisHelp::bind(QWidget *control, Trigger trigger, int contextId)
{
    // A click on a scrolling control (notes, a grid) reaches its viewport.
    QObject *target = control;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control); area && trigger == Trigger::Click)
        target = area->viewport();
    m_bindings.insert(target, {trigger, contextId});
    target->installEventFilter(this);
}

bool WhatsThisHelp::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_on)
        return false;
    const auto binding = m_bindings.constFind(watched);
    if (binding == m_bindings.cend())
        return false;
    const bool fires = binding->trigger == Trigger::Click ? event->type() == QEvent::MouseButtonPress
                                                          : event->type() == QEvent::FocusIn;
    if (fires)
        finish(binding->contextId);
    return false; // the control reacts as always
}

// A missing help folder or page is the help's concern: nothing is told, help mode ends.
void WhatsThisHelp::finish(int contextId)
{
    m_on = false;
    m_window->unsetCursor();
    if (topicOpener())
        topicOpener()(contextId);
    else
        ShowHelpTopic(contextId);
}
