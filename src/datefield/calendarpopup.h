#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;

// A month calendar that pops up under the date field; a click or Enter on a day picks it and
// closes the calendar, Escape or a click elsewhere closes it without a pick.
class CalendarPopup : public QFrame
{
    Q_OBJECT

public:
    explicit CalendarPopup(QWidget *parent);

    void popUp(QDate start, QPoint globalTopLeft);

Q_SIGNALS:
    void picked(QDate date);

private:
    void pick(QDate date);

    QCalendarWidget *m_calendar;
};
