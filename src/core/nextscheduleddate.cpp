/*
 * Works out when one attached service next falls due. GetNextScheduledDate reads the service's
 * row, and RuleReader turns its columns, in kRowSql's order, into a ServiceRow. A given date can
 * replace both history dates. A period that isn't a calendar one is settled by CheckMeterLogic
 * from the latest meter reading; a calendar one goes to NextCalendarDate. An empty pattern set is
 * shown to the user and yields tomorrow. Each failure except a missing row goes through
 * HandleError before it is returned as an SqlError.
 */
#include "core/nextscheduleddate.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/schedulerule.h"
#include "core/servicehelpers.h"

#include <optional>

namespace {

// The module and procedure named on every report this reader and GetNextScheduledDate make.
const QString kGeneralFunction = QStringLiteral("General Function");
const QString kProcedure = QStringLiteral("GetNextScheduledDate");

// Error numbers of the reports, as the error list knows them.
constexpr int kInvalidArgument = 5;
constexpr int kTypeMismatch = 13;
constexpr int kInvalidUseOfNull = 94;
constexpr int kNoCurrentRecord = 3021;

// The columns of the rule, in the order the reader below takes them.
const QString kRowSql = QStringLiteral(
    "SELECT EquipmentID, Period, RenewalOn, EInterval, "
    "Sun, Mon, Tue, Wed, Thu, Fri, Sat, "
    "FirstW, SecondW, ThirdW, ForthW, LastW, "
    "Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dece, "
    "DOM, DOM1, DOM2, DOM3, DOM4, DOM5, "
    "NextScheduledCount, LastDatePerformed, LastDateScheduled "
    "FROM tblServiceUsed WHERE ServiceUsedID = ?");

// Only asked for when an empty pattern set is told to the user. Every attached service has a
// row here even when its unit is gone.
const QString kDetailsSql = QStringLiteral(
    "SELECT tblEquipment.EquipmentName, tblEquipment.UnitNo, tblServiceUsed.JobNo, "
    "tblServiceUsed.Name FROM tblServiceUsed LEFT JOIN tblEquipment "
    "ON tblEquipment.EquipmentID = tblServiceUsed.EquipmentID "
    "WHERE tblServiceUsed.ServiceUsedID = ?");

// HandleError is handed the local copy n, so the returned SqlError carries the caller's number and
// text whatever HandleError does with its argument, and it carries no further detail.
SqlError report(const QString &module, const QString &procedure, int number, const QString &text)
{
    int n = number;
    HandleError(module, procedure, n, text, {}, 0);
    return SqlError{number, text, {}};
}

SqlError report(const ErrorReport &r)
{
    return report(r.module, r.procedure, r.number, r.description);
}

// Takes the rule's columns one after the other; the first unusable value stops the reading and
// is kept as the error.
class RuleReader
{
public:
    // The reader keeps a reference to the row, so the row must outlive it. Its column cursor
    // starts at 0 and only moves forward.
    explicit RuleReader(const RowSet &row)
        : m_row(row)
    {}

    const std::optional<ErrorReport> &error() const { return m_error; }

    // The cursor moves on even when the value is NULL. The NULL is still returned after the error
    // is recorded, so the caller keeps reading the following columns.
    QVariant required()
    {
        const int column = m_column++;
        const QVariant v = m_row.value(column);
        if (v.isNull())
            fail(kInvalidUseOfNull, QStringLiteral("Invalid use of Null"), column);
        return v;
    }

    double number()
    {
        // The column is taken before required() advances the cursor, so a mismatch names the
        // column that was read and not the next one.
        const int column = m_column;
        const QVariant v = required();
        if (v.isNull())
            return 0;
        bool ok = false;
        const double d = v.toDouble(&ok);
        // A text that isn't a number reads as 0 with a Type mismatch recorded; a NULL already got
        // its error in required() and also reads as 0.
        if (!ok)
            fail(kTypeMismatch, QStringLiteral("Type mismatch"), column);
        return ok ? d : 0;
    }

