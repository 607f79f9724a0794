#pragma once

#include <QHash>
#include <QObject>
#include <functional>

class QWidget;

// What's-this help of one window. The window's help button starts help mode (the what's-this
// cursor over the window); the next bound control that the user clicks, or that takes the focus,
// as its binding says, opens its help topic (openHelpTopic) and ends help mode. The control's own
// reaction follows as always (a box still toggles, a list still opens); a control without a
// binding does its own work and leaves help mode on. Outside help mode the bindings do nothing.
// Where help mode opens a topic: openHelpTopic. Tests install a recorder; an empty function
// restores openHelpTopic.
using HelpTopicOpener = std::function<void(int contextId)>;
void setHelpTopicOpener(HelpTopicOpener opener);

class WhatsThisHelp : public QObject
{
public:
    // Click: a press on the control (or one passed on to it by a child that ignored it);
    // BackgroundClick: a press on the control's own area, not on one of its children (a page, a
    // window); DoubleClick: a double click.
    enum class Trigger { Click, Focus, DoubleClick, BackgroundClick };

    explicit WhatsThisHelp(QWidget *window);

    void start();
    bool isOn() const { return m_on; }
    // Binds a control to a help topic; a control bound twice keeps the last binding.
    void bind(QWidget *control, Trigger trigger, int contextId);
    // A button that, in help mode, only ends it: its press (mouse, Space or Enter) does nothing
    // else.
    void bindEndOnly(QWidget *button);
    // Opens a topic and ends help mode, for a control that answers help mode itself.
    void open(int contextId);
    // Ends help mode without a topic.
    void end();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding
    {
        Trigger trigger;
        int contextId;
    };

    QWidget *m_window;
    bool m_on = false;
    QHash<QObject *, Binding> m_bindings;
    QList<QObject *> m_endOnly;
};
