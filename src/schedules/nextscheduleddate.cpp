#include "schedules/nextscheduleddate.h"

#include "core/afterwrite.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"

#include <QHash>
#include <functional>
#include <optional>

namespace {

const QString kGeneralFunction = QStringLiteral("General Function");
const QString kProcedure = QStringLiteral("GetNextScheduledDate");
const QString kGeneralModule = QStringLiteral("General Module");
const QString kCheckMeterLogic = QStringLiteral("CheckMeterLogic");

// Error numbers of the reports, as the error list knows them.
constexpr int kInvalidArgument = 5;
constexpr int kTypeMismatch = 13;
constexpr int kInvalidUseOfNull = 94;
constexpr int kNoCurrentRecord = 3021;

// The columns of the rule and, for a meter rule, the unit's latest reading of its meter (latest
// date, then the higher value on that date), in one statement; the enum below names their
// places. A meter rule reads only the leading columns, a calendar rule the others as well. The
// meter word is mapped without regard to case here, as the table compares it; the rule's letter
// is checked exactly afterwards.
const QString kMeterColumns =
    QStringLiteral("SELECT ServiceUsedID, EquipmentID, Period, NextScheduledCount, ");
const QString kCalendarColumns =
    QStringLiteral(", RenewalOn, EInterval, "
                   "Sun, Mon, Tue, Wed, Thu, Fri, Sat, "
                   "FirstW, SecondW, ThirdW, ForthW, LastW, "
                   "Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dece, "
                   "DOM, DOM1, DOM2, DOM3, DOM4, DOM5, "
                   "LastDatePerformed, LastDateScheduled");
const QString kLatestReading =
    QStringLiteral("FROM tblEquipmentCount c WHERE c.EquipmentID = tblServiceUsed.EquipmentID AND "
                   "c.CountType = %1 "
                   "ORDER BY c.ChangeDate DESC, c.CountValue DESC LIMIT 1");
const QString kMeterWord =
    QStringLiteral("CASE tblServiceUsed.Period WHEN 'C' THEN 'Counts' WHEN 'H' THEN 'Hours' "
                   "WHEN 'K' THEN 'Kilometers' WHEN 'I' THEN 'Miles' END");

// The rows: one service by its key, or a unit's meter services that have no next date (which
// need no calendar columns).
enum class Rows { Service, UndatedMeterServicesOfUnit };

// The latest reading's two columns and the tables they come from. SQLite runs the look-up once
// for each column. PostgreSQL reads both from one look-up joined beside the row, and types the
// CASE as text, whose comparison with the caseless column would tell letter case apart and miss
// the column's index.
struct LatestReadingSql
{
    QString columns;
    QString from;
};

LatestReadingSql latestReadingSql(bool server)
{
    if (!server)
        return {QStringLiteral("(SELECT c.CountValue %1) AS LatestCount, "
                               "(SELECT c.ChangeDate %1) AS LatestDate")
                    .arg(kLatestReading.arg(kMeterWord)),
                QStringLiteral(" FROM tblServiceUsed")};
    return {QStringLiteral("latest.CountValue AS LatestCount, latest.ChangeDate AS LatestDate"),
            QStringLiteral(" FROM tblServiceUsed LEFT JOIN LATERAL (SELECT c.CountValue, "
                           "c.ChangeDate %1) latest ON true")
                .arg(kLatestReading.arg(QStringLiteral("CAST(%1 AS citext)").arg(kMeterWord)))};
}

// The rows of services with every column of their rules, chosen by `where`.
QString serviceRowsSql(bool server, const QString &where)
{
    const LatestReadingSql latest = latestReadingSql(server);
    return kMeterColumns + latest.columns + kCalendarColumns + latest.from + where;
}

const QString &rowSql(const QSqlDatabase &db, Rows rows)
{
    const auto sql = [](bool server, Rows kind) {
        if (kind == Rows::Service)
            return serviceRowsSql(server, QStringLiteral(" WHERE ServiceUsedID = ?"));
        const LatestReadingSql latest = latestReadingSql(server);
        return kMeterColumns + latest.columns + latest.from +
               QStringLiteral(" WHERE EquipmentID = ? AND Period IN ('C', 'H', 'K', 'I') "
                              "AND NextScheduledDate IS NULL");
    };
    static const QString texts[2][2] = {
        {sql(false, Rows::Service), sql(false, Rows::UndatedMeterServicesOfUnit)},
        {sql(true, Rows::Service), sql(true, Rows::UndatedMeterServicesOfUnit)}};
    return texts[Sql::isServer(db)][int(rows)];
}

enum RowColumn {
    kServiceUsedID,
    kEquipmentID,
    kPeriod,
    kNextScheduledCount,
    kLatestCount,
    kLatestDate,
    kRenewalOn,
    kEInterval,
    kFirstWeekday,
    kFirstWeek = kFirstWeekday + 7,
    kFirstMonth = kFirstWeek + 5,
    kDOM = kFirstMonth + 12,
    kFirstDay,
    kLastDatePerformed = kFirstDay + 5,
    kLastDateScheduled
};

// Only asked for when an empty pattern set is told to the user. Every attached service has a
// row here even when its unit is gone.
const QString kDetailsSql =
    QStringLiteral("SELECT tblEquipment.EquipmentName, tblEquipment.UnitNo, tblServiceUsed.JobNo, "
                   "tblServiceUsed.Name FROM tblServiceUsed LEFT JOIN tblEquipment "
                   "ON tblEquipment.EquipmentID = tblServiceUsed.EquipmentID "
                   "WHERE tblServiceUsed.ServiceUsedID = ?");

SqlError report(const QString &module, const QString &procedure, int number, const QString &text)
{
    const SqlError error{number, text, {}};
    HandleError(module, procedure, error);
    return error;
}

// A failed statement keeps its text, so that callers tell it from a rule that gives no date.
SqlError report(const QString &module, const QString &procedure, const SqlError &failed)
{
    HandleError(module, procedure, failed);
    return failed;
}

SqlError report(const ErrorReport &r)
{
    return report(r.module, r.procedure, r.number, r.description);
}

// A value as a number. The rule's flags are stored as one-digit texts: those, and the numbers the
// driver already gives as numbers, are read without the general conversion of a value, which was
// most of a call's own time.
std::optional<double> numberOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return double(*static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Double:
        return *static_cast<const double *>(v.constData());
    case QMetaType::QString:
        if (const QString &text = *static_cast<const QString *>(v.constData());
            text.size() == 1 && text.front() >= u'0' && text.front() <= u'9')
            return text.front().unicode() - u'0';
        break;
    default:
        break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Reads the rule's columns; the first unusable value of a column the rule needs is kept as the
// error, and the reading goes on only to find nothing more.
class RuleReader
{
public:
    explicit RuleReader(const RowSet &row)
        : m_row(row)
    {
    }

    const std::optional<ErrorReport> &error() const { return m_error; }

    QString text(int column)
    {
        const QVariant v = required(column);
        return v.toString();
    }

    double number(int column)
    {
        const QVariant v = required(column);
        if (v.isNull())
            return 0;
        const std::optional<double> d = numberOf(v);
        if (!d)
            fail(kTypeMismatch, QStringLiteral("Type mismatch"), column);
        return d.value_or(0);
    }

    // A number whose NULL counts as 0.
    double optionalNumber(int column) { return m_row.value(column).isNull() ? 0 : number(column); }

    // A slot is set only by the value 1.
    template <size_t N> void flags(std::array<bool, N> &set, int firstColumn)
    {
        for (size_t slot = 1; slot < N; ++slot)
            set[slot] = number(firstColumn + int(slot) - 1) == 1;
    }

    // A history date; NULL counts as today (asked of the clock only then), a date-time counts by
    // its date.
    QDate date(int column, const std::function<QDate()> &today)
    {
        const QVariant v = m_row.value(column);
        if (v.isNull())
            return today();
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (!d.isValid())
            fail(kTypeMismatch, QStringLiteral("Type mismatch"), column);
        return d;
    }

private:
    QVariant required(int column)
    {
        const QVariant v = m_row.value(column);
        if (v.isNull())
            fail(kInvalidUseOfNull, QStringLiteral("Invalid use of Null"), column);
        return v;
    }

    void fail(int number, const QString &text, int column)
    {
        if (!m_error)
            m_error = ErrorReport{kGeneralFunction,
                                  kProcedure,
                                  number,
                                  text + QStringLiteral(" (") + m_row.columns().value(column) +
                                      QLatin1Char(')'),
                                  0};
    }

    const RowSet &m_row;
    std::optional<ErrorReport> m_error;
};

struct ServiceRow
{
    ScheduleRule rule;
    qint32 nextScheduledCount = 0;
    std::optional<MeterReading> latestReading;
    QDate lastPerformed;
    QDate lastScheduled;
};

// A reading stamped with a time of day counts by its date.
MeterReading readingOf(const QVariant &value, const QVariant &date)
{
    return {qint32(value.toLongLong()), QDate::fromString(date.toString().left(10), Qt::ISODate)};
}

// The columns that the row's kind of rule uses, and only those, must hold values: a meter rule
// needs no calendar flags, a day-of-month rule no pattern sets, a pattern rule no day list.
std::variant<ServiceRow, ErrorReport> readServiceRow(const RowSet &row,
                                                     const std::function<QDate()> &today)
{
    RuleReader r(row);
    ServiceRow s;
    s.rule.period = r.text(kPeriod);
    if (!r.error() && !isCalendarPeriod(s.rule.period)) {
        // A meter rule needs its unit, whose reading the statement looked up.
        r.number(kEquipmentID);
        s.nextScheduledCount = qint32(r.optionalNumber(kNextScheduledCount));
        if (!row.value(kLatestCount).isNull())
            s.latestReading = readingOf(row.value(kLatestCount), row.value(kLatestDate));
    } else {
        s.rule.interval = qint32(r.number(kEInterval));
        s.rule.renewalOn = r.text(kRenewalOn);
        s.rule.dayOfMonth = r.number(kDOM) != 0;
        if (s.rule.dayOfMonth) {
            for (int slot = 1; slot < int(s.rule.days.size()); ++slot)
                s.rule.days[slot] = int(r.number(kFirstDay + slot - 1));
        } else {
            r.flags(s.rule.weekdays, kFirstWeekday);
            r.flags(s.rule.weeks, kFirstWeek);
            r.flags(s.rule.months, kFirstMonth);
        }
        s.lastPerformed = r.date(kLastDatePerformed, today);
        s.lastScheduled = r.date(kLastDateScheduled, today);
    }
    if (r.error())
        return *r.error();
    return s;
}

QString emptySetText(EmptyPatternSet set, const RowSet &details)
{
    const QString jobNo = details.value(QStringLiteral("JobNo")).toString();
    QString what;
    switch (set) {
    case EmptyPatternSet::Months:
        what = QStringLiteral("MOY(month of the year)");
        break;
    case EmptyPatternSet::Weeks:
        what = QStringLiteral("WOM(week of the month)");
        break;
    case EmptyPatternSet::Weekdays:
        what = QStringLiteral("DOW(day of the week)");
        break;
    }
    return QStringLiteral("Service \"") + jobNo + QStringLiteral("\" doesn't have any ") + what +
           QStringLiteral(" selected in service schedule, ") +
           QStringLiteral("the system cannot\ncalculate the next schedule date.\n") +
           QStringLiteral("Service detail is given below.\n") + QStringLiteral("Unit No : - ") +
           details.value(QStringLiteral("UnitNo")).toString() + QLatin1Char('\n') +
           QStringLiteral("Equipment Name : - ") +
           details.value(QStringLiteral("EquipmentName")).toString() + QLatin1Char('\n') +
           QStringLiteral("Service Job No : - ") + jobNo + QLatin1Char('\n') +
           QStringLiteral("Service Description : - ") +
           details.value(QStringLiteral("Name")).toString();
}

// Tells the user which set leaves the rule without a date; the service then falls due tomorrow,
// so that it shows among the due work until its rule is mended.
Result<QDate> tellEmptySet(qint32 serviceUsedId, EmptyPatternSet set)
{
    auto details = Sql::select(gcnMain.db(), kDetailsSql, {serviceUsedId});
    if (!details)
        return report(kGeneralFunction, kProcedure, details.error());
    // Reached inside posting and service saves: the notice waits for their commit.
    showAfterWrite([text = emptySetText(set, details.value())] {
        prompter().inform(text, Prompter::Icon::Information);
    });
    return Clock::today().addDays(1);
}

Result<QDate> meterDueDate(const std::optional<MeterReading> &latest,
                           const QString &meterWord,
                           qint32 nextScheduledCount)
{
    if (!latest || nextScheduledCount > latest->value)
        return QDate();
    if (!latest->date.isValid())
        return report(
            kGeneralModule,
            kCheckMeterLogic,
            kTypeMismatch,
            QStringLiteral("Type mismatch (the date of the latest %1 reading)").arg(meterWord));
    return latest->date;
}

// The last dates a calendar rule counts from in place of the row's; an invalid one counts as
// today, as a missing date of the row does.
struct GivenDates
{
    QDate performed;
    QDate scheduled;
};

// The next date of the row at the row set's position.
Result<QDate> nextDateOfRow(const RowSet &row,
                            qint32 serviceUsedId,
                            const std::optional<GivenDates> &given = std::nullopt)
{
    // Today is read once, and only for a history date that is missing.
    std::optional<QDate> today;
    auto read = readServiceRow(row, [&today] {
        if (!today)
            today = Clock::today();
        return *today;
    });
    if (auto *bad = std::get_if<ErrorReport>(&read))
        return report(*bad);
    ServiceRow &service = std::get<ServiceRow>(read);
    if (!isCalendarPeriod(service.rule.period)) {
        // Only the exact letters name a meter ("h" is never due).
        const QString meterWord = meterWordOfPeriod(service.rule.period);
        if (meterWord.isEmpty())
            return QDate();
        return meterDueDate(service.latestReading, meterWord, service.nextScheduledCount);
    }

    if (given) {
        const QDate now = Clock::today();
        service.lastPerformed = given->performed.isValid() ? given->performed : now;
        service.lastScheduled = given->scheduled.isValid() ? given->scheduled : now;
    }

    const CalendarOutcome outcome =
        nextCalendarDate(service.rule, service.lastPerformed, service.lastScheduled);
    if (const auto *due = std::get_if<QDate>(&outcome))
        return *due;
    if (const auto *empty = std::get_if<EmptyPatternSet>(&outcome))
        return tellEmptySet(serviceUsedId, *empty);
    return report(std::get<ErrorReport>(outcome));
}

} // namespace

Result<QDate> GetNextScheduledDate(qint32 serviceUsedId, bool useGivenDate, const QDate &givenDate)
{
    auto rows = Sql::select(gcnMain.db(), rowSql(gcnMain.db(), Rows::Service), {serviceUsedId});
    if (!rows)
        return report(kGeneralFunction, kProcedure, rows.error());
    if (rows.value().isEmpty())
        return SqlError{kNoCurrentRecord,
                        QStringLiteral("There is no attached service %1.").arg(serviceUsedId),
                        {}};
    if (!useGivenDate)
        return nextDateOfRow(rows.value(), serviceUsedId);
    if (!givenDate.isValid())
        return report(kGeneralFunction,
                      kProcedure,
                      kInvalidArgument,
                      QStringLiteral("No date was given to count from."));
    return nextDateOfRow(rows.value(), serviceUsedId, GivenDates{givenDate, givenDate});
}

Result<std::map<qint32, Result<QDate>>> nextDatesAfter(const QList<LastDates> &services)
{
    QVariantList ids;
    QHash<qint32, GivenDates> given;
    for (const LastDates &s : services) {
        ids << s.serviceUsedId;
        given.insert(s.serviceUsedId, {s.performed, s.scheduled});
    }
    auto rows =
        Sql::selectOverList(gcnMain.db(),
                            {serviceRowsSql(Sql::isServer(gcnMain.db()),
                                            QStringLiteral(" WHERE ServiceUsedID IN (%1)"))},
                            ids);
    if (!rows)
        return report(kGeneralFunction, kProcedure, rows.error());
    std::map<qint32, Result<QDate>> dates;
    RowSet &found = rows.value();
    for (int i = 0; i < found.count(); ++i) {
        found.moveTo(i);
        const auto id = qint32(found.value(kServiceUsedID).toLongLong());
        dates.emplace(id, nextDateOfRow(found, id, given.value(id)));
    }
    return dates;
}

Result<QList<ServiceDate>> nextDatesOfUndatedMeterServices(qint32 equipmentId)
{
    auto rows = Sql::select(
        gcnMain.db(), rowSql(gcnMain.db(), Rows::UndatedMeterServicesOfUnit), {equipmentId});
    if (!rows)
        return rows.error();
    RowSet &services = rows.value();
    QList<ServiceDate> out;
    for (int i = 0; i < services.count(); ++i) {
        services.moveTo(i);
        const auto id = qint32(services.value(kServiceUsedID).toLongLong());
        auto due = nextDateOfRow(services, id);
        if (due && due.value().isValid())
            out.append({id, due.value()});
    }
    return out;
}
