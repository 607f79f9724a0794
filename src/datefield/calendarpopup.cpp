/*
 * Shows a QCalendarWidget in a popup frame at a given screen point, with a start date selected,
 * and reports the day clicked or activated through picked, hiding itself first.
 */
#include "calendarpopup.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

CalendarPopup::CalendarPopup(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("calendarPopup"));
    setFrameShape(QFrame::StyledPanel);
    m_calendar->setGridVisible(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarPopup::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &CalendarPopup::pick);
}

void CalendarPopup::popUp(QDate start, QPoint globalTopLeft)
{
    m_calendar->setSelectedDate(start);
    adjustSize();
    QRect area(globalTopLeft, size());
    // Only the right and bottom edges are pulled in, to the available area of the screen holding
    // the top-left point; off every screen, the point is used as given.
    if (const QScreen *screen = QGuiApplication::screenAt(globalTopLeft)) {
        const QRect available = screen->availableGeometry();
        area.moveRight(std::min(area.right(), available.right()));
        area.moveBottom(std::min(area.bottom(), available.bottom()));
    }
    move(area.topLeft());
    show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void CalendarPopup::pick(QDate date)
{
    // A double-click reports the same day twice; only the first one counts.
    if (!isVisible())
        return;
    hide();
    emit picked(date);
}