    QString text() { return required().toString(); }
    // Only a value equal to exactly 1 is true; 2 or -1 read as false.
    bool flag() { return number() == 1; }
    template<size_t N>
    void flags(std::array<bool, N> &set)
    {
        // Slot 0 is never written, so an array of N slots takes N-1 consecutive columns.
        for (size_t slot = 1; slot < N; ++slot)
            set[slot] = flag();
    }

    // A number whose NULL counts as 0.
    double optionalNumber()
    {
        // number() isn't called here, so the cursor has to be moved past the NULL column by hand.
        if (m_row.value(m_column).isNull()) {
            ++m_column;
            return 0;
        }
        return number();
    }

    // A history date; NULL counts as today, a date-time counts by its date.
    QDate date(const QDate &today)
    {
        const int column = m_column++;
        const QVariant v = m_row.value(column);
        if (v.isNull())
            return today;
        // Only the first ten characters are parsed, so a date-time text like "YYYY-MM-DDThh:mm:ss"
        // reads as its date part. An unparsable value is returned as an invalid QDate with its
        // error recorded.
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (!d.isValid())
            fail(kTypeMismatch, QStringLiteral("Type mismatch"), column);
        return d;
    }

private:
    void fail(int number, const QString &text, int column)
    {
        // Only the first failure is kept; later reads still move the cursor but leave the report
        // alone.
        if (!m_error)
            m_error = ErrorReport{kGeneralFunction, kProcedure, number,
                                  text + QStringLiteral(" (") + m_row.columns().value(column)
                                      + QLatin1Char(')'),
                                  0};
    }

    const RowSet &m_row;
    int m_column = 0;
    std::optional<ErrorReport> m_error;
};

struct ServiceRow
{
    ScheduleRule rule;
    qint32 equipmentId = 0;
    qint32 nextScheduledCount = 0;
    QDate lastPerformed;
    QDate lastScheduled;
};

// Every column is read even after a failure, and the calls must follow kRowSql's column order:
// moving one read shifts every later one onto the wrong column. The reader's first error is
// returned in place of the row.
std::variant<ServiceRow, ErrorReport> readServiceRow(const RowSet &row, const QDate &today)
{
    RuleReader r(row);
    ServiceRow s;
    s.equipmentId = qint32(r.number());
    s.rule.period = r.text();
    s.rule.renewalOn = r.text();
    s.rule.interval = qint32(r.number());
    r.flags(s.rule.weekdays);
    r.flags(s.rule.weeks);
    r.flags(s.rule.months);
    // DOM is true for any non-zero value, unlike flag(), which needs exactly 1. DOM1 to DOM5 then
    // fill days from slot 1.
    s.rule.dayOfMonth = r.number() != 0;
    for (int slot = 1; slot < int(s.rule.days.size()); ++slot)
        s.rule.days[slot] = int(r.number());
    s.nextScheduledCount = qint32(r.optionalNumber());
    s.lastPerformed = r.date(today);
    s.lastScheduled = r.date(today);
    if (r.error())
        return *r.error();
    return s;
}

QString emptySetText(EmptyPatternSet set, const RowSet &details)
{
    // The job number appears twice in the message. Through the LEFT JOIN a service whose unit is
    // gone gives NULL unit and equipment values, which show as empty text.
    const QString jobNo = details.value(QStringLiteral("JobNo")).toString();
    QString what;
    switch (set) {
    case EmptyPatternSet::Months:
        what = QStringLiteral(" doesn't have any MOY(month of the year) selected in service schedule, ");
        break;
    case EmptyPatternSet::Weeks:
        what = QStringLiteral(" doesn't have any WOM(week of the month) selected in service schedule, ");
        break;
    case EmptyPatternSet::Weekdays:
        what = QStringLiteral(" doesn't have any DOW(day of the week) selected in service schedule, ");
        break;
    }
    return QStringLiteral("Service \"") + jobNo + QLatin1Char('"') + what
           + QStringLiteral("system can not\ncalculate the next schedule date.\n")
           + QStringLiteral("Service detail is given below.\n")
           + QStringLiteral("Unit No : - ") + details.value(QStringLiteral("UnitNo")).toString()
           + QLatin1Char('\n') + QStringLiteral("Equipment Name : - ")
           + details.value(QStringLiteral("EquipmentName")).toString() + QLatin1Char('\n')
           + QStringLiteral("Service Job No : - ") + jobNo + QLatin1Char('\n')
           + QStringLiteral("Service Description : - ")
           + details.value(QStringLiteral("Name")).toString();
}

// Tells the user which set leaves the rule without a date; the service then falls due tomorrow,
// so that it shows among the due work until its rule is mended.
Result<QDate> tellEmptySet(qint32 serviceUsedId, EmptyPatternSet set)
{
    // If the details can't be read, the failure is reported and returned, and the user sees no
    // message.
    auto details = Sql::select(gcnMain.db(), kDetailsSql, {serviceUsedId});
    if (!details)
        return report(kGeneralFunction, kProcedure, details.error().number, details.error().description);
    prompter().inform(emptySetText(set, details.value()), Prompter::Icon::Information);
    return Clock::today().addDays(1);
}

} // namespace

