#pragma once

#include "core/worktick.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;

// While it lives, long work started from `window` shows a busy bar with `text`, the given
// commands are disabled, and each WorkTick lets the window paint (queued paint and timer events
// run; user input waits until the work is over). With `onCancel` the bar has a Cancel button
// and blocks every other window: each tick then also takes the user's input, and a click on
// Cancel (or Escape) calls `onCancel`, which asks the work to stop.
class BusyState
{
public:
    BusyState(QWidget *window,
              const QString &text,
              const QList<QWidget *> &commands,
              std::function<void()> onCancel = {});
    ~BusyState();
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

private:
    void onTick();

    QList<QPointer<QWidget>> m_disabled;
    QProgressDialog *m_progress = nullptr;
    QElapsedTimer m_sinceEvents;
    bool m_takesInput = false;
    WorkTick::Scope m_ticks;
};
