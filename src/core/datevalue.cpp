#include "core/datevalue.h"

#include <QRegularExpression>

namespace {

// Writes `value` as `width` digits, zeros in front; the stored form is written digit by digit,
// as a format string would cost an import a twentieth of its time.
void appendDigits(QString &text, int value, int width)
{
    for (int place = width - 1; place >= 0; --place) {
        int divisor = 1;
        for (int i = 0; i < place; ++i)
            divisor *= 10;
        text += QChar(u'0' + value / divisor % 10);
    }
}

std::optional<QTime> parseTime(const QString &hour,
                               const QString &minute,
                               const QString &second,
                               const QString &meridiem)
{
    int h = hour.toInt();
    if (!meridiem.isEmpty()) {
        if (h < 1 || h > 12)
            return std::nullopt;
        const bool pm = meridiem.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
        h = h % 12 + (pm ? 12 : 0);
    }
    const QTime t(h, minute.toInt(), second.isEmpty() ? 0 : second.toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace

QString DateValue::isoText() const
{
    QString text;
    text.reserve(19);
    appendDigits(text, date.year(), 4);
    text += QLatin1Char('-');
    appendDigits(text, date.month(), 2);
    text += QLatin1Char('-');
    appendDigits(text, date.day(), 2);
    if (time) {
        text += QLatin1Char(' ');
        appendDigits(text, time->hour(), 2);
        text += QLatin1Char(':');
        appendDigits(text, time->minute(), 2);
        text += QLatin1Char(':');
        appendDigits(text, time->second(), 2);
    }
    return text;
}

std::optional<DateValue> parseDateValue(const QString &text)
{
    static const QRegularExpression usForm(QStringLiteral(
        R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp][Mm]))?)?$)"));
    static const QRegularExpression isoForm(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T\s](\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp][Mm]))?)?$)"));
    const QString trimmed = text.trimmed();
    QDate date;
    QRegularExpressionMatch m = usForm.match(trimmed);
    if (m.hasMatch()) {
        date = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    } else {
        m = isoForm.match(trimmed);
        if (!m.hasMatch())
            return std::nullopt;
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    if (!date.isValid())
        return std::nullopt;
    DateValue value{date, std::nullopt};
    if (m.hasCaptured(4)) {
        value.time = parseTime(m.captured(4), m.captured(5), m.captured(6), m.captured(7));
        if (!value.time)
            return std::nullopt;
    }
    return value;
}
