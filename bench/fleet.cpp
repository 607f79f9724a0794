/*
 * Builds the benchmark fleet's two SQLite files from FleetSize, a fixed reference day and a seeded
 * Mersenne Twister, so one stamp stands for one set of rows. generateFleet reuses a folder whose
 * fleet.stamp matches stampOf and whose main file exists; otherwise it wipes the folder, runs
 * setUpInstallation, opens both files raw and lets Generator::fill insert every table through
 * Inserter inside one transaction per file. The fill steps share one random stream, so their order
 * and the number of draws each makes decide every later value; employees, workOrderDetails and
 * reportData draw none. The stamp is written only after both files committed.
 */
#include "fleet.h"

#include "benchmain.h"

#include "admin/setup.h"
#include "core/paths.h"
#include "core/schema/schema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <numeric>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

// Bulk insert through one prepared statement inside one transaction.
class Inserter
{
public:
    // Prepared through barePrepare, which ends the program when SQLite refuses the SQL, so a
    // constructed Inserter always holds a statement.
    Inserter(sqlite3 *db, const char *sql)
        : m_db(db)
        , m_stmt(barePrepare(db, QString::fromUtf8(sql)))
    {
    }
    // The Inserter owns the statement; the connection stays open for its owner.
    ~Inserter() { sqlite3_finalize(m_stmt); }

