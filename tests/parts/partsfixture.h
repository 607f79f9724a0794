/*
 * Fixture for part tests. part() inserts a tblPart row, with quantity, price, supplier and the
 * inactive flag defaulting to zero. partIds() returns every part number in key order.
 */
#pragma once

#include "records/recordtestsupport.h"

// Parts with a category and a supplier, and the tables that use parts.
class PartsTest : public DatabaseTest
{
protected:
    void part(const QString &id,
              const QString &description,
              double quantity = 0,
              double price = 0,
              qint64 supplier = 0,
              int inactive = 0)
    {
        RecordTest::exec(
            gcnMain,
            "INSERT INTO tblPart (PartID, Description, Quantity, Price, SupplierID, Inactive) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {id, description, quantity, price, supplier, inactive});
    }
    QStringList partIds()
    {
        QStringList out;
        const RowSet rows =
            Sql::select(gcnMain.db(), "SELECT PartID FROM tblPart ORDER BY PartID").value();
        for (const QVariantList &row : rows.rows())
            out << row.at(0).toString();
        return out;
    }
};
