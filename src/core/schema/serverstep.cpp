/*
 * Runs one schema step on a PostgreSQL server in a single transaction, through the libpq handle
 * beneath the Qt connection. runServerStep first gathers the office keys on the tables the step
 * removes from or changes. When any of them is changeable, it runs the whole step once under a
 * savepoint and rolls it back, to learn which of them had rows left over. Those keys are dropped
 * before the real run and made again after it. The real run goes through GuardedRun, which puts
 * guards on the keyed tables, reads what stayed from the rows-left table and adds a program key
 * NOT VALID where such rows block it. What was found becomes notices recorded in the same
 * transaction, then the schema version is set and the transaction committed.
 */
#include "core/schema/serverstep.h"

#include "core/database.h"
#include "core/schema/schemanotices.h"
#include "core/schema/sqltokens.h"
#include "core/schema/stepkeys.h"
#include "core/schema/stepstatements.h"
#include "core/transaction.h"

#include <QMap>
#include <QSet>
#include <libpq-fe.h>
#include <memory>

namespace Schema {
namespace {

// How many of the rows left under a key the office is shown.
constexpr int kValuesShown = 10;

// The step's transaction on the server connection, statement by statement.
class Session
{
public:
    // Borrows the server handle of `db`: nothing in Session closes it, so the Qt connection must
    // stay open while a Session is used.
    explicit Session(const QSqlDatabase &db)
        : m_conn(Sql::serverHandle(db))
    {
    }

    // Runs `sql` (statements without values, or one statement with `values` bound as $1, ...);
    // `state` takes the server's SQLSTATE of a failure.
    Status run(const QString &sql, const QVariantList &values = {}, QString *state = nullptr) const
    {
        // Blank SQL succeeds without a round trip, so an empty `before`, `after` or made-again
        // script costs nothing.
        if (sql.trimmed().isEmpty())
            return success();
        // Without a connection, execute returns a null result, which libpq reports as
        // PGRES_FATAL_ERROR, so the call fails here with the closed-connection message.
        const auto result = execute(sql, values);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return success();
        // With a null result the field is null and `state` becomes empty; callers compare it to a
        // code, so an empty value never matches.
        if (state)
            *state = QString::fromLatin1(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE));
        return SqlError{-1, message(result.get()), sql};
    }

    // The rows `sql` reads, each value as text.
    Result<QList<QStringList>> rows(const QString &sql) const
    {
        const auto result = execute(sql, {});
        // Only a row-returning result counts; a command that returns no rows is reported as an
        // error.
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            return SqlError{-1, message(result.get()), sql};
        QList<QStringList> rows;
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(result.get()); ++c)
                row << QString::fromUtf8(PQgetvalue(result.get(), r, c));
            rows << row;
        }
        return rows;
    }

private:
    using Held = std::unique_ptr<PGresult, decltype(&PQclear)>;

    Held execute(const QString &sql, const QVariantList &values) const
    {
        if (!m_conn)
            return Held(nullptr, PQclear);
        const QByteArray text = sql.toUtf8();
        if (values.isEmpty())
            return Held(PQexec(m_conn, text.constData()), PQclear);
        // `held` keeps each value's UTF-8 bytes alive until PQexecParams returns. A null QVariant
        // is bound as SQL NULL; any other value as its text, left to the server to cast (a double
        // 1.5 is sent as "1.5").
        QList<QByteArray> held;
        QList<const char *> bound;
        for (const QVariant &value : values) {
            held << value.toString().toUtf8();
            bound << (value.isNull() ? nullptr : held.last().constData());
        }
        return Held(PQexecParams(m_conn,
                                 text.constData(),
                                 int(bound.size()),
                                 nullptr,
                                 bound.constData(),
                                 nullptr,
                                 nullptr,
                                 0),
                    PQclear);
    }

    QString message(const PGresult *result) const
    {
        // With a result, its own error text; with none (the call itself failed), the connection's
        // last error.
        return m_conn ? QString::fromUtf8(result ? PQresultErrorMessage(result)
                                                 : PQerrorMessage(m_conn))
                            .trimmed()
                      : QStringLiteral("The database connection is closed.");
    }

    PGconn *m_conn;
};

