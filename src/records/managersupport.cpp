/*
 * Shared write steps for the record managers: each write runs through inTransaction, which commits
 * only when the work succeeds and otherwise lets the TransactionScope roll back. updateLoaded puts
 * the version test and the one-row test into a single UPDATE; when that changes nothing, it counts
 * the key's rows again to tell apart a key naming several rows, a row another user changed and a
 * row that is gone. report then turns those refusals into deferred notices and sends every other
 * failure to the error handler. holdNumber and retryOnKeyConflict cover values that no database
 * key keeps unique or that another workstation took.
 */
#include "records/managersupport.h"

#include "core/afterwrite.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "core/transaction.h"

#include <algorithm>

namespace ManagerSupport {

Result<Mode> parseMode(const QString &strMode)
{
    if (strMode == QLatin1String("A"))
        return Mode::Add;
    if (strMode == QLatin1String("M"))
        return Mode::Modify;
    return SqlError{
        kUnknownMode,
        QStringLiteral("Unknown save mode \"%1\": a record is saved with \"A\" or \"M\".")
            .arg(strMode)};
}

void report(const QString &module, const QString &procedure, const SqlError &error)
{
    // Changed and taken rows get a warning and a gone row gets information; every other number
    // goes to HandleError with the manager's labels.
    if (error.number == kRecordChanged || error.number == kKeyTaken) {
        // A save inside a screen's write scope: the notice waits until the scope has ended.
        showAfterWrite(
            [text = error.description] { prompter().inform(text, Prompter::Icon::Warning); });
        return;
    }
    if (error.number == kRecordNotFound) {
        showAfterWrite(
            [text = error.description] { prompter().inform(text, Prompter::Icon::Information); });
        return;
    }
    HandleError(module, procedure, error);
}

bool toldAsGone(const QString &module, const QString &procedure, const SqlError &error)
{
    report(module, procedure, error);
    // Every failure is reported; only the returned flag marks a gone row.
    return error.number == kRecordNotFound;
}

Status updateLoaded(const QSqlDatabase &db,
                    const QString &table,
                    const QString &keyColumn,
                    const QVariant &key,
                    const QString &assignments,
                    const QVariantList &binds,
                    LoadedVersion loaded)
{
    // For example, key column "UserName" becomes the condition "UserName = ?" with the key as its
    // one bound value.
    return updateLoaded(
        db, table, RowKey{keyColumn + QStringLiteral(" = ?"), {key}}, assignments, binds, loaded);
}

Status updateLoaded(const QSqlDatabase &db,
                    const QString &table,
                    const RowKey &row,
                    const QString &assignments,
                    const QVariantList &binds,
                    LoadedVersion loaded)
{
    const QString version = QLatin1String(kRowVersionColumn);
    const QString named =
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, row.condition);
    // The update changes the row only while it is the one row its condition names, in one
    // statement: a condition that names two rows (a key that is none) changes neither, where a
    // check after the update would find both changed.
    QString sql = QStringLiteral("UPDATE %1 SET %2, %3 = %3 + 1 WHERE (%4) = 1 AND %5")
                      .arg(table, assignments, version, named, row.condition);
    // Values are bound in placeholder order: the assignments' values, the condition's values for
    // the count subquery, the same values again for the outer condition, and the loaded version
    // last; for example {employee, name, name, version}.
    QVariantList all = binds;
    all << row.binds << row.binds;
    if (loaded) {
        sql += QStringLiteral(" AND %1 = ?").arg(version);
        all << *loaded;
    }
    auto r = Sql::execute(db, sql, all);
    if (!r)
        return r.error();
    if (r.value() == 1)
        return success();
    // The update changed no row, so the rows answering the key are counted to learn why.
    auto rows = Sql::selectValue(db, named, row.binds);
    if (!rows)
        return rows.error();
    const qint64 count = rows.value().toLongLong();
    if (count > 1)
        return SqlError{kNotOneRow,
                        QStringLiteral("The record is not one row of %1: %2 rows answer to its "
                                       "key. Nothing was saved.")
                            .arg(table)
                            .arg(count),
                        sql};
    // The row is still there alone, so the version test refused the update.
    if (count == 1)
        return SqlError{kRecordChanged, QLatin1String(kRecordChangedMessage), sql};
    return recordNotFound(sql);
}

SqlError recordNotFound(const QString &sql)
{
    return SqlError{kRecordNotFound,
                    QStringLiteral("The record no longer exists; it may have been deleted."),
                    sql};
}

Status changeExactlyOneRow(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto r = Sql::execute(db, sql, binds);
    if (!r)
        return r.error();
    // Zero rows, and also more than one, are both refused as a record that is not found.
    if (r.value() != 1)
        return recordNotFound(sql);
    return success();
}

Status executeAny(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    auto r = Sql::execute(db, sql, binds);
    if (!r)
        return r.error();
    return success();
}

Status inTransaction(const std::function<Status()> &work)
{
    TransactionScope scope;
    // The failed start is returned as the Status.
    if (!scope.started())
        return scope.started();
    Status s = work();
    if (!s)
        return s; // the scope rolls its work back as it ends
    // The commit can fail too, and its failure is returned.
    return scope.commit();
}

Status holdNumber(const QSqlDatabase &db,
                  const QString &table,
                  const QString &column,
                  const QString &value)
{
    // On SQLite the open write transaction already covers the file, so nothing runs.
    if (!Sql::isServer(db))
        return success();
    // The lock's number is a hash of the column and the value: two values that share it only
    // wait for each other.
    const Result<QVariant> held =
        Sql::selectValue(db,
                         QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(? || lower(?)))"),
                         {table + QLatin1Char('.') + column + QLatin1Char('='), value.trimmed()});
    if (!held)
        return held.error();
    return success();
}

Result<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    // Blanks around the number are ignored: " 12 " gives 12, while "" and "1.5" both fail.
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok)
        return SqlError{kTypeMismatch,
                        QStringLiteral("Type mismatch: \"%1\" is not a whole number.").arg(text)};
    return number;
}

std::optional<QString>
firstUse(std::span<const UseTest> tests, const QString &value, const QString &kind)
{
    for (const UseTest &t : tests) {
        // Tests run in order: the first Used returns its place, Untested ends the search with no
        // value, and Unused goes on to the next test.
        switch (IsRecordUsed(QLatin1String(t.table), QLatin1String(t.column), value, kind)) {
        case RowUse::Used:
            return QString(QLatin1String(t.place));
        case RowUse::Untested:
            return std::nullopt;
        case RowUse::Unused:
            break;
        }
    }
    return QString();
}

Status retryOnKeyConflict(const std::function<Status()> &insert,
                          const std::function<void()> &renewKey)
{
    Status s = [&] {
        // Only the first insert runs under Sql::Survivable; the guard ends before renewKey and the
        // second insert run.
        const Sql::Survivable conflictRetried(gcnMain.db());
        return insert();
    }();
    // A success, or any failure that is not a primary-key conflict, is returned without a retry.
    if (s || !s.error().isPrimaryKeyConflict())
        return s;
    renewKey();
    return insert();
}

qint32 newStamp(qint32 taken)
{
    // For example, taken 1000 while the clock still gives 1000 returns 1001; a clock stamp of 1005
    // returns 1005.
    return std::max(GenrateUniqueID(), taken + 1);
}

} // namespace ManagerSupport
