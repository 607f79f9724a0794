#pragma once

#include "core/worktick.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

// While it lives, long work started from `window` shows a busy bar with `text`, the given
// commands are disabled, and each WorkTick lets the window paint (queued paint and timer events
// run; user input waits until the work is over).
class BusyState
{
public:
    BusyState(QWidget *window, const QString &text, const QList<QWidget *> &commands);
    ~BusyState();
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

private:
    void onTick();

    QList<QPointer<QWidget>> m_disabled;
    QProgressDialog *m_progress = nullptr;
    QElapsedTimer m_sinceEvents;
    WorkTick::Scope m_ticks;
};