// The due date comes from the latest reading of the given meter kind. With no reading, or with the
// next scheduled count still above the latest value, an invalid QDate is returned, meaning not yet
// due. For example, a next count of 500 against a latest reading of 480 gives no date; against 520
// it gives that reading's date.
Result<QDate> CheckMeterLogic(qint32 equipmentId, const QString &meterWord, qint32 nextScheduledCount)
{
    const QString module = QStringLiteral("General Module");
    const QString procedure = QStringLiteral("CheckMeterLogic");
    auto latest = LatestMeterReading(equipmentId, meterWord);
    if (!latest)
        return report(module, procedure, latest.error().number, latest.error().description);
    if (!latest.value() || nextScheduledCount > latest.value()->value)
        return QDate();
    if (!latest.value()->date.isValid())
        return report(module, procedure, kTypeMismatch,
                      QStringLiteral("Type mismatch (the date of the latest %1 reading)").arg(meterWord));
    return latest.value()->date;
}

Result<QDate> GetNextScheduledDate(qint32 serviceUsedId, bool useGivenDate, const QDate &givenDate)
{
    auto rows = Sql::select(gcnMain.db(), kRowSql, {serviceUsedId});
    if (!rows)
        return report(kGeneralFunction, kProcedure, rows.error().number, rows.error().description);
    // A missing row is returned without going through HandleError, unlike the other failures.
    if (rows.value().isEmpty())
        return SqlError{kNoCurrentRecord,
                        QStringLiteral("There is no attached service %1.").arg(serviceUsedId), {}};

    // Today is read once here and used for both history dates that are NULL.
    auto read = readServiceRow(rows.value(), Clock::today());
    if (auto *bad = std::get_if<ErrorReport>(&read))
        return report(*bad);
    ServiceRow &service = std::get<ServiceRow>(read);
    // Both the performed and scheduled dates are replaced, so the rule counts from the given date
    // alone.
    if (useGivenDate) {
        if (!givenDate.isValid())
            return report(kGeneralFunction, kProcedure, kInvalidArgument,
                          QStringLiteral("No date was given to count from."));
        service.lastPerformed = givenDate;
        service.lastScheduled = givenDate;
    }

    if (!isCalendarPeriod(service.rule.period))
        return CheckMeterLogic(service.equipmentId, meterWordOfPeriod(service.rule.period),
                               service.nextScheduledCount);

    const CalendarOutcome outcome = NextCalendarDate(service.rule, service.lastPerformed,
                                                     service.lastScheduled);
    if (const auto *due = std::get_if<QDate>(&outcome))
        return *due;
    if (const auto *empty = std::get_if<EmptyPatternSet>(&outcome))
        return tellEmptySet(serviceUsedId, *empty);
    // The one remaining alternative of the outcome is an error report.
    return report(std::get<ErrorReport>(outcome));
}
