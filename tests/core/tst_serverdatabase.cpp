#include "admin/setup.h"
#include "core/database.h"
#include "core/paths.h"
#include "core/schema/schema.h"
#include "support/testdataroot.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <map>
#include <set>

namespace {

// One table as both engines must describe it: column -> type, key columns, each index (name ->
// unique flag and columns; on PostgreSQL its INCLUDE columns follow its key columns, as they do
// in SQLite's covering index) and each key that names another table's row ("column -> table
// (column)"). Names in lower case; SQLite's types given their PostgreSQL spelling.
struct Table
{
    std::map<QString, QString> columns;
    // Key columns in their order within the primary key, which both readers keep, so a key of
    // (a,b) differs from one of (b,a).
    QStringList key;
    // Index name to its definition: "unique " when the index is unique, then its columns joined by
    // commas, e.g. "unique code".
    std::map<QString, QString> indexes;
    std::set<QString> references;
    bool operator==(const Table &) const = default;
};

// Formats one link to another table's row the same way for both engines, lower-casing all three
// names, e.g. "ToolID", "tblTool", "ID" gives "toolid -> tbltool (id)".
QString reference(const QVariant &column, const QVariant &table, const QVariant &parentColumn)
{
    return QStringLiteral("%1 -> %2 (%3)")
        .arg(column.toString().toLower(),
             table.toString().toLower(),
             parentColumn.toString().toLower());
}
using Catalogue = std::map<QString, Table>;

QString serverType(const QString &sqliteType)
{
    static const std::map<QString, QString> types = {
        {QStringLiteral("TEXT COLLATE NOCASE"), QStringLiteral("citext")},
        {QStringLiteral("TEXT"), QStringLiteral("text")},
        {QStringLiteral("INTEGER"), QStringLiteral("bigint")},
        {QStringLiteral("REAL"), QStringLiteral("double precision")},
        {QStringLiteral("BLOB"), QStringLiteral("bytea")}};
    // Lookup is by the upper-cased type, so "integer" gives "bigint" too; a type not in the table
    // comes back as written, so it shows up in the comparison.
    const auto it = types.find(sqliteType.toUpper());
    return it == types.end() ? sqliteType : it->second;
}

// Runs a query and returns its rows; a failed query records a non-fatal test failure with the
// database's message and gives an empty RowSet, so the callers' loops find nothing and the test
// goes on to report the rest.
RowSet rows(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    auto r = Sql::select(db, sql, binds);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().description.toStdString());
    return r.ok() ? r.value() : RowSet();
}

