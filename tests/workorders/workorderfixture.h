/*
 * Shared setup for the work-order tests: a screenshot helper, a lookup of part-line keys and a
 * fixture that seeds the database and pins the clock. SetUp runs the base setup first, then fixes
 * the clock and inserts six crews; TearDown undoes the clock before the base teardown. Tests then
 * add units with unit, their attached services with service and each service's parts with
 * servicePart. They read results back through screenRows and numbers, and can make chosen inserts
 * fail with refuseInsertWhen on either database engine.
 */
#pragma once

#include "records/recordtestsupport.h"
#include "workorders/crewfilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// Saves a picture of the window into $HARVENLODE_SCREENSHOT_DIR, when set.
inline void screenshot(QWidget *window, const QString &name)
{
    // An unset or empty variable skips the picture, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("HARVENLODE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Pending events are handled first so the grab shows the window's latest painted state.
    QCoreApplication::processEvents();
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The key of the (first) part line of `part` on `line`.
inline qint64 partLineKey(qint64 line, const QString &part)
{
    // min picks the lowest key when the part appears on the line more than once; with no match the
    // result is null, which toLongLong turns into 0.
    return RecordTest::value(
               gcnMain,
               "SELECT min(WoPartUsedID) FROM tblWoPartUsed WHERE ServiceUsedID = ? AND PartID = ?",
               {line, part})
        .toLongLong();
}

// Crews 1 to 6 (keys 11 to 16), units and their attached services with parts, on a fixed day.
class WorkOrderTest : public DatabaseTest
{
protected:
    inline static const QDate kToday{2026, 3, 15};

    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Every clock read in a test sees 10:00 on 2026-03-15.
        Clock::set([] { return QDateTime(kToday, QTime(10, 0)); });
        // The key is 10 + n, which crewKey repeats; for example crew 3 gets key 13.
        for (int n = 1; n <= 6; ++n)
            RecordTest::exec(
                gcnIndicator,
                "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (?, ?, ?)",
                {10 + n, n, QStringLiteral("Crew %1").arg(n)});
    }
    void TearDown() override
    {
        // The fixed clock from SetUp is replaced with an empty function before the base teardown
        // runs.
        Clock::set({});
        DatabaseTest::TearDown();
    }

    static qint64 crewKey(int number) { return 10 + number; }

    // A crew of 0 by default; the name is built from the unit number, e.g. unit(1, "A7") is named
    // "Unit A7".
    void unit(qint64 id, const QString &unitNo, qint64 crew = 0, const char *inactive = "0")
    {
        RecordTest::exec(
            gcnMain,
            "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, CrewID, Inactive) "
            "VALUES (?, ?, ?, ?, ?)",
            {id, unitNo, QStringLiteral("Unit ") + unitNo, crew, QLatin1String(inactive)});
    }

    // An attached service of a unit, due on `next` (invalid: no date).
    void service(qint64 id,
                 qint64 unit,
                 qint64 crew,
                 const QDate &next,
                 const char *separate = "0",
                 const QString &name = {},
                 int inactive = 0)
    {
        // Values are derived from id: ServiceID 100 + id, JobNo 500 + id, default name "Service
        // <id>" and note "Note of <id>". For id 7 that gives 107, 507, "Service 7" and "Note of
        // 7"; cost center 4, estimates 1.5 and 60, period 'M' and the last dates in February are
        // the same for every row.
        RecordTest::exec(gcnMain,
                         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID, ServiceID, Name, "
                         "CrewID, CostCenterID, "
                         "SeparateWo, LaborEstimate, CostEstimate, Note, Period, JobNo, Inactive, "
                         "NextScheduledDate, "
                         "LastDateScheduled, LastDatePerformed) VALUES (?, ?, ?, ?, ?, 4, ?, 1.5, "
                         "60, ?, 'M', ?, ?, ?, ?, ?)",
                         {id,
                          unit,
                          100 + id,
                          name.isEmpty() ? QStringLiteral("Service %1").arg(id) : name,
                          crew,
                          QLatin1String(separate),
                          QStringLiteral("Note of %1").arg(id),
                          500 + id,
                          inactive,
                          next,
                          QDate(2026, 2, 1),
                          QDate(2026, 2, 2)});
    }

    void servicePart(qint64 service,
                     const QVariant &part,
                     const QVariant &quantity,
                     const QVariant &price,
                     const QVariant &supplier)
    {
        // The values are QVariants so a test can insert nulls.
        RecordTest::exec(gcnMain,
                         "INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID, QuantityRequired, "
                         "Price, SupplierID) "
                         "VALUES (?, ?, ?, ?, ?)",
                         {service, part, quantity, price, supplier});
    }

    // The default range is all of March 2026, which holds kToday; the field text filled in by
    // BuildFilterExpression is dropped.
    static FilterExpression filter(const QString &crews = {},
                                   const QString &assign = {},
                                   bool withAssign = false,
                                   QDate from = QDate(2026, 3, 1),
                                   QDate to = QDate(2026, 3, 31))
    {
        QString field;
        return BuildFilterExpression({crews, assign, from, to}, field, withAssign);
    }

    // Makes every insert into `table` whose new row meets `condition` fail, on either engine;
    // TestSql::allow(gcnMain, "stop_write", table) takes it away.
    static void refuseInsertWhen(const char *table, const char *condition)
    {
        // PostgreSQL needs a trigger function holding the condition before a trigger can call it.
        if (testsOnServer()) {
            RecordTest::exec(
                gcnMain,
                QStringLiteral(
                    "CREATE FUNCTION stop_write_fn() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$BEGIN IF %1 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; "
                    "END$$")
                    .arg(QLatin1String(condition)));
            RecordTest::exec(
                gcnMain,
                QStringLiteral("CREATE TRIGGER stop_write BEFORE INSERT ON %1 FOR EACH ROW "
                               "EXECUTE FUNCTION stop_write_fn()")
                    .arg(QLatin1String(table)));
            return;
        }
        // SQLite takes the condition as the trigger's WHEN clause, and RAISE(ABORT) fails the
        // insert. Both engines name the trigger stop_write, which is the name passed to allow.
        RecordTest::exec(gcnMain,
                         QStringLiteral("CREATE TRIGGER stop_write BEFORE INSERT ON %1 WHEN %2 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(QLatin1String(table), QLatin1String(condition)));
    }

    // Each row's values joined by "|".
    static QStringList screenRows(const Connection &c, const QString &sql)
    {
        return TestSql::rowTexts(c, sql);
    }

    static QList<qint64> numbers(const QString &sql, const QVariantList &binds = {})
    {
        QList<qint64> out;
        const auto rows = Sql::select(gcnMain.db(), sql, binds);
        // The error text is built only for a failed query; the test is marked failed, but an empty
        // list is still returned.
        EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().description.toStdString());
        // Only the first column of each row is kept.
        for (const QVariantList &row : rows.valueOr({}).rows())
            out << row.at(0).toLongLong();
        return out;
    }
};
