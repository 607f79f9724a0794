/*
 * Shows a busy dialog for as long as a BusyState object lives. The constructor disables the given
 * commands that are still enabled and passes onTick to a WorkTick::Scope. Each tick, at most once
 * every 40 ms, moves the busy bar and runs pending events; user input runs only when a cancel
 * handler was given. The destructor removes the dialog and enables the commands again.
 */
#include "kit/busystate.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

namespace {
// How often the window gets to paint while work runs.
constexpr qint64 kPaintIntervalMs = 40;
} // namespace

BusyState::BusyState(QWidget *window,
                     const QString &text,
                     const QList<QWidget *> &commands,
                     std::function<void()> onCancel)
    : m_takesInput(bool(onCancel))
    , m_ticks([this] { onTick(); })
{
    // Only commands that are enabled now are disabled and remembered, so the destructor never
    // enables a command that was already off.
    for (QWidget *w : commands) {
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            m_disabled << w;
        }
    }
    m_progress = new QProgressDialog(
        text, m_takesInput ? QStringLiteral("Cancel") : QString(), 0, 0, window);
    m_progress->setObjectName(QStringLiteral("busyProgress"));
    m_progress->setWindowModality(m_takesInput ? Qt::ApplicationModal : Qt::WindowModal);
    if (m_takesInput)
        QObject::connect(m_progress, &QProgressDialog::canceled, m_progress, std::move(onCancel));
    m_progress->setMinimumDuration(0);
    // With a range of 0 to 0, setValue(0) reaches the maximum. With auto close or auto reset on,
    // every tick would hide or reset the dialog.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->show();
    // Lets the dialog paint before the caller starts its work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceEvents.start();
}

BusyState::~BusyState()
{
    delete m_progress;
    // A command deleted while the work ran reads as null through its QPointer and is skipped.
    for (const QPointer<QWidget> &w : std::as_const(m_disabled)) {
        if (w)
            w->setEnabled(true);
    }
}

void BusyState::onTick()
{
    if (m_sinceEvents.elapsed() < kPaintIntervalMs)
        return;
    m_progress->setValue(0); // moves the busy bar
    QCoreApplication::processEvents(m_takesInput ? QEventLoop::AllEvents
                                                 : QEventLoop::ExcludeUserInputEvents);
    m_sinceEvents.restart();
}
