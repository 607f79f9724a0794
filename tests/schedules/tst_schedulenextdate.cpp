/*
 * Tests GetNextScheduledDate against the database fixture. SetUp fixes the clock at kNow and
 * inserts one unit, "T-7" / "Mower". Each test then adds service rows to tblServiceUsed through
 * addService, and meter readings to tblEquipmentCount through reading where it needs them. It
 * checks the returned date together with the prompts shown and the errors reported. Because the
 * clock is fixed, a rule with no usable history date falls due on 11 March 2026, the day after
 * kNow.
 */
#include "core/clock.h"
#include "core/database.h"
#include "schedules/nextscheduleddate.h"
#include "support/testdataroot.h"

#include <QVariantMap>

// googletest calls this overload when an EXPECT_EQ on two QDate values fails, so the message shows
// ISO dates and not raw bytes.
static void PrintTo(const QDate &date, std::ostream *os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}

namespace {

// Clock::set in SetUp makes the code under test see this moment. Expectations such as 2026-03-11
// are one day after its date.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 30, 5));
// EquipmentID of the single unit SetUp creates. addService and reading attach their rows to it
// unless a test overrides the column.
constexpr qint32 kUnit = 310120000;

class NextScheduledDateTest : public DatabaseTest
{
protected:
    // The base SetUp must run first, before the clock is set and the unit row is inserted. The
    // unit's UnitNo and EquipmentName appear in the empty-pattern prompt text.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return kNow; });
        exec("INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName) "
             "VALUES (?, 'T-7', 'Mower')",
             {kUnit});
    }

    // ASSERT_TRUE inside a void helper returns only from this helper. The test goes on, but
    // googletest marks it as failed.
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        auto r = Sql::execute(gcnMain.db(), sql, binds);
        ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
    }

    // A daily rule with every pattern slot on; `changes` overrides columns.
    qint32 addService(const QVariantMap &changes = {})
    {
        // Defaults give a pattern rule: DOM is "0", so the DOM1..DOM5 list is off, and RenewalOn
        // "W" bases the date on LastDatePerformed. Flags are stored as the text "1", while day
        // slots are numbers.
        QVariantMap row{{"EquipmentID", kUnit},
                        {"Period", "D"},
                        {"EInterval", 1},
                        {"RenewalOn", "W"},
                        {"DOM", "0"},
                        {"JobNo", 17},
                        {"Name", "Blades"}};
        for (const char *flag :
             {"Sun",     "Mon",    "Tue",    "Wed",   "Thu", "Fri", "Sat", "FirstW",
              "SecondW", "ThirdW", "ForthW", "LastW", "Jan", "Feb", "Mar", "Apr",
              "May",     "Jun",    "Jul",    "Aug",   "Sep", "Oct", "Nov", "Dece"})
            row[flag] = "1";
        for (const char *day : {"DOM1", "DOM2", "DOM3", "DOM4", "DOM5"})
            row[day] = 0;
        // Entries in changes replace the defaults with the same key. A QVariant() value writes
        // NULL into that column.
        row.insert(changes);
        // keys() and values() of a QVariantMap both follow sorted key order, so the column list
        // and the bind list line up. With 3 columns, marks becomes "?,?,?," chopped to "?,?,?".
        const QStringList columns = row.keys();
        const QString marks = QString("?,").repeated(columns.size()).chopped(1);
        const QString sql = QStringLiteral("INSERT INTO tblServiceUsed (%1) VALUES (%2)")
                                .arg(columns.join(','), marks);
        auto id = Sql::insert(gcnMain.db(), sql, row.values());
        EXPECT_TRUE(id.ok()) << id.error().description.toStdString();
        // 0 on failure; the EXPECT above has already recorded it.
        return qint32(id.valueOr(0));
    }

    // The date is passed as text, so tests can store a time of day or an unparsable value such as
    // "someday".
    void reading(const char *word, const QVariant &value, const char *date)
    {
        exec("INSERT INTO tblEquipmentCount (EquipmentID, CountType, CountValue, ChangeDate) "
             "VALUES (?, ?, ?, ?)",
             {kUnit, word, value, date});
    }

    // A failed call gives 0001-01-01, which is a valid date. Checks that expect an invalid QDate
    // therefore also fail when the call itself fails.
    QDate next(qint32 id, bool useGivenDate = false, const QDate &given = {})
    {
        auto r = GetNextScheduledDate(id, useGivenDate, given);
        EXPECT_TRUE(r.ok()) << r.error().description.toStdString();
        return r.valueOr(QDate(1, 1, 1));
    }
};

} // namespace

