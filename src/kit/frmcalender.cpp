/*
 * A modal calendar dialog: ShowCalender makes one and prepare places it and sets its start date. A
 * value comes back only from a click on a day, which stores the day and accepts; any other close
 * leaves the empty string prepare set.
 */
#include "kit/frmcalender.h"

#include "core/clock.h"

#include <QCalendarWidget>
#include <QVBoxLayout>
#include <cmath>

frmCalender::frmCalender(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCalender"));
    setWindowTitle(QStringLiteral("Calendar"));
    m_monthView = new QCalendarWidget(this);
    m_monthView->setObjectName(QStringLiteral("MonthView1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_monthView);
    // The fixed-size constraint gives the dialog the calendar's own size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_monthView, &QCalendarWidget::clicked, this, [this](QDate day) {
        m_result = day;
        accept();
    });
}

QDate frmCalender::readDate(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // Formats are tried in order; a one-digit month fails the first and is read by the second.
    for (const char *format : {"MM/dd/yyyy", "M/d/yyyy", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(text, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return {};
}

void frmCalender::prepare(int topp, int leftp, const QVariant &strDate)
{
    // Twips to pixels: 1440 twips at 96 dpi are 96 pixels.
    move(int(std::lround(leftp * logicalDpiX() / 1440.0)),
         int(std::lround(topp * logicalDpiY() / 1440.0)));
    // Today is set first, so an unreadable start leaves today selected.
    m_monthView->setSelectedDate(Clock::today());
    const QDate start = readDate(strDate);
    if (start.isValid())
        m_monthView->setSelectedDate(start);
    m_result = QString();
}

QVariant frmCalender::ShowCalender(int topp, int leftp, const QVariant &strDate)
{
    frmCalender window;
    window.prepare(topp, leftp, strDate);
    window.exec();
    return window.result();
}