    // Indices start at 1; each bind returns the Inserter so a row chains into one expression,
    // evaluated left to right because C++17 sequences a member call's object before its arguments,
    // which fixes the order of the random draws.
    Inserter &bind(int i, qint64 v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Inserter &bind(int i, double v)
    {
        sqlite3_bind_double(m_stmt, i, v);
        return *this;
    }
    Inserter &bind(int i, const QByteArray &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary QByteArrays built in the
        // chains may be destroyed before step.
        sqlite3_bind_text(m_stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Inserter &bindNull(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        // Reset and cleared after every row, success or not: a parameter left unbound on the next
        // row is then NULL, not the previous row's value.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        // Only SQLITE_DONE counts; a constraint violation gives false, and error() then reports
        // the connection's last message.
        return rc == SQLITE_DONE;
    }
    bool ok() const { return m_stmt != nullptr; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// yyyy-MM-dd text, so the stored strings sort as the dates do.
QByteArray iso(const QDate &d)
{
    return d.toString(Qt::ISODate).toLatin1();
}

// bindRule picks from these by a random index 0..3, history rows by service % 4.
const char *const kCalendarPeriods[] = {"D", "W", "M", "Y"};
const char *const kMeterPeriods[] = {"C", "H", "K", "I"};
// readings picks by unit % 4, so unit 5 always records "Hours".
const char *const kMeterWords[] = {"Counts", "Hours", "Kilometers", "Miles"};

// Holds the fill's shared state: the sizes, one random stream, both raw connections and the first
// error text, which generateFleet returns.
struct Generator
{
    FleetSize size;
    std::mt19937 rng;
    sqlite3 *main = nullptr;
    sqlite3 *indicator = nullptr;
    QString error;
    // A fixed reference day, not the current date, so fleets generated on different days with the
    // same stamp carry the same dates.
    const QDate today = QDate(2026, 12, 1);

    // Both bounds inclusive: uniform(0, 3) yields 0, 1, 2 or 3.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // SQLite's message is copied into error and its buffer freed with sqlite3_free.
    bool exec(sqlite3 *db, const char *sql)
    {
        char *msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
            return true;
        error = QString::fromUtf8(msg);
        sqlite3_free(msg);
        return false;
    }

    bool fail(const Inserter &ins)
    {
        error = ins.error();
        return false;
    }

    bool crews()
    {
        // Crews go into the indicator file, numbered 1 to crews.
        Inserter ins(indicator, "INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)");
        for (int i = 1; i <= size.crews; ++i)
            if (!ins.bind(1, qint64(i)).bind(2, QByteArray("Crew ") + QByteArray::number(i)).step())
                return fail(ins);
        return true;
    }

    // Employees spread over the crews, each with a labour cost; one in ten inactive. Made without
    // the random numbers, so that the rest of the fleet stays as it was.
    bool employees()
    {
        Inserter ins(main,
                     "INSERT INTO tblEmployee (EmployeeID, FirstName, Lastname, Crew, "
                     "LaborCost, LaborRate, Inactive, IncludeWoList, Gender, Country, State, "
                     "EmpPosition, Site) VALUES (?, ?, ?, ?, ?, ?, ?, '1', '0', 0, 0, 0, 0)");
        for (int i = 1; i <= size.employees; ++i) {
            // Numbers are padded to four digits: i = 7 gives "E0007", i = 12345 keeps all five.
            // Crews go round-robin, so with 40 crews employee 41 is in crew 1.
            const QByteArray number = QByteArray::number(i).rightJustified(4, '0');
            // Costs come from the index alone: i = 7 gives 7 × 37 = 259, cost 17.59, and 7 × 53 =
            // 371, rate 23.71; costs stay within 15 to 44.99, rates within 20 to 89.99, and every
            // tenth employee is inactive.
            if (!ins.bind(1, "E" + number)
                     .bind(2, "First " + number)
                     .bind(3, "Last " + number)
                     .bind(4, qint64(1 + (i - 1) % size.crews))
                     .bind(5, 15 + double(i * 37 % 3000) / 100)
                     .bind(6, 20 + double(i * 53 % 7000) / 100)
                     .bind(7, QByteArray(i % 10 == 0 ? "1" : "0"))
                     .step())
                return fail(ins);
        }
        return true;
    }

    bool suppliers()
    {
        // Supplier ids run 1 to suppliers, the range parts and units draw SupplierID from.
        Inserter ins(main, "INSERT INTO tblSupplier (SupplierID, Name) VALUES (?, ?)");
        for (int i = 1; i <= size.suppliers; ++i)
            if (!ins.bind(1, qint64(i))
                     .bind(2, QByteArray("Supplier ") + QByteArray::number(i))
                     .step())
                return fail(ins);
        return true;
    }

    bool parts()
    {
        Inserter ins(main,
                     "INSERT INTO tblPart (PartID, Description, Quantity, Price, SupplierID, "
                     "QtyMin, TrackInventory, Bar_Code) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 1; i <= size.parts; ++i) {
            // PartIDs are "P" followed by 100000 + i, P100001 for the first; the SQL in
            // workOrderDetails, workOrders and reportData rebuilds ids in this form from a number
            // modulo the part count, so it always names an existing part.
            ins.bind(1, QByteArray("P") + QByteArray::number(100000 + i))
                .bind(2, QByteArray("Part ") + QByteArray::number(i))
                .bind(3, double(uniform(0, 200)))
                .bind(4, uniform(100, 50000) / 100.0)
                .bind(5, qint64(uniform(1, size.suppliers)))
                .bind(6, double(uniform(0, 20)))
                .bind(7, qint64(chance(0.1)))
                .bind(8, QByteArray("PB") + QByteArray::number(100000 + i));
            if (!ins.step())
                return fail(ins);
        }
        return true;
    }

    bool equipment()
    {
        Inserter ins(
            main,
            "INSERT INTO tblEquipment (EquipmentID, EquipmentName, UnitNo, EquipmentSerialNo, "
            "SiteID, CrewID, Inactive, SupplierID, InstalledDate, Bar_Code, InspectionDate, "
            "LicenseRenewalDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        for (int i = 1; i <= size.units; ++i) {
            // SiteID 1 to 20 matches the twenty sites reportData writes; CrewID may be 0, and
            // SupplierID is 0 for about three units in ten.
            ins.bind(1, qint64(i))
                .bind(2, QByteArray("Unit ") + QByteArray::number(i))
                .bind(3, QByteArray("U") + QByteArray::number(i).rightJustified(5, '0'))
                .bind(4, QByteArray("SN") + QByteArray::number(uniform(1000000, 9999999)))
                .bind(5, qint64(uniform(1, 20)))
                .bind(6, qint64(uniform(0, size.crews)))
                .bind(7, QByteArray(chance(0.05) ? "1" : "0"))
                .bind(8, qint64(chance(0.3) ? 0 : uniform(1, size.suppliers)))
                .bind(9, iso(today.addDays(-uniform(30, 3650))))
                .bind(10, QByteArray("EQ") + QByteArray::number(i).rightJustified(6, '0'))
                // Inspection and licence dates within the last year: every unit in the
                // roll-forward windows' default range.
                .bind(11, iso(today.addDays(-uniform(0, 364))))
                .bind(12, iso(today.addDays(-uniform(0, 364))));
            if (!ins.step())
                return fail(ins);
        }
        return true;
    }

    // One rule: most calendar rules allow every slot, some use days of the month.
    void bindRule(Inserter &ins, int first, bool meter)
    {
        // Binds 33 columns from parameter first on, in kRuleColumns order: period, interval,
        // renewal, twelve weekday and week flags, the day-of-month flag and day, twelve month
        // flags and four zeros. Meter intervals are multiples of 100 up to 5000, calendar ones 1
        // to 12.
        const char *period = meter ? kMeterPeriods[uniform(0, 3)] : kCalendarPeriods[uniform(0, 3)];
        ins.bind(first, QByteArray(period));
        ins.bind(first + 1, qint64(meter ? uniform(1, 50) * 100 : uniform(1, 12)));
        ins.bind(first + 2, QByteArray(chance(0.5) ? "S" : "D"));
        // For a meter rule chance is not drawn here, and a day-of-month rule clears all twelve
        // flags without drawing for them, so rules differ in how many numbers they take from the
        // stream.
        const bool dom = !meter && chance(0.15);
        for (int f = 0; f < 12; ++f) // Mon..Sun, FirstW..LastW
            ins.bind(first + 3 + f, QByteArray(dom ? "0" : (chance(0.9) ? "1" : "0")));
        ins.bind(first + 15, QByteArray(dom ? "1" : "0"));
        // The day stays at most 28, a day every month has.
        ins.bind(first + 16, qint64(dom ? uniform(1, 28) : 0));
        for (int m = 0; m < 12; ++m) // Jan..Dece
            ins.bind(first + 17 + m, QByteArray(chance(0.95) ? "1" : "0"));
        for (int d = 0; d < 4; ++d) // DOM2..DOM5
            ins.bind(first + 29 + d, qint64(0));
    }

    // The unused day-of-month slots hold 0, as the service screen stores them.
    static constexpr const char *kRuleColumns =
        "Period, EInterval, RenewalOn, Mon, Tue, Wed, Thu, Fri, Sat, Sun, FirstW, SecondW, ThirdW, "
        "ForthW, LastW, DOM, DOM1, Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dece, "
        "DOM2, DOM3, DOM4, DOM5";

    // Ids are 101000000 + i and JobNo is i, which reportData's jobNo recovers; services whose i %
    // 5 is 3 or 4 (3, 4, 8, 9, ...) are meter services, two in five.
    bool library()
    {
        // Four fixed parameters plus the 33 rule columns make 37 placeholders, the rule bound from
        // parameter 5.
        const QByteArray sql =
            QByteArray("INSERT INTO tblServices (ServiceID, Name, JobNo, CrewID, ") + kRuleColumns +
            ") VALUES (?,?,?,?" + QByteArray(",?").repeated(33) + ")";
        Inserter ins(main, sql.constData());
        for (int i = 1; i <= size.libraryServices; ++i) {
            ins.bind(1, qint64(101000000 + i))
                .bind(2, QByteArray("Service ") + QByteArray::number(i))
                .bind(3, qint64(i))
                .bind(4, qint64(uniform(0, size.crews)));
            bindRule(ins, 5, i % 5 >= 3);
            if (!ins.step())
                return fail(ins);
        }
        return true;
    }

    bool attached()
    {
        // Nine fixed plus 33 make 42 placeholders, the rule bound from parameter 10.
        const QByteArray sql =
            QByteArray("INSERT INTO tblServiceUsed (EquipmentID, ServiceID, Name, CrewID, "
                       "NextScheduledDate, NextScheduledCount, LastDateScheduled, "
                       "LastDatePerformed, Inactive, ") +
            kRuleColumns + ") VALUES (?,?,?,?,?,?,?,?,?" + QByteArray(",?").repeated(33) + ")";
        Inserter ins(main, sql.constData());
        for (int i = 0; i < size.attachedServices; ++i) {
            const int service = uniform(1, size.libraryServices);
            // The same test library uses on the service number, so an attached service has its
            // library entry's kind.
            const bool meter = service % 5 >= 3;
            const QDate last = today.addDays(-uniform(0, 400));
            ins.bind(1, qint64(uniform(1, size.units)))
                .bind(2, qint64(101000000 + service))
                .bind(3, QByteArray("Service ") + QByteArray::number(service))
                .bind(4, qint64(uniform(0, size.crews)));
            // Meter services get a next count and no date; one calendar service in twenty is due
            // within the last 30 days, the rest 7 to 365 days after the last date, which can still
            // be past: a last date 400 days back plus 7 is 393 days overdue.
            if (meter)
                ins.bindNull(5).bind(6, qint64(uniform(1000, 90000)));
            else if (chance(0.05)) // due in the last 30 days
                ins.bind(5, iso(today.addDays(-uniform(0, 30)))).bindNull(6);
            else
                ins.bind(5, iso(last.addDays(uniform(7, 365)))).bindNull(6);
            // Both last dates are the same day; about three in a hundred rows are inactive.
            ins.bind(7, iso(last)).bind(8, iso(last)).bind(9, qint64(chance(0.03)));
            bindRule(ins, 10, meter);
            if (!ins.step())
                return fail(ins);
        }
        return true;
    }

    bool readings()
    {
        Inserter ins(
            main,
            "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
            "VALUES (?,?,?,?)");
        // Readings are shared evenly and the last unit takes the remainder: 50010 readings over
        // 1000 units give 50 each to units 1 to 999 and 60 to unit 1000. With fewer readings than
        // units each unit gets one until they run out.
        const int perUnit = qMax(1, size.readings / size.units);
        int written = 0;
        for (int unit = 1; unit <= size.units && written < size.readings; ++unit) {
            const char *word = kMeterWords[unit % 4];
            qint64 value = uniform(0, 500);
            const int n = qMin(size.readings - written,
                               unit == size.units ? size.readings - written : perUnit);
            for (int r = 0; r < n; ++r, ++written) {
                value += uniform(1, 60);
                // Dates step back 18 days per reading, so with n = 50 the first is 900 days ago
                // and the last 18; values only grow, by 1 to 60 each time.
                ins.bind(1, qint64(unit))
                    .bind(2, iso(today.addDays(-(n - r) * 18)))
                    .bind(3, QByteArray(word))
                    .bind(4, value);
                if (!ins.step())
                    return fail(ins);
            }
        }
        return true;
    }

    // The last unit's extra services (every fifth a meter service) and readings, four a day.
    bool busyUnit()
    {
        // Six fixed plus 33 placeholders; every row belongs to the last unit, service ids cycle
        // through the library, and the meter choice follows the row's position i rather than
        // library's test on the service.
        const QByteArray sql =
            QByteArray("INSERT INTO tblServiceUsed (EquipmentID, ServiceID, Name, CrewID, "
                       "NextScheduledDate, NextScheduledCount, ") +
            kRuleColumns + ") VALUES (?,?,?,?,?,?" + QByteArray(",?").repeated(33) + ")";
        Inserter services(main, sql.constData());
        for (int i = 0; i < size.busyUnitServices; ++i) {
            const int service = 1 + i % size.libraryServices;
            const bool meter = i % 5 == 0;
            services.bind(1, qint64(size.units))
                .bind(2, qint64(101000000 + service))
                .bind(3, QByteArray("Service ") + QByteArray::number(service))
                .bind(4, qint64(uniform(0, size.crews)));
            // Calendar dates here fall today or within the next year, never in the past.
            if (meter)
                services.bindNull(5).bind(6, qint64(uniform(1000, 90000)));
            else
                services.bind(5, iso(today.addDays(uniform(0, 365)))).bindNull(6);
            bindRule(services, 7, meter);
            if (!services.step())
                return fail(services);
        }
        Inserter readings(
            main,
            "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, CountValue) "
            "VALUES (?,?,?,?)");
        qint64 value = 0;
        for (int r = 0; r < size.busyUnitReadings; ++r) {
            value += uniform(1, 20);
            // Integer division groups readings by four per day: with 1000 readings the first is
            // 250 days back, readings 1 to 4 fall 249 days back and the last three today. The word
            // cycles per reading, so each word gets every fourth value.
            readings.bind(1, qint64(size.units))
                .bind(2, iso(today.addDays(-(size.busyUnitReadings - r) / 4)))
                .bind(3, QByteArray(kMeterWords[r % 4]))
                .bind(4, value);
            if (!readings.step())
                return fail(readings);
        }
        return true;
    }

    // Every tenth attached service asks for a work order of its own, the others share their
    // crew's; every third carries a part.
    bool workOrderDetails()
    {
        // Runs after attached and busyUnit, so it covers all their rows. With 5000 parts,
        // ServiceUsedID 3 gives 3 × 7919 = 23757, modulo 5000 = 3757, part P103758, quantity 1 + 3
        // % 3 = 1.
        const QByteArray parts = QByteArray::number(size.parts);
        return exec(main,
                    "UPDATE tblServiceUsed SET SeparateWo = CASE WHEN ServiceUsedID % 10 = 0 THEN "
                    "'1' "
                    "ELSE '0' END") &&
               exec(main,
                    QByteArray(
                        "INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired, "
                        "Price, SupplierID) SELECT ServiceUsedID, 'P' || (100001 + (ServiceUsedID "
                        "* 7919) % " +
                        parts +
                        "), 1 + ServiceUsedID % 3, 12.5, 1 FROM tblServiceUsed "
                        "WHERE ServiceUsedID % 3 = 0")
                        .constData());
    }

    // The posted lines' numbers in the order the lines are written: one after another, or
    // shuffled by a generator of their own, so that everything else is drawn as in the fleet whose
    // lines are not.
    std::vector<qint64> historyLineNumbers() const
    {
        // Numbers 1 to historyLines; the shuffle uses a generator of its own, so rng is not
        // advanced and every other value matches the unshuffled fleet.
        std::vector<qint64> numbers(size_t(size.historyLines));
        std::iota(numbers.begin(), numbers.end(), qint64(1));
        if (size.shuffledHistory)
            std::shuffle(numbers.begin(), numbers.end(), std::mt19937(20261215));
        return numbers;
    }

    bool history()
    {
        Inserter ins(
            main,
            "INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
            "ServiceID, ServiceName, CrewID, LastDateScheduled, LastDatePerformed, "
            "NextScheduleddate, Period, CountValue, Skip, StartDate, CompleteDate) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // A work order's lines are posted together, as posting writes them: numbers one after
        // another, the work order's unit and its completion date on each.
        const std::vector<qint64> numbers = historyLineNumbers();
        qint64 order = 0;
        qint64 unit = 0;
        QDate done;
        for (int i = 1; i <= size.historyLines; ++i) {
            if (i / 3 + 1 != order) {
                order = i / 3 + 1;
                unit = uniform(1, size.units);
                done = today.addDays(-uniform(1, 1800));
            }
            const int service = uniform(1, size.libraryServices);
            // The period repeats library's meter test and picks by service % 4; the scheduled date
            // lies up to 10 days before completion and the next date 7 to 365 days after.
            ins.bind(1, order)
                .bind(2, numbers[size_t(i - 1)])
                .bind(3, unit)
                .bind(4, qint64(101000000 + service))
                .bind(5, QByteArray("Service ") + QByteArray::number(service))
                .bind(6, qint64(uniform(0, size.crews)))
                .bind(7, iso(done.addDays(-uniform(0, 10))))
                .bind(8, iso(done))
                .bind(9, iso(done.addDays(uniform(7, 365))))
                .bind(10,
                      QByteArray(service % 5 >= 3 ? kMeterPeriods[service % 4]
                                                  : kCalendarPeriods[service % 4]))
                .bind(11, qint64(uniform(0, 90000)))
                .bind(12, qint64(chance(0.05)))
                .bind(13, iso(done))
                .bind(14, iso(done));
            if (!ins.step())
                return fail(ins);
        }
        return true;
    }

    // Open work orders, each with lines made from some of its unit's attached services (their
    // names, crews and due dates, with estimates), and one or two part lines on most lines.
    bool workOrders()
    {
        Inserter order(
            main,
            "INSERT INTO tblWorkorder (WorkorderNo, EquipmentID, CompletedDate) VALUES (?,?,?)");
        Inserter line(
            main,
            "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, "
            "Name, CrewID, NextScheduledDate, LaborEstimate, CostEstimate, Note) "
            "SELECT ?, ServiceUsedID, ServiceID, EquipmentID, Name, CrewID, NextScheduledDate, "
            "1.5, 60, 'Check and record the readings.' FROM tblServiceUsed "
            "WHERE EquipmentID = ? LIMIT 3");
        // The highest posted order is historyLines / 3 + 1, so first is the next unused number:
        // 30000 lines use orders up to 10001 and new ones start at 10002.
        const int first = size.historyLines / 3 + 2; // after the numbers the posted history uses
        // New work orders and lines continue after the posted history's numbers, never reusing one.
        const QByteArray counters =
            "DELETE FROM sqlite_sequence WHERE name IN ('tblWorkorder', 'tblWoServiceUsed'); "
            "INSERT INTO sqlite_sequence (name, seq) VALUES ('tblWorkorder', " +
            QByteArray::number(first - 1) + "), ('tblWoServiceUsed', " +
            QByteArray::number(size.historyLines) + ")";
        // sqlite_sequence holds SQLite's AUTOINCREMENT counters; the old rows are deleted first so
        // each name has one entry, set to the last used order and to historyLines for the lines.
        if (!exec(main, counters.constData()))
            return false;
        // Twice openWorkOrders orders alternate: even i stay open with no completion date, odd i
        // were completed up to 300 days back.
        for (int i = 0; i < size.openWorkOrders * 2; ++i) {
            const qint64 number = first + i;
            const qint64 unit = uniform(1, size.units);
            order.bind(1, number).bind(2, unit);
            if (i % 2) // as many completed ones
                order.bind(3, iso(today.addDays(-uniform(1, 300))));
            else
                order.bindNull(3);
            if (!order.step())
                return fail(order);
            // Each order copies up to three of its unit's attached services as lines; a unit
            // without any gets an order without lines, and the step still returns SQLITE_DONE.
            if (!line.bind(1, number).bind(2, unit).step())
                return fail(line);
        }
        const QByteArray parts = QByteArray::number(size.parts);
        // Every line gets one or two part lines: ids not divisible by 4 get the first part, even
        // ids the second at quantity 2, so id 6 gets both, id 4 only the second and id 5 only the
        // first.
        return exec(
            main,
            QByteArray(
                "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, Price) "
                "SELECT NServiceUsedID, 'P' || (100001 + (NServiceUsedID * 7919) % " +
                parts +
                "), 1 + NServiceUsedID % 3, 12.5 FROM tblWoServiceUsed WHERE NServiceUsedID % 4 <> "
                "0 "
                "UNION ALL SELECT NServiceUsedID, 'P' || (100001 + (NServiceUsedID * 104729) % " +
                parts + "), 2, 40 FROM tblWoServiceUsed WHERE NServiceUsedID % 2 = 0")
                .constData());
    }

    // Bar-code scans of the handheld: four per unit over the last year.
    bool scans()
    {
        Inserter ins(
            main,
            "INSERT INTO tblEquipmentScan (EquipmentID, ScanTime, ScanStatus) VALUES (?, ?, ?)");
        // The scans pick units at random, so a unit may have more or fewer than four; times fall
        // between 06:00 and 18:59, nine in ten OK.
        for (int i = 1; i <= size.units * 4; ++i) {
            const qint64 unit = uniform(1, size.units);
            const QDate day = today.addDays(-uniform(1, 365));
            const int hour = uniform(6, 18);
            const QDateTime when(day, QTime(hour, uniform(0, 59)));
            ins.bind(1, unit)
                .bind(2, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1())
                .bind(3, QByteArray(chance(0.9) ? "OK" : "MISSING"));
            if (!ins.step())
                return fail(ins);
        }
        return true;
    }

    // Part lines spread over the completed work orders' lines, so that open orders keep their
    // lists while a part's committed quantity sums many lines.
    bool workOrderPartLines()
    {
        std::vector<qint64> lines;
        // Read on the same connection inside the open transaction, so the lines workOrders just
        // wrote are seen; ascending ids fix the spread.
        sqlite3_stmt *read = barePrepare(
            main,
            QStringLiteral("SELECT l.NServiceUsedID FROM tblWoServiceUsed l JOIN tblWorkorder w "
                           "ON w.WorkorderNo = l.WorkOrderNo WHERE w.CompletedDate IS NOT NULL "
                           "ORDER BY l.NServiceUsedID"));
        while (sqlite3_step(read) == SQLITE_ROW)
            lines.push_back(sqlite3_column_int64(read, 0));
        sqlite3_finalize(read);
        // Without completed orders there are no lines to spread over, and the step succeeds
        // without writing.
        if (lines.empty())
            return true;
        Inserter ins(main,
                     "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired, Price) "
                     "VALUES (?, ?, ?, 9.5)");
        for (int k = 0; k < size.woPartLines; ++k) {
            ins.bind(1, lines[size_t(k) % lines.size()])
                .bind(2, QByteArray("P") + QByteArray::number(100001 + uniform(0, size.parts - 1)))
                .bind(3, double(uniform(1, 4)));
            if (!ins.step())
                return fail(ins);
        }
        return true;
    }

    // What the reports read besides: look-up items (types, makes, models, part categories,
    // states), sites with locations, cost centres, the posted lines' costs, times and crews, the
    // posted part lines (with the supplier's and category's names, as posting stores them) and
    // four crew changes per unit. Made by statements without the random numbers, so that the
    // rest of the fleet stays as it was.
    bool reportData()
    {
        // Items are numbered 1000 + list × 100 + n for n 1 to 20: the Type list (4) starts at
        // 1401, the first of the EquipmentType values 1401 to 1420 set below, and Make, Model,
        // Category and State line up the same way. INSERT OR REPLACE replaces a row already
        // holding an id. Location n belongs to site 1 + (n − 1) / 3, three per site.
        static const char *const indicatorRows[] = {
            "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 20), "
            "lists(id, word) AS (VALUES (1, 'Country'), (3, 'Position'), (4, 'Type'), (7, 'Make'), "
            "(9, 'Model'), "
            "(10, 'Category'), (11, 'State')) "
            "INSERT INTO tblIndicator (ItemID, ParentID, ItemName, Show) "
            "SELECT 1000 + id * 100 + n, id, word || ' ' || n, 1 FROM lists, k",
            "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 20) "
            "INSERT OR REPLACE INTO tblSite (SiteID, SiteName, City, StateID) "
            "SELECT n, 'Site ' || n, 'City ' || n, 2101 + n % 20 FROM k",
            "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 60) "
            "INSERT OR REPLACE INTO tblLocation (LocationID, LocationName, Site) "
            "SELECT n, 'Location ' || n, 1 + (n - 1) / 3 FROM k",
            "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 10) "
            "INSERT OR REPLACE INTO tblCostCenter (CostCenterID, Description, Budget) "
            "SELECT n, 'Cost centre ' || n, 10000 * n FROM k",
        };
        // These run on the indicator connection, the rest on main, both inside fill's
        // transactions.
        for (const char *sql : indicatorRows)
            if (!exec(indicator, sql))
                return false;
        // LocationID picks one of the unit's site's three locations: site 2, unit 5 gives 3 + 1 +
        // 2 = 6, which belongs to site 2. History times for ServiceUsedID 10: start 11:10, work
        // 02:10, end 13:10. Even history lines get one part, multiples of 6 a second. Crew history
        // writes four rows per unit with crews 1 to 40, dated n × 200 plus id % 150 days before
        // the same reference day as today.
        static const char *const mainRows[] = {
            "UPDATE tblEquipment SET EquipmentType = 1401 + EquipmentID % 20, EquipmentMake = 1701 "
            "+ EquipmentID % 20, "
            "EquipmentModel = 1901 + EquipmentID % 20, LocationID = (SiteID - 1) * 3 + 1 + "
            "EquipmentID % 3",
            "UPDATE tblPart SET PartCategoryID = 2001 + CAST(substr(PartID, 2) AS INTEGER) % 20",
            "UPDATE tblServices SET CostCenterID = 1 + ServiceID % 10, CostEstimate = 40 + "
            "ServiceID % 200, "
            "LaborEstimate = 0.5 + ServiceID % 8",
            "UPDATE tblServiceUsed SET CostCenterID = 1 + ServiceUsedID % 10",
            "UPDATE tblWOServiceUsedHistory SET CrewNumber = CrewID, CostCenterID = 'Cost centre ' "
            "|| (1 + ServiceUsedID % 10), "
            "LaborEstimate = 0.5 + ServiceUsedID % 8, CostEstimate = 25 + ServiceUsedID % 300, "
            "jobNo = ServiceID - 101000000, "
            "StartTime = printf('%02d:%02d', 7 + ServiceUsedID % 6, ServiceUsedID * 7 % 60), "
            "Workhrs = printf('%02d:%02d', ServiceUsedID % 4, ServiceUsedID * 13 % 60), "
            "EndTime = printf('%02d:%02d', 7 + ServiceUsedID % 6 + ServiceUsedID % 4, "
            "ServiceUsedID * 7 % 60), "
            "SupplierID = 1 + ServiceUsedID % 100, SupplierName = 'Supplier ' || (1 + "
            "ServiceUsedID % 100)",
            "INSERT INTO tblWoPartHistory (ServiceusedID, PartID, Description, PartCategoryID, "
            "Price, SupplierID, "
            "QuantityRequired, QuantityUsed) "
            "SELECT h.ServiceUsedID, p.PartID, p.Description, 'Category ' || (1 + "
            "CAST(substr(p.PartID, 2) AS INTEGER) % 20), "
            "p.Price, 'Supplier ' || p.SupplierID, 1 + h.ServiceUsedID % 3, 1 + h.ServiceUsedID % "
            "3 "
            "FROM tblWOServiceUsedHistory h JOIN tblPart p ON p.PartID = 'P' || (100001 + "
            "(h.ServiceUsedID * 7919) % "
            "(SELECT count(*) FROM tblPart)) WHERE h.ServiceUsedID % 2 = 0 "
            "UNION ALL SELECT h.ServiceUsedID, p.PartID, p.Description, 'Category 1', p.Price, "
            "'Supplier 1', 2, 2 "
            "FROM tblWOServiceUsedHistory h JOIN tblPart p ON p.PartID = 'P' || (100001 + "
            "(h.ServiceUsedID * 104729) % "
            "(SELECT count(*) FROM tblPart)) WHERE h.ServiceUsedID % 6 = 0",
            "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 4) "
            "INSERT INTO tblEquipmentCrewHistory (EquipmentID, CrewNumber, CrewDescription, "
            "CrewDate) "
            "SELECT EquipmentID, 1 + (EquipmentID + n) % 40, 'Crew ' || (1 + (EquipmentID + n) % "
            "40), "
            "date('2026-12-01', '-' || (n * 200 + EquipmentID % 150) || ' days') || ' 08:00:00' "
            "FROM tblEquipment, k",
        };
        for (const char *sql : mainRows)
            if (!exec(main, sql))
                return false;
        return true;
    }

    // Both files start a transaction first, so a failing step leaves neither with partial rows;
    // later steps read rows of earlier ones and all share the random stream, so the order is
    // fixed. ANALYZE gives the query planner statistics for the filled tables.
    bool fill()
    {
        if (!exec(main, "BEGIN") || !exec(indicator, "BEGIN"))
            return false;
        const bool ok = crews() && employees() && suppliers() && parts() && equipment() &&
                        library() && attached() && busyUnit() && workOrderDetails() && readings() &&
                        history() && workOrders() && scans() && workOrderPartLines() &&
                        reportData();
        if (!ok) {
            exec(main, "ROLLBACK");
            exec(indicator, "ROLLBACK");
            return false;
        }
        // Main commits before indicator; a failed step here skips the rest and returns false.
        return exec(main, "COMMIT") && exec(indicator, "COMMIT") && exec(main, "ANALYZE") &&
               exec(indicator, "ANALYZE");
    }
};

// Every size, the seed, both latest schema versions and the history order go into the text, so
// changing any of them makes generateFleet build the fleet anew.
QString stampOf(const FleetSize &s, unsigned seed)
{
    // Bump the format number when the generated rows or a shipped schema step change, so stored
    // fleets are rebuilt; a new schema step rebuilds them by itself (its version is part of the
    // stamp).
    return QStringLiteral("v14 schema %1 %2 ")
               .arg(Schema::latestVersion(DbFile::Main))
               .arg(Schema::latestVersion(DbFile::Indicator)) +
           QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14")
               .arg(s.units)
               .arg(s.libraryServices)
               .arg(s.attachedServices)
               .arg(s.readings)
               .arg(s.historyLines)
               .arg(s.parts)
               .arg(s.suppliers)
               .arg(s.crews)
               .arg(s.openWorkOrders)
               .arg(s.employees)
               .arg(seed)
               .arg(s.woPartLines)
               .arg(s.busyUnitServices)
               .arg(s.busyUnitReadings) +
           QLatin1String(s.shuffledHistory ? " history shuffled" : "");
}

} // namespace

FleetSize FleetSize::scaled(double factor) const
{
    // Truncates and keeps at least one: factor 0.5 makes 25 from 51, factor 0.001 makes 1 from 500
    // rather than 0.
    auto scale = [factor](int n) {
        return qMax(1, int(n * factor));
    };
    // Initialisers match FleetSize's members in declaration order; shuffledHistory is copied
    // unscaled.
    return {scale(units),
            scale(libraryServices),
            scale(attachedServices),
            scale(readings),
            scale(historyLines),
            scale(parts),
            scale(suppliers),
            scale(crews),
            scale(openWorkOrders),
            scale(employees),
            scale(woPartLines),
            scale(busyUnitServices),
            scale(busyUnitReadings),
            shuffledHistory};
}

double fleetScaleFromEnvironment()
{
    bool ok = false;
    // Unset, non-numeric, zero or negative values give 1.0: "0.25" gives 0.25, "-2" gives 1.0.
    const double f = qEnvironmentVariable("HARVENLODE_FLEET_SCALE").toDouble(&ok);
    return ok && f > 0 ? f : 1.0;
}

FleetSize fleetSizeFromEnvironment()
{
    FleetSize size = FleetSize().scaled(fleetScaleFromEnvironment());
    // Only exactly "1" shuffles the history.
    size.shuffledHistory = qEnvironmentVariable("HARVENLODE_FLEET_SHUFFLED_HISTORY") == u"1";
    return size;
}

QString generateFleet(const QString &root, const FleetSize &size, unsigned seed)
{
    // Set to root before setUpInstallation and the DataRoot paths are used; runBenchmarks later
    // points it at the working copy.
    qputenv("HARVENLODE_HOME", QFile::encodeName(root));
    const QString stampPath = root + QStringLiteral("/fleet.stamp");
    QFile stamp(stampPath);
    // Reuse needs an exact stamp match and an existing main file; anything else falls through to a
    // rebuild.
    if (stamp.open(QIODevice::ReadOnly) &&
        QString::fromUtf8(stamp.readAll()) == stampOf(size, seed) &&
        QFileInfo::exists(DataRoot::mainDbPath()))
        return {};
    stamp.close();

    // The whole folder is wiped, so nothing of an older fleet survives; setUpInstallation's error
    // text is returned as it stands.
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    if (QString e = setUpInstallation(QStringLiteral("1.0.0.0")); !e.isEmpty())
        return e;

    // Aggregate initialisation sets size and the seeded generator; connections, error and today
    // keep their defaults.
    Generator g{size, std::mt19937(seed)};
    // sqlite3_open creates the file when it does not exist.
    sqlite3_open(DataRoot::mainDbPath().toUtf8().constData(), &g.main);
    sqlite3_open(DataRoot::indicatorDbPath().toUtf8().constData(), &g.indicator);
    const bool ok = g.fill();
    sqlite3_close(g.main);
    sqlite3_close(g.indicator);
    // No stamp is written on failure, so the next call rebuilds.
    if (!ok)
        return g.error;
    // Written last, so an interrupted generation never looks reusable.
    if (stamp.open(QIODevice::WriteOnly))
        stamp.write(stampOf(size, seed).toUtf8());
    return {};
}