// Basis "S"/"s" counts one day from LastDateScheduled (1 Jan gives 2 Jan); "W" and "D" count from
// LastDatePerformed (1 Feb gives 2 Feb), and a time of day is dropped. A missing basis date falls
// back to today, giving 11 March, even when the other date is present.
TEST_F(NextScheduledDateTest, CalendarRulesCountFromTheRowsHistory)
{
    struct Case
    {
        const char *renewalOn;
        QVariant performed, scheduled;
        QDate expected;
    };
    const Case cases[] = {
        {"S", "2026-02-01", "2026-01-01", {2026, 1, 2}},
        {"s", "2026-02-01", "2026-01-01", {2026, 1, 2}},
        {"W", "2026-02-01", "2026-01-01", {2026, 2, 2}},
        {"D", "2026-02-01", "2026-01-01", {2026, 2, 2}},
        {"W", "2026-02-01 16:45:00", QVariant(), {2026, 2, 2}},
        {"W", QVariant(), "2026-01-01", {2026, 3, 11}},
        {"S", "2026-02-01", QVariant(), {2026, 3, 11}},
    };
    for (const Case &c : cases) {
        const qint32 id = addService({{"RenewalOn", c.renewalOn},
                                      {"LastDatePerformed", c.performed},
                                      {"LastDateScheduled", c.scheduled}});
        EXPECT_EQ(next(id), c.expected)
            << c.renewalOn << " " << c.performed.toString().toStdString();
        // A given date replaces both history dates, whatever the basis.
        EXPECT_EQ(next(id, true, QDate(2026, 6, 1)), QDate(2026, 6, 2));
    }
    // None of the seven rows prompts or reports, including those with a NULL history date.
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(NextScheduledDateTest, RuleColumnsReachTheCalendar)
{
    // Monthly, week 1 Mondays from 15 January 2026: Monday 2 March.
    QVariantMap pattern{{"Period", "M"}, {"LastDatePerformed", "2026-01-15"}};
    // Months stay all on; only Mon and FirstW remain. One month from 15 January is 15 February,
    // already past February's days 1-7, so the first week-1 Monday after it is 2 March.
    for (const char *off :
         {"Sun", "Tue", "Wed", "Thu", "Fri", "Sat", "SecondW", "ThirdW", "ForthW", "LastW"})
        pattern[off] = "0";
    EXPECT_EQ(next(addService(pattern)), QDate(2026, 3, 2));

    // Only months set to "1" count: March holds "-1" and June the number 1.
    EXPECT_EQ(next(addService({{"Period", "M"},
                               {"LastDatePerformed", "2026-01-15"},
                               {"Jan", "0"},
                               {"Feb", "0"},
                               {"Mar", "-1"},
                               {"Apr", "0"},
                               {"May", "0"},
                               {"Jun", 1}})),
              QDate(2026, 6, 1));

    // A day-of-month rule takes its days and ignores the empty month set.
    QVariantMap dom{{"Period", "M"},
                    {"DOM", "1"},
                    {"DOM1", 0},
                    {"DOM2", 5},
                    {"DOM3", 20},
                    {"LastDatePerformed", "2026-01-20"}};
    for (const char *month :
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dece"})
        dom[month] = "0";
    // Slot DOM1 holds 0 and is skipped. One month from 20 January is 20 February, which is in the
    // list {5, 20}, even though every month flag is "0".
    EXPECT_EQ(next(addService(dom)), QDate(2026, 2, 20));
    EXPECT_TRUE(prompts().messages().isEmpty());
}

TEST_F(NextScheduledDateTest, MeterRulesFallDueOnTheReadingThatReachesTheCount)
{
    // Period "H" reads the "Hours" meter; the rule is due once a reading reaches 500.
    const qint32 hours = addService({{"Period", "H"}, {"NextScheduledCount", 500}});
    // No reading gives a successful call with an invalid date, not an error.
    EXPECT_FALSE(next(hours).isValid()) << "no reading yet";

    reading("Hours", 480, "2026-03-01");
    // 480 is below 500, and the "Counts" reading belongs to another meter, so it is ignored.
    reading("Counts", 900, "2026-03-05");
    EXPECT_FALSE(next(hours).isValid());

    // Of two readings on the latest date the higher one counts; the earlier date's does not.
    reading("Hours", 600, "2026-02-01");
    reading("Hours", 520, "2026-03-01");
    // 1 March holds 480 and 520. The higher one, 520, reaches 500, so the rule is due on that
    // reading's date. The 600 from 1 February is older and plays no part.
    EXPECT_EQ(next(hours), QDate(2026, 3, 1));

    reading("Hours", 500, "2026-03-04 09:15:00");
    // A reading equal to the count is enough; the time part is dropped from the due date.
    EXPECT_EQ(next(hours), QDate(2026, 3, 4));

    // The meter's word is matched without regard to case, as everywhere.
    reading("hOURS", 510, "2026-03-06");
    EXPECT_EQ(next(hours), QDate(2026, 3, 6));

    // A missing next count counts as 0: due on the latest reading.
    EXPECT_EQ(next(addService({{"Period", "K"}})), QDate());
    reading("Kilometers", 0, "2026-01-09");
    EXPECT_EQ(next(addService({{"Period", "K"}})), QDate(2026, 1, 9));

    // Letters are exact: "h" and "d" have no meter word and are never due.
    EXPECT_FALSE(next(addService({{"Period", "h"}, {"NextScheduledCount", 0}})).isValid());
    EXPECT_FALSE(next(addService({{"Period", "d"}, {"NextScheduledCount", 0}})).isValid());
    EXPECT_TRUE(errors().isEmpty());
}

// Each case switches off one whole set. The months case also switches off Sun, and the weeks case
// Mon, yet only the named set is reported. Although LastDatePerformed is 1 January, the date given
// is tomorrow from the fixed clock.
TEST_F(NextScheduledDateTest, AnEmptyPatternSetIsToldAndFallsDueTomorrow)
{
    struct Case
    {
        QStringList off;
        const char *phrase;
    };
    const Case cases[] = {
        {{"Jan",
          "Feb",
          "Mar",
          "Apr",
          "May",
          "Jun",
          "Jul",
          "Aug",
          "Sep",
          "Oct",
          "Nov",
          "Dece",
          "Sun"},
         "MOY(month of the year)"},
        {{"FirstW", "SecondW", "ThirdW", "ForthW", "LastW", "Mon"}, "WOM(week of the month)"},
        {{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}, "DOW(day of the week)"},
    };
    for (const Case &c : cases) {
        QVariantMap row{{"LastDatePerformed", "2026-01-01"}};
        for (const QString &column : c.off)
            row[column] = "0";
        // Clears earlier cases' prompts so the count below is this case's alone.
        prompts().clear();
        EXPECT_EQ(next(addService(row)), QDate(2026, 3, 11));
        ASSERT_EQ(prompts().messages().size(), 1);
        // The service is named by its JobNo, 17, and the detail lines come from the unit row made
        // in SetUp and the row's JobNo and Name.
        EXPECT_EQ(prompts().messages()[0].text,
                  QStringLiteral("Service \"17\" doesn't have any %1 selected in service schedule, "
                                 "the system cannot\ncalculate the next schedule date.\n"
                                 "Service detail is given below.\nUnit No : - T-7\n"
                                 "Equipment Name : - Mower\nService Job No : - 17\n"
                                 "Service Description : - Blades")
                      .arg(c.phrase));
        EXPECT_EQ(prompts().messages()[0].icon, Prompter::Icon::Information);
    }

    // Missing details add nothing, also when the unit is gone.
    prompts().clear();
    // EquipmentID 1 has no tblEquipment row and Name is NULL. The prompt still appears, with those
    // detail lines left blank, as the check below shows.
    next(addService({{"EquipmentID", 1},
                     {"Name", QVariant()},
                     {"Jan", "0"},
                     {"Feb", "0"},
                     {"Mar", "0"},
                     {"Apr", "0"},
                     {"May", "0"},
                     {"Jun", "0"},
                     {"Jul", "0"},
                     {"Aug", "0"},
                     {"Sep", "0"},
                     {"Oct", "0"},
                     {"Nov", "0"},
                     {"Dece", "0"}}));
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_TRUE(prompts().messages()[0].text.endsWith(
        "Unit No : - \nEquipment Name : - \nService Job No : - 17\nService Description : - "));
}

TEST_F(NextScheduledDateTest, ARuleThatCannotBeComputedGivesNoDate)
{
    struct Case
    {
        QVariantMap row;
        const char *module, *procedure;
    };
    // Each row breaks one column the rule needs. These are: a NULL flag, interval, day slot, DOM
    // or basis; a meter rule with no unit; non-numeric flag text; or a non-ISO date. Two more end
    // in CheckDom (DOM on, but every slot 0) and Addday (99999 years passes the last storable
    // year).
    const Case cases[] = {
        {{{"Wed", QVariant()}}, "General Function", "GetNextScheduledDate"},
        {{{"EInterval", QVariant()}}, "General Function", "GetNextScheduledDate"},
        {{{"DOM", "1"}, {"DOM3", QVariant()}}, "General Function", "GetNextScheduledDate"},
        {{{"DOM", QVariant()}}, "General Function", "GetNextScheduledDate"},
        {{{"RenewalOn", QVariant()}}, "General Function", "GetNextScheduledDate"},
        {{{"Period", "H"}, {"EquipmentID", QVariant()}},
         "General Function",
         "GetNextScheduledDate"},
        {{{"Jul", "yes"}}, "General Function", "GetNextScheduledDate"},
        {{{"LastDatePerformed", "03/01/2026"}}, "General Function", "GetNextScheduledDate"},
        {{{"DOM", "1"}}, "General Function", "CheckDom"},
        {{{"Period", "Y"}, {"EInterval", 99999}}, "General Function", "Addday"},
    };
    for (const Case &c : cases) {
        const qint32 id = addService(c.row);
        auto r = GetNextScheduledDate(id);
        // firstKey() is the alphabetically first changed column, printed to tell the cases apart.
        EXPECT_FALSE(r.ok()) << c.row.firstKey().toStdString();
        ASSERT_FALSE(errors().isEmpty());
        EXPECT_EQ(errors().last().module, c.module);
        EXPECT_EQ(errors().last().procedure, c.procedure);
    }
    // Exactly one report per failing case; none of them reports twice.
    EXPECT_EQ(errors().size(), int(std::size(cases)));

    // A rule needs only its own columns: a meter rule no calendar flags or dates, a
    // day-of-month rule no pattern sets, a pattern rule no day list.
    const int reportedBefore = errors().size();
    // A meter rule reads no calendar column: a NULL month flag and interval and an unparsable
    // performed date still succeed.
    EXPECT_TRUE(GetNextScheduledDate(addService({{"Period", "H"},
                                                 {"Jan", QVariant()},
                                                 {"EInterval", QVariant()},
                                                 {"LastDatePerformed", "soon"}}))
                    .ok());
    EXPECT_TRUE(
        GetNextScheduledDate(addService({{"DOM", "1"}, {"DOM1", 9}, {"Mon", QVariant()}})).ok());
    EXPECT_TRUE(GetNextScheduledDate(addService({{"DOM4", QVariant()}})).ok());
    // None of these three rules added a report.
    EXPECT_EQ(errors().size(), reportedBefore);

    // A reading dated with no date is reported by the meter step.
    reading("Counts", 40, "someday");
    // The "Counts" reading on kUnit has an unparsable date; period "C" reads it, and the failure
    // carries the meter step's labels.
    EXPECT_FALSE(GetNextScheduledDate(addService({{"Period", "C"}})).ok());
    EXPECT_EQ(errors().last().module, "General Module");
    EXPECT_EQ(errors().last().procedure, "CheckMeterLogic");

    // A meter rule whose reading cannot be read: the one statement fails and is reported.
    const qint32 meter = addService({{"Period", "C"}});
    // The rename makes the reading query fail; the table is renamed back right after the check.
    exec("ALTER TABLE tblEquipmentCount RENAME TO tblEquipmentCountGone");
    EXPECT_FALSE(GetNextScheduledDate(meter).ok());
    EXPECT_EQ(errors().last().module, "General Function");
    EXPECT_EQ(errors().last().procedure, "GetNextScheduledDate");
    exec("ALTER TABLE tblEquipmentCountGone RENAME TO tblEquipmentCount");

    // A service that does not exist has no date either, and nothing to report.
    const int reported = errors().size();
    // An unknown ServiceUsedID gives a failed result with no report and no prompt.
    EXPECT_FALSE(GetNextScheduledDate(999999).ok());
    EXPECT_EQ(errors().size(), reported);
    EXPECT_TRUE(prompts().messages().isEmpty());
}
