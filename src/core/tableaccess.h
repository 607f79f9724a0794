#pragma once

#include "core/database.h"

#include <QString>
#include <QVariant>

// Table access for the common cases: ids, all rows of a table, lookup lists, use and duplicate
// tests and row counts. Table, column and order-by names must be names of the schema (they are
// checked); every value is bound. A where text is written by the caller from fixed column names
// with "?" for each value of `binds`.

QVariant ReplaceNull(const QVariant &value, const QVariant &valueIfNull = QString());

qint32 GenerateID(const QString &table, const QString &column);
qint32 GenerateIDWithIndicator(const QString &table, const QString &column);
// The current local time as the number MMddHHmmss (the year is not part of it).
qint32 GenrateUniqueID();

RowSet GetTableInfo(const QString &table,
                    const QString &orderBy = {},
                    const QString &where = {},
                    const QVariantList &binds = {});
// The key column alone of every row of a gcnMain table, in the order given; no rows after a
// reported failure.
PackedRows getTableKeys(const QString &table, const QString &keyColumn, const QString &orderBy);
RowSet GetTableInfoWithIndicator(const QString &table,
                                 const QString &orderBy = {},
                                 const QString &where = {},
                                 const QVariantList &binds = {});
// CrewID and CrewNumber (the crew number, three blanks and the description), by crew number.
RowSet GetCrewInfo();
// The CrewID of a service line of tblWoserviceUsed (by NServiceUsedID) or of another table (by
// ServiceUsedID); 0 when there is none.
qint32 GetCrewIDByService(qint32 serviceLineId, const QString &table);
// The items of one lookup list: only the shown ones unless allItems, by name or by id.
RowSet GetIndicatorInfo(qint32 listId, bool allItems, bool orderByName);

// Use and duplicate tests read a table through the connection that writes it (gcnIndicator for
// the tables of the indicator file), so they see rows added while a data transaction is open.

// Whether a row of the table holds the value in the column; kind "S" compares text, "N" a
// number. A test that cannot be made (a failed read, an unknown column or kind, a number that is
// none) is reported and is Untested: the delete is refused rather than allowed, and the caller adds
// no words of its own to the reported failure (the value is not known to be used).
enum class RowUse { Unused, Used, Untested };
RowUse IsRecordUsed(const QString &table,
                    const QString &column,
                    const QString &value,
                    const QString &kind);
// Whether another row already holds the new key; an unchanged key (ignoring case and outer
// blanks) is never a duplicate. A test that cannot be made (a failed read, a numeric key that
// is no whole number) is reported and is Untested: the save is refused, and the caller adds no
// words of its own to the reported failure (the key is not known to be taken).
enum class KeyTest { Free, Taken, Untested };
KeyTest IsDuplicate(const QString &table,
                    const QString &column,
                    const QVariant &oldValue,
                    const QString &newValue,
                    bool numeric);
qint32
GetRecordCount(const QString &table, const QString &where = {}, const QVariantList &binds = {});
// Whether the country list holds exactly this name, letter case included.
bool ChkCountryExist(const QString &name);
bool isBlank(const QString &text);
