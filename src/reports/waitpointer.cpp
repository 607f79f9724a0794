/*
 * Sets the wait pointer at most once per object and restores it only if set, so Qt's stacked
 * pointer overrides stay paired.
 */
#include "reports/waitpointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool hasScreen()
{
    // Without a GUI application there is no pointer to change.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}
} // namespace

WaitPointer::WaitPointer()
{
    show();
}

WaitPointer::~WaitPointer()
{
    restore();
}

void WaitPointer::show()
{
    if (m_shown || !hasScreen())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
}

void WaitPointer::restore()
{
    if (!m_shown)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_shown = false;
}
