/*
 * Runs what's-this help for one window by filtering events on the controls it is given. start sets
 * the flag and the cursor. While the flag is on, eventFilter lets an end-only button's press do
 * nothing but end the mode, and lets a bound control's matching event open its topic before
 * passing the event on. open always ends the mode first, then sends the topic id to the installed
 * opener or to openHelpTopic. end clears the flag and the cursor.
 */
#include "kit/whatsthishelp.h"

#include "kit/helptopics.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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
    // Focus bindings stay on the scroll area itself; only the mouse triggers move to its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control);
        area && trigger != Trigger::Focus)
        target = area->viewport();
    // insert overwrites an earlier binding of the same target, so the last bind wins.
    m_bindings.insert(target, {trigger, contextId});
    target->installEventFilter(this);
}

void WhatsThisHelp::bindEndOnly(QWidget *button)
{
    m_endOnly << button;
    button->installEventFilter(this);
}

namespace {

bool fires(WhatsThisHelp::Trigger trigger, QObject *watched, QEvent *event)
{
    switch (trigger) {
    case WhatsThisHelp::Trigger::Click:
        return event->type() == QEvent::MouseButtonPress;
    case WhatsThisHelp::Trigger::Focus:
        return event->type() == QEvent::FocusIn;
    case WhatsThisHelp::Trigger::DoubleClick:
        return event->type() == QEvent::MouseButtonDblClick;
    case WhatsThisHelp::Trigger::BackgroundClick: {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // True only when the press lands on the watched widget's own area, with no child at that
        // point.
        return !static_cast<QWidget *>(watched)->childAt(at);
    }
    }
    return false;
}

bool pressesButton(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

bool WhatsThisHelp::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_on)
        return false;
    if (m_endOnly.contains(watched)) {
        if (!pressesButton(event))
            return false;
        end();
        // Returning true eats the press, so the button's own action does not run.
        return true;
    }
    const auto binding = m_bindings.constFind(watched);
    if (binding != m_bindings.cend() && fires(binding->trigger, watched, event))
        open(binding->contextId);
    return false; // the control reacts as always
}

// Help mode ends whether or not the topic can be shown; why it cannot is told.
void WhatsThisHelp::open(int contextId)
{
    end();
    if (topicOpener())
        topicOpener()(contextId);
    else
        openHelpTopic(contextId);
}

void WhatsThisHelp::end()
{
    m_on = false;
    m_window->unsetCursor();
}
