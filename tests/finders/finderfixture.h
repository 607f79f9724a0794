/*
 * Fixture helpers that insert rows straight through SQL. Crews and part categories go through
 * gcnIndicator.db() and return the new id, while units and parts go through RecordTest::exec on
 * gcnMain. column() reads one named column of a RowSet as strings, so whole lists can be compared
 * in one check.
 */
#pragma once

#include "records/recordtestsupport.h"

// A small fleet for the finders: units with and without crews, active and inactive, parts in
// two categories, employees and suppliers.
class FinderTest : public DatabaseTest
{
protected:
    qint64 crew(int number, const QVariant &description)
    {
        // Returns the new id, or 0 after a failed check when the insert did not succeed.
        auto id = Sql::insert(gcnIndicator.db(),
                              "INSERT INTO tblCrew (CrewNumber, Description) VALUES (?, ?)",
                              {number, description});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    qint64 category(const QString &name)
    {
        // Categories are shown indicator rows with ParentID 10; the returned id is what part()
        // takes as PartCategoryID.
        auto id =
            Sql::insert(gcnIndicator.db(),
                        "INSERT INTO tblIndicator (ParentID, ItemName, Show) VALUES (10, ?, 1)",
                        {name});
        EXPECT_TRUE(id.ok());
        return id.valueOr(0);
    }
    // The tests pass crewId 0 for a unit with no crew; Inactive is stored as the text "0" or "1".
    void unit(qint64 id,
              const QString &unitNo,
              const QString &name,
              qint64 crewId = 0,
              const QString &inactive = QStringLiteral("0"))
    {
        RecordTest::exec(
            gcnMain,
            "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, CrewID, Inactive) "
            "VALUES (?, ?, ?, ?, ?)",
            {id, unitNo, name, crewId, inactive});
    }
    void part(const QString &id,
              const QString &description,
              qint64 categoryId,
              int inactive,
              double price = 0)
    {
        RecordTest::exec(
            gcnMain,
            "INSERT INTO tblPart (PartID, Description, PartCategoryID, Inactive, Price) "
            "VALUES (?, ?, ?, ?, ?)",
            {id, description, categoryId, inactive, price});
    }
    QStringList column(const RowSet &rows, const QString &name)
    {
        QStringList out;
        // Each value goes through toString, so a Null reads as an empty string.
        for (int r = 0; r < rows.count(); ++r)
            out << rows.valueAt(r, name).toString();
        return out;
    }
};