// Whether the statement adds a key to a table (ALTER TABLE ... ADD ... FOREIGN KEY or REFERENCES).
bool addsKey(const QString &statement)
{
    // Whole tokens anywhere after ALTER TABLE are matched. `ALTER TABLE a ADD CONSTRAINT k FOREIGN
    // KEY (x) REFERENCES b` qualifies; `ALTER TABLE a ADD COLUMN x int` does not.
    const QList<SqlTokens::Token> t = SqlTokens::tokens(statement, SqlTokens::Dialect::Server);
    if (t.size() < 2 || !SqlTokens::is(t[0], QLatin1StringView("ALTER")) ||
        !SqlTokens::is(t[1], QLatin1StringView("TABLE")))
        return false;
    const auto has = [&t](const char *word) {
        return std::any_of(t.cbegin(), t.cend(), [word](const SqlTokens::Token &token) {
            return SqlTokens::is(token, QLatin1StringView(word));
        });
    };
    return has("ADD") && (has("FOREIGN") || has("REFERENCES"));
}

// The statement without the ";" that ends it, NOT VALID after it.
QString notValid(QString statement)
{
    // Example: "ALTER TABLE a ADD CONSTRAINT k FOREIGN KEY (x) REFERENCES b(id);  " becomes "...
    // REFERENCES b(id) NOT VALID;".
    statement = statement.trimmed();
    if (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    return statement + QStringLiteral(" NOT VALID;");
}

// The step's statements run with guards on the tables `keys` name: what the guards left where it
// was, as (the key's place in `keys`, the row's key). A key of the program's the step adds over
// such rows is made NOT VALID (`tolerated` is set).
class GuardedRun
{
public:
    GuardedRun(const Session &session, const QList<ServerKey> &keys)
        : m_session(session)
        , m_keys(keys)
    {
    }

    Result<QList<std::pair<int, QString>>> run(const QStringList &statements)
    {
        // The rows-left table and the guards are made only when there are keys; with none the
        // statements run plainly and the result is empty.
        if (!m_keys.isEmpty()) {
            if (const Status s = m_session.run(rowsLeftTable()); !s)
                return s.error();
            for (const ServerKey &key : m_keys) {
                // A table that several keys name gets a single guard, built from the whole key
                // list. The lower-case set makes differently cased names match.
                if (m_guarded.contains(key.parent.toLower()))
                    continue;
                if (const Status s = guardOn(key.parent, guardOf(key.parent, m_keys, m_number)); !s)
                    return s.error();
            }
        }
        for (const QString &statement : statements) {
            // The aside table is guarded before the statement moves rows into it, so rows it takes
            // are still watched.
            if (const Status s = guardAside(statement); !s)
                return s.error();
            if (const Status s = runOne(statement); !s)
                return s.error();
        }
        // Guards come off only after every statement has run, and before the rows-left table is
        // read.
        for (const auto &[table, number] : m_guards) {
            if (const Status s = m_session.run(guardOff(table, number)); !s)
                return s.error();
        }
        if (m_keys.isEmpty())
            return QList<std::pair<int, QString>>();
        const auto rows = m_session.rows(
            QStringLiteral("SELECT KeyNumber, Named FROM %1 ORDER BY KeyNumber, Named")
                .arg(QLatin1String(kRowsLeft)));
        if (!rows)
            return rows.error();
        QList<std::pair<int, QString>> left;
        for (const QStringList &row : rows.value())
            left.append({row[0].toInt(), row[1]});
        return left;
    }

    bool tolerated() const { return m_tolerated; }

private:
    Status guardOn(const QString &table, const QString &guard)
    {
        m_guarded.insert(table.toLower());
        // Each guard takes the next number; guardOff is given the same number later.
        m_guards.append({table, m_number++});
        return m_session.run(guard);
    }

    // A table the statement sets rows of a guarded table aside in is guarded too, once it stands.
    Status guardAside(const QString &statement)
    {
        if (m_keys.isEmpty())
            return success();
        const std::optional<InsertSelect> insert =
            readInsertSelect(statement, SqlTokens::Dialect::Server);
        if (!insert)
            return success();
        // An insert-select that deletes from a table is judged by that table; a plain one by its
        // source.
        const QString from = insert->deletedFrom.isEmpty() ? insert->source : insert->deletedFrom;
        if (!m_guarded.contains(from.toLower()) || m_guarded.contains(insert->target.toLower()))
            return success();
        return guardOn(insert->target, asideGuardOf(insert->target, from, m_keys, m_number));
    }

    // A key of the program's that rows left where they were would break is added NOT VALID.
    Status runOne(const QString &statement)
    {
        if (m_keys.isEmpty() || !addsKey(statement))
            return m_session.run(statement);
        // A failed statement aborts a PostgreSQL transaction, so the attempt is wrapped in a
        // savepoint that can be rolled back without losing the step.
        if (const Status s = m_session.run(QStringLiteral("SAVEPOINT hl_key")); !s)
            return s;
        QString state;
        const Status added = m_session.run(statement, {}, &state);
        if (added)
            return m_session.run(QStringLiteral("RELEASE SAVEPOINT hl_key"));
        if (const Status s = m_session.run(
                QStringLiteral("ROLLBACK TO SAVEPOINT hl_key; RELEASE SAVEPOINT hl_key"));
            !s)
            return s;
        const auto left =
            m_session.rows(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(kRowsLeft)));
        // NOT VALID is used only for a foreign-key violation (SQLSTATE 23503) while guarded rows
        // are left. Any other failure, an unreadable count, or a count of "0" returns the original
        // error.
        if (state != QLatin1String("23503") || !left || left.value().value(0).value(0) == "0")
            return added;
        m_tolerated = true;
        // NOT VALID skips checking existing rows; PostgreSQL still checks rows written later.
        return m_session.run(notValid(statement));
    }

    const Session &m_session;
    const QList<ServerKey> &m_keys;
    QSet<QString> m_guarded; // the tables guarded, in lower case
    QList<std::pair<QString, int>> m_guards;
    int m_number = 0;
    bool m_tolerated = false;
};

