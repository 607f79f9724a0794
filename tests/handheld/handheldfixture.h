/*
 * A test base over DatabaseTest that fixes the clock at one moment and gives small static makers
 * for the rows the handheld exchange reads and writes, plus readers of one value and of every part
 * line. Crew goes through gcnIndicator and every other maker through gcnMain. The makers fill the
 * columns a test does not pass with fixed values, so a test states only what it varies. A failed
 * statement becomes a test failure, and the test goes on.
 */
#pragma once

#include "core/clock.h"
#include "core/database.h"
#include "support/testdataroot.h"

#include <QDateTime>

// A fresh installation at a fixed moment, with small makers of the rows the handheld exchange
// reads and writes.
class HandheldTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Every read of Clock in the code under test returns this one moment, so due dates and
        // delays compare the same way on every run.
        Clock::set([] { return QDateTime(QDate(2024, 6, 15), QTime(10, 0)); });
    }

    static void exec(const Connection &c, const QString &sql, const QVariantList &binds = {})
    {
        auto r = Sql::execute(c.db(), sql, binds);
        // ASSERT in a void helper ends only this helper, not the calling test; the message names
        // the statement that failed.
        ASSERT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
    }
    static qint64 insert(const Connection &c, const QString &sql, const QVariantList &binds = {})
    {
        auto r = Sql::insert(c.db(), sql, binds);
        // ASSERT cannot return a value, so insert only expects success; on failure it yields 0 as
        // the new key.
        EXPECT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
        return r.valueOr(0);
    }
    static QString text(const QString &sql, const QVariantList &binds = {})
    {
        // Always reads through gcnMain; a failed query gives an empty string.
        auto r = Sql::selectValue(gcnMain.db(), sql, binds);
        EXPECT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
        return r.valueOr({}).toString();
    }

    // Every part line, in key order: "part required used" joined by ", ".
    static QString partLinesInKeyOrder()
    {
        // Rows come in key order, and arg(double) prints 2.0 as "2", so one part line reads e.g.
        // "P1 2 3".
        auto rows = Sql::select(gcnMain.db(),
                                "SELECT PartID, QuantityRequired, QuantityUsed FROM tblWoPartUsed "
                                "ORDER BY WoPartUsedID");
        // The ternary keeps error() from being read on a successful result.
        EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().description.toStdString());
        QStringList out;
        for (const QVariantList &r : rows.valueOr({}).rows())
            out << QStringLiteral("%1 %2 %3")
                       .arg(r.at(0).toString())
                       .arg(r.at(1).toDouble())
                       .arg(r.at(2).toDouble());
        return out.join(QStringLiteral(", "));
    }

    static qint32 crew(int number, const QString &description)
    {
        // The new key is narrowed to qint32, the type tests pass on as a CrewID.
        return qint32(insert(gcnIndicator,
                             "INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                             {number, description}));
    }
    // A null crewId leaves the unit without a crew; inactive goes in as the text "0" or "1".
    static void unit(qint64 id,
                     const QString &unitNo,
                     const QString &name,
                     const QVariant &crewId,
                     const QVariant &barCode = {},
                     const char *inactive = "0")
    {
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, CrewID, Bar_Code, "
             "Inactive) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {id, unitNo, name, crewId, barCode, inactive});
    }
    static void part(const QString &id,
                     const QString &description,
                     double quantity,
                     double price,
                     const QVariant &barCode = {})
    {
        exec(gcnMain,
             "INSERT INTO tblPart (PartID, Description, Quantity, Price, Bar_Code) VALUES (?, ?, "
             "?, ?, ?)",
             {id, description, quantity, price, barCode});
    }
    // A meter (or calendar) service attached to a unit.
    static qint64 attached(qint64 unitId, const char *period, const QVariant &labour = {})
    {
        // Every attached service is ServiceID 1, named Oil, interval 100; only the unit, the
        // period letter and the labour estimate (null by default) vary.
        return insert(gcnMain,
                      "INSERT INTO tblServiceUsed (EquipmentID, ServiceID, Name, Period, "
                      "EInterval, LaborEstimate) "
                      "VALUES (?, 1, 'Oil', ?, 100, ?)",
                      {unitId, period, labour});
    }
    static qint64 workOrder(qint64 unitId, bool complete = false)
    {
        return insert(gcnMain,
                      "INSERT INTO tblWorkorder (EquipmentID, Complete) VALUES (?, ?)",
                      {unitId, complete ? 1 : 0});
    }
    static qint64 line(qint64 workOrderNo,
                       qint64 unitId,
                       const char *period,
                       qint64 serviceUsedId = 0,
                       bool completed = false,
                       const QVariant &note = {})
    {
        // Each line is ServiceID 5, Grease, started at 08:00; serviceUsedId 0 ties it to no
        // attached service.
        return insert(
            gcnMain,
            "INSERT INTO tblWoServiceUsed (WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, "
            "Name, "
            "Period, Completed, Note, StartTime) VALUES (?, ?, 5, ?, 'Grease', ?, ?, ?, '08:00')",
            {workOrderNo, serviceUsedId, unitId, period, completed ? 1 : 0, note});
    }
    static void reading(qint64 unitId, const char *word, qint64 value, const char *date)
    {
        // Word, value and date text go in as given, so one unit can hold several readings of one
        // day or of several words.
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, CountType, CountValue, ChangeDate) "
             "VALUES (?, ?, ?, ?)",
             {unitId, word, value, date});
    }
};