// Adds each table of one SQLite file to catalogue under its lower-cased name, so the two files
// read by the first test land in one catalogue; a table name seen twice would merge into one
// entry.
void readSqliteFile(const QSqlDatabase &db, Catalogue &catalogue)
{
    // The declared type with its collation, as the step wrote it.
    const RowSet tables = rows(db, Sql::Dialect::tablesQuery(db));
    for (const QVariantList &t : tables.rows()) {
        const QString name = t.at(0).toString();
        Table &table = catalogue[name.toLower()];
        const RowSet cols =
            rows(db,
                 QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY pk, cid"),
                 {name});
        const QString create =
            rows(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {name})
                .valueAt(0, QStringLiteral("sql"))
                .toString();
        for (const QVariantList &c : cols.rows()) {
            const QString column = c.at(0).toString();
            // Looks for the column name followed by one type word and COLLATE NOCASE; e.g. "Name
            // TEXT COLLATE NOCASE" makes the type "TEXT COLLATE NOCASE", which serverType maps to
            // citext.
            const bool nocase =
                QRegularExpression(QStringLiteral("\\b%1\\s+\\w+\\s+COLLATE NOCASE").arg(column),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(create)
                    .hasMatch();
            table.columns[column.toLower()] = serverType(
                c.at(1).toString() + (nocase ? QStringLiteral(" COLLATE NOCASE") : QString()));
            if (c.at(2).toInt() > 0)
                table.key << column.toLower();
        }
        // origin 'c' keeps only indexes made by CREATE INDEX, leaving out those SQLite makes for
        // PRIMARY KEY and UNIQUE constraints.
        const RowSet indexes = rows(
            db,
            QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c'"),
            {name});
        for (const QVariantList &i : indexes.rows()) {
            QStringList columns;
            // Columns in their order within the index, joined below with commas as the server
            // reader joins them.
            const RowSet indexColumns =
                rows(db,
                     QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                     {i.at(0)});
            for (const QVariantList &c : indexColumns.rows())
                columns << c.at(0).toString().toLower();
            table.indexes[i.at(0).toString().toLower()] =
                (i.at(1).toInt() ? QStringLiteral("unique ") : QString()) +
                columns.join(QLatin1Char(','));
        }
        // Each row is one column of a key naming another table: its own column, the parent table
        // and the parent column.
        const RowSet references = rows(
            db,
            QStringLiteral("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?)"),
            {name});
        for (const QVariantList &r : references.rows())
            table.references.insert(reference(r.at(0), r.at(1), r.at(2)));
    }
}

// Reads the tables of PostgreSQL's current schema into a catalogue; names are used as the server
// returns them, without lower-casing, so they match the SQLite side only when stored in lower
// case.
Catalogue serverCatalogue(const QSqlDatabase &db)
{
    Catalogue catalogue;
    const RowSet tables = rows(db, Sql::Dialect::tablesQuery(db));
    for (const QVariantList &t : tables.rows()) {
        const QString name = t.at(0).toString();
        if (name == QLatin1String("tblschemainfo"))
            continue; // ours: the application id and schema version (PRAGMAs on SQLite)
        Table &table = catalogue[name];
        // A type made by an extension or by CREATE TYPE shows as USER-DEFINED, so its own name,
        // such as citext, is taken instead.
        const RowSet columns =
            rows(db,
                 QStringLiteral("SELECT column_name, CASE WHEN data_type = 'USER-DEFINED' THEN "
                                "udt_name ELSE data_type END "
                                "FROM information_schema.columns WHERE table_schema = "
                                "current_schema() AND table_name = ?"),
                 {name});
        for (const QVariantList &c : columns.rows())
            table.columns[c.at(0).toString()] = c.at(1).toString();
        // For each index of the table: its name, unique and primary flags, and its key columns in
        // indkey order, numbered WITH ORDINALITY so string_agg keeps that order.
        const RowSet indexes =
            rows(db,
                 QStringLiteral(
                     "SELECT i.relname, x.indisunique, x.indisprimary, "
                     "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(x.indkey) WITH "
                     "ORDINALITY k(attnum, n) "
                     " JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum) "
                     "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class r ON "
                     "r.oid = x.indrelid "
                     "WHERE r.relname = ? AND r.relnamespace = current_schema()::regnamespace"),
                 {name});
        for (const QVariantList &i : indexes.rows()) {
            if (i.at(2).toBool())
                table.key = i.at(3).toString().split(QLatin1Char(','));
            else
                table.indexes[i.at(0).toString()] =
                    (i.at(1).toBool() ? QStringLiteral("unique ") : QString()) + i.at(3).toString();
        }
        // Constraints of contype 'f' on the table, each taken by the first entry of its own and
        // its parent's column arrays.
        const RowSet references =
            rows(db,
                 QStringLiteral(
                     "SELECT a.attname, p.relname, pa.attname FROM pg_constraint k "
                     "JOIN pg_class r ON r.oid = k.conrelid JOIN pg_class p ON p.oid = k.confrelid "
                     "JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1] "
                     "JOIN pg_attribute pa ON pa.attrelid = k.confrelid AND pa.attnum = "
                     "k.confkey[1] WHERE k.contype = 'f' AND r.relname = ? AND r.relnamespace = "
                     "current_schema()::regnamespace"),
                 {name});
        for (const QVariantList &r : references.rows())
            table.references.insert(reference(r.at(0), r.at(1), r.at(2)));
    }
    return catalogue;
}

// Writes one line per table with its key, then indented lines for columns, indexes and references;
// std::map and std::set give them sorted, so equal catalogues give equal text.
std::string describe(const Catalogue &c)
{
    QString out;
    for (const auto &[name, t] : c) {
        out += name + QStringLiteral(": key ") + t.key.join(QLatin1Char(',')) + QLatin1Char('\n');
        for (const auto &[col, type] : t.columns)
            out += QStringLiteral("  ") + col + QLatin1Char(' ') + type + QLatin1Char('\n');
        for (const auto &[index, def] : t.indexes)
            out += QStringLiteral("  index ") + index + QLatin1Char(' ') + def + QLatin1Char('\n');
        for (const QString &r : t.references)
            out += QStringLiteral("  references ") + r + QLatin1Char('\n');
    }
    return out.toStdString();
}

} // namespace