// The rows left where they were, key by key, as the office is told of them.
QList<RowsLeft> rowsLeftOf(const QList<ServerKey> &keys, const QList<std::pair<int, QString>> &left)
{
    QMap<int, RowsLeft> byKey;
    for (const auto &[number, named] : left) {
        // `number` indexes the key list given to the GuardedRun that produced `left`, which is why
        // runServerStep passes `guarded` here rather than the full list.
        const ServerKey &key = keys.at(number);
        RowsLeft &rows = byKey[number];
        // A default RowsLeft has an empty key, so the first row under a number fills in its entry.
        if (rows.key.isEmpty()) {
            QStringList to;
            for (const QString &column : key.to)
                to << spelling(column);
            rows = RowsLeft{serverKeyText(key), key.owner, key.readable, spelling(key.parent), to};
        }
        // Every row is counted, but only the first kValuesShown names are kept. With 25 rows under
        // one key, `rows` is 25 and `values` holds the first ten, in the order the query sorted
        // them.
        ++rows.rows;
        if (rows.values.size() < kValuesShown)
            rows.values << named;
    }
    // QMap yields the entries in key-number order.
    return byKey.values();
}

} // namespace

Status runServerStep(const QSqlDatabase &db,
                     const Step &step,
                     const QString &sql,
                     const QString &before,
                     const QString &after,
                     const ProgramSchema &program,
                     KeptAside &ofStep)
{
    // Only keys on the tables the step removes from or changes are considered.
    const auto keys = serverOfficeKeys(
        db, tablesRemovedFromOrChanged(step.sql, SqlTokens::Dialect::Server), program);
    if (!keys)
        return keys.error();
    QStringList statements;
    for (const SqlTokens::Statement &statement :
         SqlTokens::statements(sql, SqlTokens::Dialect::Server))
        statements << statement.text(sql);
    const Session session(db);
    // The transaction's own commands go through the same Session, so they share one libpq
    // connection with the statements.
    SessionTransaction transaction(
        [&session](const QByteArray &command) { return session.run(QString::fromUtf8(command)); });
    if (!transaction.started())
        return transaction.started();
    const auto ran = [&]() -> Status {
        if (const Status s = session.run(before); !s)
            return s;
        // The keys the step's rows meet: those the program may change are set aside for the step.
        QList<ServerKey> dropped;
        if (std::any_of(keys.value().cbegin(), keys.value().cend(), [](const ServerKey &key) {
                return key.changeable;
            })) {
            // The trial runs the full step under a savepoint and undoes it, keeping only which key
            // numbers had rows left. Those numbers index keys.value(), since the trial guarded the
            // full list.
            if (const Status s = session.run(QStringLiteral("SAVEPOINT hl_trial")); !s)
                return s;
            auto trial = GuardedRun(session, keys.value()).run(statements);
            if (!trial)
                return trial.error();
            if (const Status s = session.run(
                    QStringLiteral("ROLLBACK TO SAVEPOINT hl_trial; RELEASE SAVEPOINT hl_trial"));
                !s)
                return s;
            QSet<int> met;
            for (const auto &[number, named] : trial.value())
                met.insert(number);
            for (int k = 0; k < keys.value().size(); ++k) {
                if (keys.value()[k].changeable && met.contains(k))
                    dropped << keys.value()[k];
            }
        }
        // Dropped keys are absent during the real run, so they get no guard; the rest are guarded
        // as usual.
        QList<ServerKey> guarded = keys.value();
        guarded.removeIf([&dropped](const ServerKey &key) {
            return std::any_of(dropped.cbegin(), dropped.cend(), [&key](const ServerKey &d) {
                return d.table == key.table && d.name == key.name;
            });
        });
        if (const Status s = session.run(droppedBeforeStep(dropped)); !s)
            return s;
        GuardedRun run(session, guarded);
        const auto left = run.run(statements);
        if (!left)
            return left.error();
        // The dropped keys are made again in the same script that runs `after`, ahead of it.
        if (const Status s = session.run(madeAgainAfterStep(dropped) + after); !s)
            return s;
        // The rows that then name nothing, of the keys whose tables the program may read (a
        // read refused would undo the step).
        QList<ServerKey> read = dropped;
        read.removeIf([](const ServerKey &key) { return !key.readable; });
        const auto told = serverKeysTold(db, read);
        if (!told)
            return told.error();
        ofStep.keys = told.value();
        ofStep.rowsLeft = rowsLeftOf(guarded, left.value());
        // The program's NOT VALID keys are read only when runOne actually added one that way.
        if (run.tolerated()) {
            const auto notValid = serverKeysNotValid(db, program);
            if (!notValid)
                return notValid.error();
            ofStep.keysNotValid = notValid.value();
        }
        // Notices go through the step's session, so they commit, or are undone, together with the
        // step.
        const Status noted = recordNotices(
            [&session](const QString &statement, const QVariantList &values) {
                return session.run(statement, values);
            },
            noticesOf(ofStep));
        if (!noted)
            return noted;
        // The version is written last: a step counts as done only when everything before it
        // succeeded in this transaction.
        return session.run(
            QStringLiteral("UPDATE tblSchemaInfo SET SchemaVersion = %1").arg(step.version));
    }();
    if (!ran)
        return ran; // the transaction is undone as it goes
    return transaction.commit();
}

} // namespace Schema
