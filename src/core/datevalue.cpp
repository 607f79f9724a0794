#include "core/datevalue.h"

namespace {

// Writes `value` as `width` digits, zeros in front, ending before `end`; the stored form is
// written digit by digit into one buffer, as a format string, or a string grown character by
// character, would cost an import a twentieth of its time.
void putDigits(char16_t *end, int value, int width)
{
    for (int i = 0; i < width; ++i, value /= 10)
        *--end = char16_t(u'0' + value % 10);
}

// Reads a text from its start, as the forms below are written; a read that does not find what
// it asks for answers none and leaves the text unreadable. Digits and blanks are ASCII ones. Read
// by hand, not by a regular expression: every date of an import passes here, and the expression's
// match was a twentieth of the handheld import's time.
class Reader
{
public:
    explicit Reader(QStringView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_at == m_text.size(); }
    static bool isBlank(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
    // From `least` to `most` digits, as a number.
    std::optional<int> number(int least, int most)
    {
        int value = 0;
        int count = 0;
        for (; count < most && m_at < m_text.size(); ++count, ++m_at) {
            const char16_t c = m_text[m_at].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
        }
        if (count < least)
            return std::nullopt;
        return value;
    }
    bool skip(char16_t c)
    {
        if (m_at == m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    bool blank()
    {
        if (m_at == m_text.size() || !isBlank(m_text[m_at]))
            return false;
        ++m_at;
        return true;
    }
    // Blanks, at least `least` of them.
    bool blanks(int least)
    {
        int count = 0;
        for (; m_at < m_text.size() && isBlank(m_text[m_at]); ++m_at)
            ++count;
        return count >= least;
    }
    // "AM" or "PM" in any case: 0 none, 1 AM, 2 PM; nothing is read for none.
    int meridiem()
    {
        if (m_text.size() - m_at < 2 || (m_text[m_at + 1] != u'm' && m_text[m_at + 1] != u'M'))
            return 0;
        const char16_t first = m_text[m_at].unicode();
        const int which =
            first == u'a' || first == u'A' ? 1 : (first == u'p' || first == u'P' ? 2 : 0);
        if (which != 0)
            m_at += 2;
        return which;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// "H:mm" or "H:mm:ss", then an optional "AM"/"PM" after optional blanks, to the text's end.
std::optional<QTime> readTime(Reader &in)
{
    const auto hour = in.number(1, 2);
    if (!hour || !in.skip(u':'))
        return std::nullopt;
    const auto minute = in.number(2, 2);
    if (!minute)
        return std::nullopt;
    std::optional<int> second = 0;
    if (in.skip(u':'))
        second = in.number(2, 2);
    if (!second)
        return std::nullopt;
    in.blanks(0);
    const int meridiem = in.meridiem();
    if (!in.atEnd())
        return std::nullopt;
    int h = *hour;
    if (meridiem != 0) {
        if (h < 1 || h > 12)
            return std::nullopt;
        h = h % 12 + (meridiem == 2 ? 12 : 0);
    }
    const QTime t(h, *minute, *second);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// "M/d/yyyy" (one or two digits each for month and day) or "yyyy-MM-dd".
QDate readDate(Reader &in, bool iso)
{
    const auto first = in.number(iso ? 4 : 1, iso ? 4 : 2);
    const char16_t separator = iso ? u'-' : u'/';
    if (!first || !in.skip(separator))
        return {};
    const auto second = in.number(iso ? 2 : 1, 2);
    if (!second || !in.skip(separator))
        return {};
    const auto third = in.number(iso ? 2 : 4, iso ? 2 : 4);
    if (!third)
        return {};
    return iso ? QDate(*first, *second, *third) : QDate(*third, *first, *second);
}

std::optional<DateValue> readDateValue(QStringView text, bool iso)
{
    Reader in(text);
    const QDate date = readDate(in, iso);
    if (!date.isValid())
        return std::nullopt;
    DateValue value{date, std::nullopt};
    if (in.atEnd())
        return value;
    // A time follows blanks; in the ISO form one blank or a "T".
    if (!(iso ? in.skip(u'T') || in.blank() : in.blanks(1)))
        return std::nullopt;
    value.time = readTime(in);
    if (!value.time)
        return std::nullopt;
    return value;
}

} // namespace

QString DateValue::isoText() const
{
    char16_t text[] = u"0000-00-00 00:00:00";
    putDigits(text + 4, date.year(), 4);
    putDigits(text + 7, date.month(), 2);
    putDigits(text + 10, date.day(), 2);
    if (!time)
        return QString(reinterpret_cast<const QChar *>(text), 10);
    putDigits(text + 13, time->hour(), 2);
    putDigits(text + 16, time->minute(), 2);
    putDigits(text + 19, time->second(), 2);
    return QString(reinterpret_cast<const QChar *>(text), 19);
}

std::optional<DateValue> parseDateValue(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    // The ISO form is the one whose fifth character is its first separator.
    const bool iso = trimmed.size() > 4 && trimmed[4] == u'-';
    return readDateValue(trimmed, iso);
}