using ServerSchemaTest = DatabaseTest;

// The server's steps must build what the SQLite steps build: same tables, columns (types
// mapped), keys, indexes and the keys that name other tables' rows.
TEST_F(ServerSchemaTest, BothEnginesHoldTheSameCatalogue)
{
    // Skipped unless the tests run on PostgreSQL, since the server catalogue is read from
    // gcnMain's connection.
    if (!testsOnServer())
        GTEST_SKIP() << "compares with the PostgreSQL schema: runs with the tests on PostgreSQL";
    // Both SQLite files are made afresh under the test's root folder and read into the one
    // catalogue.
    const QString folder = root() + QStringLiteral("/sqlite");
    QDir().mkpath(folder);
    Catalogue sqlite;
    for (DbFile file : {DbFile::Main, DbFile::Indicator}) {
        const QString path = folder + (file == DbFile::Main ? QStringLiteral("/main.db")
                                                            : QStringLiteral("/indicator.db"));
        ASSERT_TRUE(Schema::createDatabase(path, file).ok());
        {
            // The connection lives in this inner scope so no QSqlDatabase copy remains when
            // removeDatabase runs for the same name; Qt warns about a connection still in use
            // otherwise.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogue"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            readSqliteFile(db, sqlite);
            Sql::release(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("catalogue"));
    }
    const Catalogue server = serverCatalogue(gcnMain.db());
    // Sizes are compared too, so a table present on only one side is reported apart from the long
    // text comparison.
    EXPECT_EQ(server.size(), sqlite.size());
    EXPECT_EQ(describe(server), describe(sqlite));
}

// The remote error table that an administrator makes in an error database: the same columns on
// both engines, so the one insert of the error report fits either.
TEST_F(ServerSchemaTest, TheRemoteErrorTableIsTheSameOnBothEngines)
{
    if (!testsOnServer())
        GTEST_SKIP() << "compares with the PostgreSQL table: runs with the tests on PostgreSQL";
    Catalogue sqlite;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogue"));
        // An in-memory file holds only the remote error table, so the SQLite catalogue has just
        // that one table.
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        for (const QString &statement : Schema::remoteErrorTableSql(Engine::SQLite))
            ASSERT_TRUE(Sql::execute(db, statement).ok()) << statement.toStdString();
        readSqliteFile(db, sqlite);
        Sql::release(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("catalogue"));
    // These statements run on the test's server connection, whose catalogue holds every other
    // table besides tblerror.
    for (const QString &statement : Schema::remoteErrorTableSql(Engine::PostgreSQL))
        ASSERT_TRUE(Sql::execute(gcnMain.db(), statement).ok()) << statement.toStdString();
    Sql::schemaChanged();
    const Catalogue server = serverCatalogue(gcnMain.db());
    // Asserted so that the comparison below is of one table on each side.
    ASSERT_EQ(sqlite.size(), 1u);
    ASSERT_EQ(server.count(QStringLiteral("tblerror")), 1u);
    // Only the server's tblerror entry is compared, wrapped in a one-entry Catalogue so describe
    // writes it the same way.
    EXPECT_EQ(describe({*server.find(QStringLiteral("tblerror"))}), describe(sqlite));
}
