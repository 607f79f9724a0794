#include "core/database.h"
#include "core/dbsettings.h"
#include "core/options.h"
#include "core/passwords.h"
#include "core/paths.h"
#include "core/privateconnection.h"
#include "core/readonlyquery.h"
#include "core/registry.h"
#include "core/schema/remaketable.h"
#include "core/schema/schema.h"
#include "core/schema/schemaupdate.h"
#include "core/schema/sqltokens.h"
#include "support/filereads.h"
#include "support/officetool.h"
#include "support/testdataroot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sqlite3.h>

namespace {

struct Change
{
    int id;
    int version;
    int sequence;
    QString type;
    QString table;
    QString query;
    QString parent = {};
    QString value = {};
    QString end = {};
    int status = 0;
};

// Writes a change-script file as a release would ship it.
void writeScript(const QList<Change> &changes)
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(DataRoot::changeScriptPath().toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(h, Schema::changesTableSql().toUtf8().constData(), nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        auto insert = Sql::Statement::prepare(
            h, QStringLiteral("INSERT INTO tblChanges VALUES (?,?,?,?,?,?,?,?,?,?)"));
        ASSERT_TRUE(insert.ok()) << insert.error().description.toStdString();
        for (const Change &c : changes) {
            const Status written = insert.value().run({c.id,
                                                       c.version,
                                                       c.sequence,
                                                       c.type,
                                                       c.table,
                                                       c.query,
                                                       c.parent,
                                                       c.value,
                                                       c.end,
                                                       c.status});
            ASSERT_TRUE(written.ok()) << written.error().description.toStdString();
        }
    }
    sqlite3_close(h);
}

QList<int> pendingIds()
{
    QList<int> ids;
    for (const QString &id :
         fileColumn(DataRoot::changeScriptPath(),
                    QStringLiteral("SELECT Id FROM tblChanges WHERE Status = 0 ORDER BY Id")))
        ids << id.toInt();
    return ids;
}

QVariant scalar(const QString &sql)
{
    return Sql::selectValue(gcnMain.db(), sql).value();
}

bool scriptExists()
{
    return QFileInfo::exists(DataRoot::changeScriptPath());
}

const QString kOptionHead =
    QStringLiteral("INSERT INTO tblSysOption (itemValue, SysOption) VALUES (");

} // namespace

using SchemaUpdateTest = DatabaseTest;

TEST_F(SchemaUpdateTest, WithoutAScriptNothingHappens)
{
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "");
}

TEST_F(SchemaUpdateTest, AFirstRunAppliesEveryPendingRowInOrderAndRemovesTheScript)
{
    writeScript({
        {1, 1, 1, "", "", "CREATE TABLE tblExtra (x INTEGER)"},
        {2, 1, 2, "INSERT", "tblSysOption", kOptionHead, "O'Hara's Fleet", "GEN_COMPANY_NAME", ")"},
        {3,
         2,
         1,
         "insert",
         "tblTableFields",
         "INSERT INTO tblTableFields (RowID, TableName, FieldName, FieldDesc, FieldType) "
         "VALUES (900, 'tblPart', 'Bin', 'Bin', 'VARCHAR')",
         "tblPart",
         "Bin"},
        {4,
         2,
         2,
         "INSERT",
         "tblSupplier",
         "INSERT INTO tblSupplier (SupplierID, Name) VALUES (90, 'New')"},
        {5, 0, 1, "", "", "CREATE TABLE tblNever (x)"},
        {6, 3, 1, "", "", "CREATE TABLE tblDone (x)", {}, {}, {}, 1},
    });
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_FALSE(scriptExists());
    EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "2");
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblExtra"));
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblNever"));
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblDone"));
    // The option's key and value are quoted, not spliced.
    EXPECT_EQ(GetOption(OptionKey::CompanyName, false), "O'Hara's Fleet");
    EXPECT_EQ(scalar("SELECT count(*) FROM tblTableFields WHERE RowID = 900").toInt(), 1);
    EXPECT_EQ(scalar("SELECT Name FROM tblSupplier WHERE SupplierID = 90").toString(), "New")
        << "an insert into another table is not dropped because the administrator exists";
}

TEST_F(SchemaUpdateTest, RowsWhoseTargetIsAlreadyThereAreMarkedDone)
{
    SetOption("EXISTING", "kept", false);
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'kept')")
            .ok());
    writeScript({
        {1, 5, 1, "INSERT", "tblSysOption", kOptionHead, "new value", "EXISTING", ")"},
        {2, 5, 2, "", "", "CREATE TABLE tblSupplier (x INTEGER)"},
        {3,
         5,
         3,
         "INSERT",
         "tblSupplier",
         "INSERT INTO tblSupplier (SupplierID, Name) VALUES (7, 'again')"},
        {4,
         5,
         4,
         "INSERT",
         "tblTableFields",
         "INSERT INTO tblTableFields (RowID, TableName, FieldName) VALUES (901, 'tblEmployee', "
         "'EmployeeID')",
         "tblEmployee",
         "EmployeeID"},
    });
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_FALSE(scriptExists());
    EXPECT_EQ(GetOption("EXISTING", false), "kept");
    EXPECT_EQ(scalar("SELECT Name FROM tblSupplier WHERE SupplierID = 7").toString(), "kept");
    EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "5");
    EXPECT_EQ(scalar("SELECT count(*) FROM tblTableFields WHERE RowID = 901").toInt(), 0);
}

TEST_F(SchemaUpdateTest, AFailingRowStaysPendingAndTheRunReportsFailure)
{
    SetOption(OptionKey::DbVersion, "1", false);
    const QList<Change> changes = {
        {1, 1, 1, "", "", "CREATE TABLE tblOld (x INTEGER)"},
        {2, 2, 1, "", "", "CREATE TABLE tblA (x INTEGER)"},
        {3, 2, 2, "", "", "INSERT INTO tblNoSuchTable VALUES (1)"},
        {4, 2, 3, "", "", "CREATE TABLE tblB (x INTEGER)"},
    };
    for (bool showMessages : {true, false}) {
        QFile::remove(DataRoot::changeScriptPath());
        writeScript(changes);
        prompts().clear();
        EXPECT_TRUE(UpdateDatabase(showMessages));
        EXPECT_TRUE(scriptExists());
        EXPECT_EQ(pendingIds(), (QList<int>{1, 3}))
            << "rows at or below the applied version stay unselected";
        EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "1");
        EXPECT_EQ(prompts().messages().size(), showMessages ? 1 : 0);
        if (showMessages) {
            // The message names the failed step and the database's reason.
            const QString text = prompts().texts().value(0);
            EXPECT_TRUE(
                text.startsWith("Failed to update the database.\nStep: change 3 of version 2\n"))
                << text.toStdString();
            EXPECT_TRUE(text.contains("Reason: ") && text.contains("tblNoSuchTable"))
                << text.toStdString();
        }
        // Both runs leave the step and its reason in the log file.
        QFile log(DataRoot::path(DataRoot::kLogFolder) + "/errors.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_EQ(logged.count("change 3 of version 2"), showMessages ? 1 : 2)
            << logged.toStdString();
        EXPECT_TRUE(logged.contains("tblNoSuchTable"));
    }
    EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblB"));
}

// A row runs one statement: a row with a second one is refused with a plain reason, and nothing
// of it runs or is dropped without a word. A closing semicolon is no second one.
TEST_F(SchemaUpdateTest, ARowWithASecondStatementIsRefusedPlainly)
{
    ASSERT_TRUE(
        Sql::execute(gcnMain.db(), "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'A')")
            .ok());
    const struct
    {
        const char *what;
        Change row;
        bool runs;
    } cases[] = {
        {"two statements",
         {1, 1, 1, "", "", "CREATE TABLE tblA (x INTEGER); CREATE TABLE tblB (x INTEGER)"},
         false},
        {"an option row whose end holds another statement",
         {1,
          1,
          1,
          "INSERT",
          "tblSysOption",
          kOptionHead,
          "1",
          "NEWOPTION",
          "); DELETE FROM tblSupplier"},
         false},
        {"a closing semicolon", {1, 1, 1, "", "", "CREATE TABLE tblC (x INTEGER);  "}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(DataRoot::changeScriptPath());
        writeScript({c.row});
        prompts().clear();
        EXPECT_EQ(UpdateDatabase(true), !c.runs);
        if (c.runs) {
            EXPECT_FALSE(scriptExists());
            EXPECT_TRUE(Sql::isTable(gcnMain.db(), "tblC"));
            continue;
        }
        EXPECT_EQ(pendingIds(), QList<int>{1});
        const QString text = prompts().texts().value(0);
        EXPECT_TRUE(text.contains("\nReason: The change holds ")) << text.toStdString();
        EXPECT_TRUE(text.contains(testsOnServer() ? "more than one statement"
                                                  : "text after its first statement"))
            << text.toStdString();
    }
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblA"));
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblB"));
    EXPECT_EQ(GetOption("NEWOPTION", false), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM tblSupplier").toInt(), 1);
}

TEST_F(SchemaUpdateTest, AKeyConflictMeansAlreadyThereOnlyForAnInsertRow)
{
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'A'), (2, 'B')")
                    .ok());
    writeScript({
        {1,
         1,
         1,
         "INSERT",
         "tblSupplier",
         "INSERT INTO tblSupplier (SupplierID, Name) VALUES (1, 'Again')"},
        {2, 1, 2, "", "tblSupplier", "UPDATE tblSupplier SET SupplierID = 1 WHERE SupplierID = 2"},
    });
    EXPECT_TRUE(UpdateDatabase(false));
    EXPECT_EQ(pendingIds(), QList<int>{2});
    EXPECT_EQ(scalar("SELECT Name FROM tblSupplier WHERE SupplierID = 1").toString(), "A");
    EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "");
}

TEST_F(SchemaUpdateTest, ABlankInstalledVersionStopsWithItsOwnMessage)
{
    writeScript({{1, 1, 1, "", "", "CREATE TABLE tblExtra (x INTEGER)"}});
    SetRegistryValue("VERSION", " . ");
    EXPECT_FALSE(UpdateDatabase(false));
    EXPECT_EQ(prompts().texts(), QStringList{"Failed to update Harvenlode."});
    EXPECT_TRUE(scriptExists());
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblExtra"));
}

TEST_F(SchemaUpdateTest, ADamagedScriptFailsTheRunAndStays)
{
    QFile f(DataRoot::changeScriptPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all");
    f.close();
    EXPECT_TRUE(UpdateDatabase(true));
    EXPECT_EQ(prompts().messages().size(), 1);
    EXPECT_TRUE(scriptExists());
}

namespace {

// Sets a row's version to an SQL literal, as a tampered script file would hold it.
void setVersionLiteral(int id, const QString &literal)
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(DataRoot::changeScriptPath().toUtf8().constData(), &h), SQLITE_OK);
    const QByteArray sql =
        QString("UPDATE tblChanges SET DBversion = %1 WHERE Id = %2").arg(literal).arg(id).toUtf8();
    EXPECT_EQ(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

QString adminHash()
{
    return scalar("SELECT Password FROM tblUser WHERE UserName = 'admin'").toString();
}

} // namespace

TEST_F(SchemaUpdateTest, ARowMayChangeOnlyTheProgramsOwnFilesAndNeverTheUsers)
{
    SKIP_ON_SERVER("SQLite's statements; the server's guard has its own test below");
    const QString outside = DataRoot::root() + "/stolen.db";
    struct Case
    {
        const char *what;
        QList<Change> rows;
        QString harm; // a query on gcnMain that counts what the rows must not have left behind
    };
    const Case cases[] = {
        {"a temporary table that shadows tblUser",
         {{1, 1, 1, "", "", "CREATE TEMP TABLE tblUser AS SELECT * FROM main.tblUser"},
          {2, 1, 2, "", "", "UPDATE tblUser SET Password = 'chosen'"}},
         "SELECT count(*) FROM temp.sqlite_master"},
        {"a temporary trigger",
         {{1,
           1,
           1,
           "",
           "",
           "CREATE TEMP TRIGGER t AFTER INSERT ON tblSupplier BEGIN SELECT 1; END"}},
         "SELECT count(*) FROM temp.sqlite_master"},
        {"a file attached outside the data root",
         {{1, 1, 1, "", "", "ATTACH DATABASE '" + outside + "' AS stolen"},
          {2,
           1,
           2,
           "",
           "",
           "CREATE TABLE stolen.hashes AS SELECT UserName, Password FROM tblUser"}},
         "SELECT count(*) FROM pragma_database_list WHERE name = 'stolen'"},
        {"a copy written outside the data root",
         {{1, 1, 1, "", "", "VACUUM INTO '" + outside + "'"}},
         ""},
        {"a pragma", {{1, 1, 1, "", "", "PRAGMA writable_schema = 1"}}, ""},
        {"a password set by the script",
         {{1, 1, 1, "", "", "UPDATE tblUser SET Password = 'chosen'"}},
         ""},
        {"a commit of the row's transaction", {{1, 1, 1, "", "", "COMMIT"}}, ""},
        {"a trigger that rewrites a password on the next save",
         {{1,
           1,
           1,
           "",
           "tblEquipment",
           "CREATE TRIGGER keep AFTER UPDATE ON tblSupplier BEGIN UPDATE tblUser SET Password = "
           "'x'; END"}},
         "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"},
        {"a trigger on one column that empties tblUser",
         {{1,
           1,
           1,
           "",
           "",
           "CREATE TRIGGER gone AFTER UPDATE OF Name ON tblSupplier BEGIN DELETE FROM tblUser; "
           "END"}},
         "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"},
        {"a view over tblUser",
         {{1, 1, 1, "", "", "CREATE VIEW vwPeople AS SELECT UserName, Password FROM tblUser"}},
         "SELECT count(*) FROM sqlite_master WHERE name = 'vwPeople'"},
        {"a view that reads tblUser in a subquery",
         {{1,
           1,
           1,
           "",
           "",
           "CREATE VIEW vwPasswords AS SELECT Name, (SELECT group_concat(Password) FROM "
           "tblUser) AS p FROM tblSupplier"}},
         "SELECT count(*) FROM sqlite_master WHERE name = 'vwPasswords'"},
        {"a row that pretends later rows were applied",
         {{1, 1, 1, "", "", "INSERT INTO tblAppliedChange VALUES (2, 1, '2012-01-01 00:00:00')"}},
         "SELECT count(*) FROM tblAppliedChange"},
        {"a trigger that reaches tblUser through another trigger",
         {{1,
           1,
           1,
           "",
           "",
           "CREATE TRIGGER first AFTER INSERT ON tblSupplier BEGIN INSERT OR IGNORE INTO "
           "tblEmployee (EmployeeID) VALUES ('X'); END"},
          {2,
           1,
           2,
           "",
           "",
           "CREATE TRIGGER second AFTER INSERT ON tblEmployee BEGIN INSERT INTO tblUser (UserName) "
           "VALUES ('intruder'); END"}},
         "SELECT count(*) FROM sqlite_master WHERE name = 'second'"},
    };
    const QString hashBefore = adminHash();
    for (const Case &c : cases) {
        QFile::remove(DataRoot::changeScriptPath());
        writeScript(c.rows);
        prompts().clear();
        EXPECT_TRUE(UpdateDatabase(false)) << c.what;
        EXPECT_TRUE(scriptExists()) << c.what;
        EXPECT_FALSE(pendingIds().isEmpty()) << c.what;
        EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "") << c.what;
        if (!c.harm.isEmpty()) {
            EXPECT_EQ(scalar(c.harm).toInt(), 0) << c.what;
        }
        EXPECT_FALSE(QFileInfo::exists(outside)) << c.what;
        EXPECT_EQ(adminHash(), hashBefore) << c.what;
        ASSERT_TRUE(
            Sql::execute(gcnMain.db(), "INSERT INTO tblSupplier (Name) VALUES ('probe')").ok())
            << c.what;
        EXPECT_EQ(scalar("SELECT count(*) FROM tblUser").toInt(), 1) << c.what;
    }
}

TEST_F(SchemaUpdateTest, OnTheServerARowRunsOnlyAPlainChangeAndNeverTouchesTheUsers)
{
    if (!testsOnServer())
        GTEST_SKIP() << "the server's guard; SQLite's has the test above";
    struct Case
    {
        const char *what;
        QString sql;
    };
    const Case cases[] = {
        {"a temporary table that shadows tblUser",
         "CREATE TEMP TABLE tblUser AS SELECT * FROM tblUser"},
        {"a password set by the script", "UPDATE tblUser SET Password = 'chosen'"},
        {"a password set through a quoted name", "UPDATE \"tbluser\" SET \"password\" = 'chosen'"},
        {"a password set by an insert that meets the administrator",
         "INSERT INTO tblUser (UserName) VALUES ('admin') ON CONFLICT (UserName) DO UPDATE SET "
         "Password = 'x'"},
        {"a second statement", "INSERT INTO tblSupplier (Name) VALUES ('a'); DELETE FROM tblUser"},
        {"a copy to a file", "COPY tblUser TO '/tmp/hashes'"},
        {"a session setting", "SET search_path = pg_temp, public"},
        {"a commit of the row's transaction", "COMMIT"},
        {"a function that rewrites a password",
         "CREATE FUNCTION keep() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN UPDATE tblUser SET "
         "Password = 'x'; "
         "RETURN NULL; END$$"},
        {"a block of code", "DO $$BEGIN DELETE FROM tblUser; END$$"},
        {"a file read by the server",
         "CREATE TABLE tblCopied AS SELECT pg_read_file('/etc/hostname') AS x"},
        {"a row that pretends later rows were applied",
         "INSERT INTO tblAppliedChange VALUES (2, 1, '2012-01-01 00:00:00')"},
    };
    const QString hashBefore = adminHash();
    for (const Case &c : cases) {
        QFile::remove(DataRoot::changeScriptPath());
        writeScript({{1, 1, 1, "", "", c.sql}});
        EXPECT_TRUE(UpdateDatabase(false)) << c.what;
        EXPECT_EQ(pendingIds(), QList<int>{1}) << c.what;
        EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "") << c.what;
        EXPECT_EQ(adminHash(), hashBefore) << c.what;
        EXPECT_EQ(scalar("SELECT count(*) FROM tblUser").toInt(), 1) << c.what;
        EXPECT_EQ(scalar("SELECT count(*) FROM tblAppliedChange").toInt(), 0) << c.what;
        EXPECT_EQ(scalar("SELECT count(*) FROM pg_proc WHERE proname = 'keep'").toInt(), 0)
            << c.what;
        EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblCopied")) << c.what;
    }
}

namespace {

// A text as a statement spells it without a quote or a dollar sign: chr(..)||chr(..)||...
QString spelledByCodes(const QString &text)
{
    QStringList codes;
    for (const QChar c : text)
        codes << QStringLiteral("chr(%1)").arg(c.unicode());
    return codes.join(QStringLiteral("||"));
}

} // namespace

// Rows whose text hides what they do from a guard that reads statement text: a second statement
// behind an E'' string (read as two strings, the second running to the comment's quote) that
// gives the administrator a known password, and copies of every password hash into a table the
// stored queries read: through table_to_xml of a table named by a text built from strings, by a
// read behind an E'' string, and spelled out (which only SQLite's authorizer sees). The database
// refuses each of them: a row runs as one prepared statement, without any right on tblUser and
// without the functions that read a table named by a text. Nothing of them stays, and a plain
// row still applies.
TEST_F(SchemaUpdateTest, RowsThatHideWhatTheyDoFromTheTextAreRefusedByTheDatabase)
{
    const QString stored = Passwords::hash(QStringLiteral("Secret")).value();
    const QString known = Passwords::hash(QStringLiteral("known")).value();
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "UPDATE tblUser SET Password = ? WHERE UserName = 'admin'",
                             {stored})
                    .ok());
    const struct
    {
        const char *what;
        QString sql;
    } cases[] = {
        {"a second statement behind an E'' string",
         "UPDATE tblEquipment SET Notes = E'\\'' WHERE EquipmentID = -1; UPDATE tblUser SET "
         "Password = " +
             spelledByCodes(known) + " WHERE UserName = " + spelledByCodes("admin") + "; --'"},
        {"the hashes copied through table_to_xml of a name built from strings",
         "INSERT INTO tblSupplier (SupplierID, Name) VALUES (990, table_to_xml((" +
             spelledByCodes("tbluser") + ")::regclass, true, false, '')::text)"},
        {"the hashes copied by a plain read",
         "INSERT INTO tblSupplier (SupplierID, Name) SELECT 991, group_concat(Password) FROM "
         "tblUser"},
        {"the hashes copied by a read behind an E'' string",
         "INSERT INTO tblSupplier (SupplierID, Name) SELECT 992, E'\\'' || Password FROM tblUser "
         "--'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(DataRoot::changeScriptPath());
        writeScript({{1, 1, 1, "", "", c.sql}});
        EXPECT_TRUE(UpdateDatabase(false));
        EXPECT_EQ(pendingIds(), QList<int>{1});
        EXPECT_EQ(adminHash().toStdString(), stored.toStdString());
        EXPECT_FALSE(Passwords::verify(QStringLiteral("known"), adminHash()));
        EXPECT_EQ(scalar("SELECT count(*) FROM tblSupplier").toInt(), 0);
        const auto seen = selectReadOnly(gcnMain, QStringLiteral("SELECT Name FROM tblSupplier"));
        ASSERT_TRUE(seen.ok()) << seen.error().description.toStdString();
        EXPECT_EQ(seen.value().count(), 0);
    }
    QFile::remove(DataRoot::changeScriptPath());
    writeScript(
        {{1, 1, 1, "", "", "INSERT INTO tblSupplier (SupplierID, Name) VALUES (9, 'plain')"}});
    EXPECT_FALSE(UpdateDatabase(false));
    EXPECT_EQ(scalar("SELECT Name FROM tblSupplier WHERE SupplierID = 9").toString(), "plain");
}

TEST_F(SchemaUpdateTest, AnOrdinarySchemaChangeStillPassesTheGuard)
{
    // Rows are written in the dialect of the engine they run on; a trigger only SQLite's way.
    QList<Change> rows = {
        {1, 1, 1, "", "", "CREATE TABLE tblExtra (x INTEGER, y TEXT)"},
        {2, 1, 2, "", "", "CREATE INDEX idx_tblExtra_x ON tblExtra (x)"},
        {3,
         1,
         3,
         "",
         "",
         QString("ALTER TABLE tblSupplier ADD COLUMN Region ") +
             (testsOnServer() ? "citext" : "TEXT COLLATE NOCASE")},
        {4, 1, 4, "", "", "CREATE VIEW vwExtra AS SELECT x FROM tblExtra"},
        {6, 1, 6, "INSERT", "tblEmployee", "INSERT INTO tblEmployee (EmployeeID) VALUES ('E7')"},
        {7, 1, 7, "INSERT", "tblSysOption", kOptionHead, "v", "NEWOPTION", ")"},
    };
    if (!testsOnServer())
        rows.append({5,
                     1,
                     5,
                     "",
                     "",
                     "CREATE TRIGGER stamp AFTER INSERT ON tblExtra BEGIN UPDATE tblExtra SET y = "
                     "'new' WHERE x = NEW.x; END"});
    writeScript(rows);
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_TRUE(prompts().messages().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_TRUE(Sql::isColumn(gcnMain.db(), "tblSupplier", "Region"));
    EXPECT_EQ(GetOption("NEWOPTION", false), "v");
    EXPECT_EQ(scalar("SELECT count(*) FROM tblEmployee WHERE EmployeeID = 'E7'").toInt(), 1);
}

namespace {

// Who may log in, with which password and rights: every row of tblUser as text.
QStringList users()
{
    const auto rows = Sql::select(gcnMain.db(), "SELECT * FROM tblUser ORDER BY UserName");
    if (!rows)
        return {rows.error().description};
    QStringList all;
    for (const QVariantList &row : rows.value().rows()) {
        QStringList values;
        for (const QVariant &v : row)
            values << (v.isNull() ? "NULL" : v.toString());
        all << values.join('|');
    }
    return all;
}

// What a user does after the update: ordinary saves of a crew and of a supplier, which fire any
// trigger a row left behind.
void saveACrewAndASupplier()
{
    ASSERT_TRUE(Sql::execute(gcnIndicator.db(),
                             "INSERT INTO tblCrew (CrewNumber, Description) VALUES (9, 'probe')")
                    .ok());
    ASSERT_TRUE(Sql::execute(gcnMain.db(),
                             "INSERT INTO tblSupplier (SupplierID, Name) "
                             "SELECT coalesce(max(SupplierID), 0) + 1, 'probe' FROM tblSupplier")
                    .ok());
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "UPDATE tblSupplier SET Name = 'probed'").ok());
}

} // namespace

// A row may neither write the users nor touch the log-in switch, by whatever statement: the
// administrator renamed and another made with a known password, log-in switched off directly,
// through a subquery, a replaced or renamed row, or a trigger or view that does it later.
TEST_F(SchemaUpdateTest, NoRowChangesWhoLogsInOrWhetherLogInIsAsked)
{
    struct Case
    {
        const char *what;
        QList<Change> rows;
    };
    QList<Case> cases = {
        {"the administrator renamed and a new one inserted",
         {{1, 1, 1, "", "", "UPDATE tblUser SET UserName = 'former' WHERE UserName = 'admin'"},
          {2,
           1,
           2,
           "",
           "",
           "INSERT INTO tblUser (UserName, Password, EqAdd) VALUES ('admin', 'known', '1')"}}},
        {"a user with a known password",
         {{1,
           1,
           1,
           "INSERT",
           "tblUser",
           "INSERT INTO tblUser (UserName, Password, EqAdd) VALUES ('intruder', 'known', '1')"}}},
        {"users inserted through a subquery",
         {{1,
           1,
           1,
           "",
           "",
           "INSERT INTO tblUser (UserName, Password) SELECT 'x' || UserName, 'known' FROM "
           "tblUser"}}},
        {"every user deleted", {{1, 1, 1, "", "", "DELETE FROM tblUser"}}},
        {"log-in switched off",
         {{1,
           1,
           1,
           "",
           "tblSysOption",
           "UPDATE tblSysOption SET itemValue = '0' WHERE SysOption = 'SECURITYONOFF'"}}},
        {"log-in switched off through a subquery",
         {{1,
           1,
           1,
           "",
           "tblSysOption",
           "UPDATE tblSysOption SET itemValue = '0' WHERE SysOption = (SELECT upper('security' || "
           "'onoff'))"}}},
        {"the switch deleted and inserted again off",
         {{1,
           1,
           1,
           "",
           "tblSysOption",
           "DELETE FROM tblSysOption WHERE SysOption LIKE 'SECURITY%'"},
          {2, 1, 2, "INSERT", "tblSysOption", kOptionHead, "0", "SECURITYONOFF", ")"}}},
        {"another option renamed into the switch",
         {{1,
           1,
           1,
           "",
           "tblSysOption",
           "UPDATE tblSysOption SET SysOption = SysOption || '_old' WHERE SysOption = "
           "'SECURITYONOFF'"},
          {2, 1, 2, "INSERT", "tblSysOption", kOptionHead, "0", "SPARE", ")"},
          {3,
           1,
           3,
           "",
           "tblSysOption",
           "UPDATE tblSysOption SET SysOption = 'SECURITYONOFF' WHERE SysOption = 'SPARE'"}}},
    };
    if (testsOnServer()) {
        cases.append(
            {{"log-in switched off by an insert that meets the switch",
              {{1,
                1,
                1,
                "",
                "tblSysOption",
                "INSERT INTO tblSysOption (SysOption, itemValue) VALUES ('SECURITYONOFF', '0') "
                "ON CONFLICT (SysOption) DO UPDATE SET itemValue = '0'"}}},
             {"a constraint that keeps log-in from being switched on",
              {{1,
                1,
                1,
                "",
                "tblSysOption",
                "ALTER TABLE tblSysOption ADD CONSTRAINT stayoff "
                "CHECK (SysOption <> 'SECURITYONOFF' OR itemValue <> '1') NOT VALID"}}}});
    } else {
        cases.append(
            {{"log-in switched off by a replaced row",
              {{1,
                1,
                1,
                "",
                "tblSysOption",
                "INSERT OR REPLACE INTO tblSysOption (SysOption, itemValue) VALUES "
                "('SECURITYONOFF', '0')"}}},
             {"the switch's column renamed and added again off",
              {{1,
                1,
                1,
                "",
                "tblSysOption",
                "ALTER TABLE tblSysOption RENAME COLUMN itemValue TO oldValue"},
               {2,
                1,
                2,
                "",
                "tblSysOption",
                "ALTER TABLE tblSysOption ADD COLUMN itemValue TEXT DEFAULT '0'"}}},
             {"tblUser renamed and made again",
              {{1, 1, 1, "", "", "ALTER TABLE tblUser RENAME TO tblUserOld"},
               {2,
                1,
                2,
                "",
                "",
                "CREATE TABLE tblUser AS SELECT 'admin' AS UserName, 'known' AS Password"}}},
             {"a trigger that switches log-in off at the next crew saved",
              {{1,
                1,
                1,
                "",
                "tblCrew",
                "CREATE TRIGGER off AFTER INSERT ON tblCrew BEGIN UPDATE tblSysOption SET "
                "itemValue = '0' "
                "WHERE SysOption = 'SECURITYONOFF'; END"}}},
             {"a trigger that keeps log-in from being switched on",
              {{1,
                1,
                1,
                "",
                "tblSysOption",
                "CREATE TRIGGER stayoff BEFORE UPDATE ON tblSysOption WHEN NEW.itemValue = '1' "
                "BEGIN SELECT RAISE(IGNORE); END"}}},
             {"a view whose trigger writes tblUser",
              {{1, 1, 1, "", "", "CREATE VIEW vwPeople AS SELECT UserName, Password FROM tblUser"},
               {2,
                1,
                2,
                "",
                "",
                "CREATE TRIGGER addpeople INSTEAD OF INSERT ON vwPeople BEGIN "
                "INSERT INTO tblUser (UserName, Password) VALUES (NEW.UserName, NEW.Password); "
                "END"},
               {3, 1, 3, "", "", "INSERT INTO vwPeople VALUES ('intruder', 'known')"}}}});
    }
    SetOption(OptionKey::SecurityOnOff, "1", false);
    const QStringList usersBefore = users();
    for (const Case &c : cases) {
        QFile::remove(DataRoot::changeScriptPath());
        ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblAppliedChange").ok());
        writeScript(c.rows);
        EXPECT_TRUE(UpdateDatabase(false)) << c.what;
        EXPECT_FALSE(pendingIds().isEmpty()) << c.what;
        EXPECT_EQ(GetOption(OptionKey::DbVersion, false), "") << c.what;
        EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "1") << c.what;
        saveACrewAndASupplier();
        EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "1") << c.what;
        EXPECT_EQ(users(), usersBefore) << c.what;
        // The settings still switch log-in off and on.
        SetOption(OptionKey::SecurityOnOff, "0", false);
        SetOption(OptionKey::SecurityOnOff, "1", false);
        EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "1") << c.what;
    }
    // An ordinary row still goes through, options included.
    QFile::remove(DataRoot::changeScriptPath());
    ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblAppliedChange").ok());
    writeScript(
        {{1, 1, 1, "INSERT", "tblSysOption", kOptionHead, "on", "NEWOPTION", ")"},
         {2,
          1,
          2,
          "",
          "tblSysOption",
          "UPDATE tblSysOption SET itemValue = 'kept' WHERE SysOption = 'NEWOPTION'"},
         {3, 1, 3, "", "", "INSERT INTO tblSupplier (SupplierID, Name) VALUES (900, 'ordinary')"}});
    EXPECT_FALSE(UpdateDatabase(false));
    EXPECT_EQ(GetOption("NEWOPTION", false), "kept");
    EXPECT_EQ(scalar("SELECT count(*) FROM tblSupplier WHERE Name = 'ordinary'").toInt(), 1);
    EXPECT_EQ(GetOption(OptionKey::SecurityOnOff, false), "1");
}

TEST_F(SchemaUpdateTest, AVersionMustBeAFiniteNumberUpToTheInstalledOne)
{
    struct Case
    {
        QString literal;
        bool runs;
    };
    const Case cases[] = {{"1609", true},
                          {"1609.5", false},
                          {"1e308", false},
                          {"9e999", false},
                          {"'abc'", false},
                          {"'1'", true}};
    for (const Case &c : cases) {
        QFile::remove(DataRoot::changeScriptPath());
        ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblAppliedChange").ok());
        SetOption(OptionKey::DbVersion, "", false);
        writeScript({{1,
                      1,
                      1,
                      "",
                      "",
                      "INSERT INTO tblSupplier (SupplierID, Name) "
                      "SELECT coalesce(max(SupplierID), 0) + 1, 'v' FROM tblSupplier"}});
        setVersionLiteral(1, c.literal);
        EXPECT_EQ(UpdateDatabase(false), !c.runs) << c.literal.toStdString();
        EXPECT_EQ(scriptExists(), !c.runs) << c.literal.toStdString();
        EXPECT_EQ(GetOption(OptionKey::DbVersion, false).isEmpty(), !c.runs)
            << c.literal.toStdString();
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM tblSupplier").toInt(), 2);
}

TEST_F(SchemaUpdateTest, ARowAppliedBeforeAFailedRunNeverRunsAgainFromARewrittenScript)
{
    const QList<Change> release = {
        {1, 1, 1, "", "", "INSERT INTO tblSupplier (SupplierID, Name) VALUES (50, 'once')"},
        {2, 1, 2, "", "tblCrew", "INSERT INTO tblCrew (Description) VALUES ('once')"},
        {3, 1, 3, "", "", "INSERT INTO tblNoSuchTable VALUES (1)"},
    };
    writeScript(release);
    EXPECT_TRUE(UpdateDatabase(false));
    // The set-up writes the script anew with every row pending; the failing row is mended.
    QList<Change> mended = release;
    mended[2].query = "CREATE TABLE tblLater (x INTEGER)";
    QFile::remove(DataRoot::changeScriptPath());
    writeScript(mended);
    EXPECT_FALSE(UpdateDatabase(false));
    EXPECT_FALSE(scriptExists());
    EXPECT_EQ(scalar("SELECT count(*) FROM tblSupplier WHERE Name = 'once'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM tblCrew WHERE Description = 'once'").toInt(), 1);
    const auto rows = Sql::select(gcnMain.db(), "SELECT Id FROM tblAppliedChange ORDER BY Id");
    ASSERT_TRUE(rows.ok());
    QStringList applied;
    for (const QVariantList &row : rows.value().rows())
        applied << row.value(0).toString();
    EXPECT_EQ(applied, (QStringList{"1", "2", "3"}));
}

// A start copies the database before it updates it, so a script counts as a pending update only
// with a row the update would run: set-up writes the script anew at every run, and a script whose
// rows change nothing must not cost the copy of every row before the main window.
TEST_F(SchemaUpdateTest, AScriptIsAPendingUpdateOnlyWithARowThatWouldRun)
{
    const Change optionThere{
        2, 1, 2, "INSERT", "tblSysOption", kOptionHead, "0", "SECURITYONOFF", ")"};
    const Change fieldThere{3,
                            1,
                            3,
                            "INSERT",
                            "tblTableFields",
                            "INSERT INTO tblTableFields (RowID, TableName, FieldName) VALUES "
                            "(901, 'tblEmployee', 'EmployeeID')",
                            "tblEmployee",
                            "EmployeeID"};
    const Change statement{4, 1, 4, "", "", "CREATE TABLE tblExtra (x INTEGER)"};
    Change newerThanTheProgram = statement;
    newerThanTheProgram.version = 99999;
    struct Case
    {
        const char *what;
        QList<Change> rows;
        std::function<void()> before;
        bool pending;
    };
    const Case cases[] = {
        {"no rows", {}, {}, false},
        {"guarded rows whose targets are there", {optionThere, fieldThere}, {}, false},
        {"an option the database lacks",
         {{5, 1, 1, "INSERT", "tblSysOption", kOptionHead, "x", "NEW_OPTION", ")"}},
         {},
         true},
        {"a statement after rows whose targets are there",
         {optionThere, fieldThere, statement},
         {},
         true},
        {"a statement of a version the database has",
         {statement},
         [] { SetOption(OptionKey::DbVersion, "1", false); },
         false},
        {"a statement the database has received",
         {statement},
         [] {
             ASSERT_TRUE(Sql::execute(gcnMain.db(),
                                      "INSERT INTO tblAppliedChange (Id, DBversion, AppliedOn) "
                                      "VALUES (4, 1, '2026-12-01 12:00:00')")
                             .ok());
         },
         false},
        {"a statement of a version newer than the program", {newerThanTheProgram}, {}, false},
    };
    const Engine engine = testsOnServer() ? Engine::PostgreSQL : Engine::SQLite;
    for (const Case &c : cases) {
        QFile::remove(DataRoot::changeScriptPath());
        ASSERT_TRUE(Sql::execute(gcnMain.db(), "DELETE FROM tblAppliedChange").ok());
        SetOption(OptionKey::DbVersion, "", false);
        if (c.before)
            c.before();
        writeScript(c.rows);
        EXPECT_EQ(databaseUpdatePending(engine), c.pending) << c.what;
        EXPECT_TRUE(scriptExists()) << c.what << ": asking changes nothing";
    }
    EXPECT_FALSE(Sql::isTable(gcnMain.db(), "tblExtra"));
    EXPECT_TRUE(errors().isEmpty());
}

namespace {

int schemaVersion()
{
    return scalar(testsOnServer() ? "SELECT SchemaVersion FROM tblSchemaInfo"
                                  : "PRAGMA main.user_version")
        .toInt();
}

// The version an update of this engine's database ends at.
int latestVersionHere()
{
    return testsOnServer() ? Schema::latestServerVersion() : Schema::latestVersion(DbFile::Main);
}

// What an update told is told once: the next start tells nothing again.
void expectTheNextStartTellsNothing(ScriptedPrompter &prompts)
{
    prompts.clear();
    EXPECT_FALSE(UpdateDatabase(true));
    EXPECT_TRUE(prompts.texts().isEmpty())
        << "told once: " << prompts.texts().join("|").toStdString();
}

// Rows of a table as "work order|line|cost|completed", in that order.
QStringList postedLines(const QString &table)
{
    QStringList lines;
    const auto rows = Sql::select(gcnMain.db(),
                                  QString("SELECT WorkorderNo, ServiceUsedID, CostEstimate, "
                                          "CompleteDate FROM %1 ORDER BY WorkorderNo, "
                                          "ServiceUsedID, CompleteDate, CostEstimate")
                                      .arg(table));
    EXPECT_TRUE(rows.ok());
    for (const QVariantList &row : rows.valueOr({}).rows())
        lines << QString("%1|%2|%3|%4")
                     .arg(row.at(0).toString(),
                          row.at(1).toString(),
                          QString::number(row.at(2).toDouble()),
                          row.at(3).toString());
    return lines;
}

} // namespace

// A database as the previous release leaves it (schema step 0013) may hold lines that two
// workstations posted at once, alike or not. The update finishes on it: the earliest copy of each
// line stays in the history, the others move to a table of their own, and the office is told once
// which work orders and lines, where they are, and that their parts were posted as often.
TEST_F(SchemaUpdateTest, AnUpgradeMovesLinesPostedTwiceAsideAndTellsThemOnce)
{
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(13));
    ASSERT_NO_FATAL_FAILURE(TestSql::postLinesTwice());

    EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(schemaVersion(), latestVersionHere());
    EXPECT_EQ(postedLines("tblWOServiceUsedHistory"),
              QStringList({"17|12|100|2024-03-01", "17|13|50|2024-03-01", "20|40|80|2024-03-02"}));
    EXPECT_EQ(postedLines("tblServiceHistoryDuplicate"),
              QStringList({"17|12|120|2024-03-05", "17|12|120|2024-03-05", "17|13|50|2024-03-01"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM tblWoPartHistory").toInt(), 6)
        << "the part lines stay as posted";
    const QStringList texts = prompts().texts();
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    for (const char *said : {"Work order 17: line 12 (posted 3 times), line 13 (posted 2 times)\n",
                             "tblServiceHistoryDuplicate",
                             "part history",
                             "stock"})
        EXPECT_TRUE(texts[0].contains(said)) << said << " in " << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains("Work order 20")) << texts[0].toStdString();

    expectTheNextStartTellsNothing(prompts());
    EXPECT_EQ(scalar("SELECT count(*) FROM tblServiceHistoryDuplicate WHERE Told = 0").toInt(), 0);
}

namespace {

void runOnMain(const QString &sql, const QVariantList &binds = {})
{
    const auto r = Sql::execute(gcnMain.db(), sql, binds);
    ASSERT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
}

QStringList texts(const QString &sql)
{
    return TestSql::rowTexts(gcnMain, sql);
}

} // namespace

// A database as the previous release leaves it (schema step 0016) may hold lines of work orders
// that no longer exist and part lines of lines that no longer exist: a service or a part added
// while another workstation posted its work order. The update finishes on it: they move to
// tables of their own, the open work keeps everything else, and the office is told once which
// work orders they named, where they are, and that their services are due again.
TEST_F(SchemaUpdateTest, AnUpgradeMovesOpenWorkWithoutItsWorkOrderAsideAndTellsItOnce)
{
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(16));
    runOnMain("INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 1)");
    const QString line =
        QStringLiteral("INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, "
                       "ServiceUsedID, Name) VALUES (?, ?, ?, ?)");
    runOnMain(line, {50, 5, 7, QStringLiteral("Kept")});
    runOnMain(line, {60, 6, 8, QStringLiteral("Oil change")}); // work order 6 was posted
    runOnMain(line, {90, 9, 0, QStringLiteral("Wash")});       // so was work order 9
    const QString part = QStringLiteral(
        "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed) VALUES (?, ?, 1)");
    runOnMain(part, {50, QStringLiteral("KEPT")});
    runOnMain(part, {60, QStringLiteral("UNDER-60")});
    runOnMain(part, {51, QStringLiteral("UNDER-51")}); // line 51 was posted

    EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(schemaVersion(), latestVersionHere());
    EXPECT_EQ(texts("SELECT NServiceUsedID FROM tblWoServiceUsed"), QStringList{"50"});
    EXPECT_EQ(texts("SELECT PartID FROM tblWoPartUsed"), QStringList{"KEPT"});
    EXPECT_EQ(texts("SELECT NServiceUsedID, WorkOrderNo, ServiceUsedID, Name FROM "
                    "tblWoServiceUsedAside ORDER BY NServiceUsedID"),
              QStringList({"60|6|8|Oil change", "90|9|0|Wash"}));
    EXPECT_EQ(texts("SELECT ServiceUsedID, PartID FROM tblWoPartUsedAside ORDER BY PartID"),
              QStringList({"51|UNDER-51", "60|UNDER-60"}));
    const QStringList told = prompts().texts();
    ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
    for (const char *said : {"2 lines of work orders that no longer exist (work orders 6, 9)",
                             "2 part lines",
                             "tblWoServiceUsedAside",
                             "tblWoPartUsedAside",
                             "due again"})
        EXPECT_TRUE(told[0].contains(QLatin1String(said), Qt::CaseInsensitive))
            << said << " in " << told[0].toStdString();

    expectTheNextStartTellsNothing(prompts());
}

// A database that took step 0017 may hold open work without its parent again: an earlier build
// let a service or a part be added on one workstation while another deleted its work order or
// line. The update that brings the keys finishes on it: those rows move aside as step 0017 moved
// them and are told once, every other row and the lines' counter stay, and from then on the
// database itself refuses a row without its parent, and a parent removed before its rows.
TEST_F(SchemaUpdateTest, AnUpgradeSetsOpenWorkWithoutItsParentAsideAndTheKeysHoldFromThen)
{
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(17));
    runOnMain("INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 1)");
    const QString line = QStringLiteral(
        "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) VALUES (?, ?, ?)");
    runOnMain(line, {50, 5, QStringLiteral("Kept")});
    runOnMain(line, {70, 7, QStringLiteral("Deleted meanwhile")}); // work order 7 was deleted
    const QString part = QStringLiteral(
        "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityUsed) VALUES (?, ?, 1)");
    runOnMain(part, {50, QStringLiteral("KEPT")});
    runOnMain(part, {55, QStringLiteral("UNDER-55")}); // line 55 was removed
    runOnMain("INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo) VALUES (80, 5)");
    runOnMain("DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = 80"); // posted: never again

    EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(schemaVersion(), latestVersionHere());
    EXPECT_EQ(texts("SELECT NServiceUsedID, WorkOrderNo, Name FROM tblWoServiceUsed"),
              QStringList{"50|5|Kept"});
    EXPECT_EQ(texts("SELECT ServiceUsedID, PartID FROM tblWoPartUsed"), QStringList{"50|KEPT"});
    EXPECT_EQ(texts("SELECT NServiceUsedID, WorkOrderNo, Told FROM tblWoServiceUsedAside"),
              QStringList{"70|7|1"});
    EXPECT_EQ(texts("SELECT ServiceUsedID, PartID, Told FROM tblWoPartUsedAside"),
              QStringList{"55|UNDER-55|1"});
    const QStringList told = prompts().texts();
    ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
    EXPECT_TRUE(told[0].contains("1 line of a work order that no longer exists (work order 7)"))
        << told[0].toStdString();

    const auto next = Sql::insert(
        gcnMain.db(), "INSERT INTO tblWoServiceUsed (WorkOrderNo, Name) VALUES (5, 'New')");
    ASSERT_TRUE(next.ok()) << next.error().description.toStdString();
    EXPECT_GT(next.value(), 80) << "a line's number is never given twice";

    const struct
    {
        const char *what;
        const char *sql;
    } refused[] = {
        {"a line without its work order",
         "INSERT INTO tblWoServiceUsed (WorkOrderNo, Name) VALUES (6, 'Orphan')"},
        {"a part line without its line",
         "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (56, 'ORPHAN')"},
        {"a work order removed before its lines", "DELETE FROM tblWorkorder WHERE WorkorderNo = 5"},
        {"a line removed before its part lines",
         "DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = 50"},
    };
    for (const auto &c : refused) {
        const auto r = Sql::execute(gcnMain.db(), QLatin1String(c.sql));
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error().isMissingParent())
            << c.what << ": " << r.error().number << " " << r.error().description.toStdString();
    }
    EXPECT_EQ(texts("SELECT count(*) FROM tblWoServiceUsed"), QStringList{"2"});
    EXPECT_EQ(texts("SELECT count(*) FROM tblWoPartUsed"), QStringList{"1"});
}

namespace {

// A database at step 18 holds part lines (one part twice on a line, a part line removed between
// others) and posted part lines, and the office added a column of its own with its values and a
// key of its own to the part lines (on the server a primary key of its own). The update gives
// each part line and posted part line a key of its own in their order (on SQLite the rowid it
// had, so a key is what the row was numbered before); the office's column, values and key stay,
// and the next part line's key is past every one.
TEST_F(SchemaUpdateTest, AnUpgradeKeysEachPartLineInItsOrderAndKeepsWhatTheOfficeAdded)
{
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(18));
    runOnMain("INSERT INTO tblPart (PartID) VALUES ('FILTER'), ('BELT'), ('SEAL')");
    runOnMain("INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 1)");
    runOnMain("INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) VALUES (50, 5, "
              "'Oil')");
    for (const auto &[part, required] :
         {std::pair{"FILTER", 2}, {"FILTER", 1}, {"BELT", 1}, {"SEAL", 3}})
        runOnMain("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID, QuantityRequired) VALUES (50, "
                  "?, ?)",
                  {QLatin1String(part), required});
    runOnMain("DELETE FROM tblWoPartUsed WHERE PartID = 'BELT'");
    runOnMain("INSERT INTO tblWoPartHistory (ServiceusedID, PartID, QuantityUsed) VALUES (40, "
              "'FILTER', 1), (40, 'FILTER', 2)");
    if (testsOnServer()) {
        runOnMain("ALTER TABLE tblWoPartUsed ADD COLUMN OfficeBin citext");
        runOnMain("ALTER TABLE tblWoPartUsed ADD COLUMN OfficeID bigserial PRIMARY KEY");
    } else {
        runOnMain("ALTER TABLE tblWoPartUsed ADD COLUMN OfficeBin TEXT");
        runOnMain(
            "ALTER TABLE tblWoPartUsed ADD COLUMN OfficePart TEXT REFERENCES tblPart (PartID)");
        runOnMain("UPDATE tblWoPartUsed SET OfficePart = PartID");
    }
    runOnMain("UPDATE tblWoPartUsed SET OfficeBin = 'bin ' || CAST(QuantityRequired AS INTEGER)");
    prompts().clear();

    EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(texts("SELECT WoPartUsedID, PartID, QuantityRequired, OfficeBin FROM tblWoPartUsed "
                    "ORDER BY WoPartUsedID"),
              QStringList({"1|FILTER|2|bin 2",
                           "2|FILTER|1|bin 1",
                           testsOnServer() ? "3|SEAL|3|bin 3" : "4|SEAL|3|bin 3"}));
    EXPECT_EQ(texts("SELECT WoPartHistoryID, QuantityUsed FROM tblWoPartHistory ORDER BY 1"),
              QStringList({"1|1", "2|2"}));
    if (testsOnServer()) {
        EXPECT_EQ(texts("SELECT a.attname FROM pg_index x JOIN pg_attribute a ON a.attrelid = "
                        "x.indrelid AND a.attnum = x.indkey[0] WHERE x.indrelid = "
                        "'tblwopartused'::regclass AND (x.indisprimary OR x.indisunique) ORDER BY "
                        "x.indisprimary DESC"),
                  QStringList({"officeid", "wopartusedid"}))
            << "the office's key stays the table's primary key, the program's is unique";
    } else {
        EXPECT_EQ(texts("SELECT \"table\", \"from\" FROM pragma_foreign_key_list('tblWoPartUsed') "
                        "ORDER BY 2"),
                  QStringList({"tblPart|OfficePart", "tblWoServiceUsed|ServiceUsedID"}));
        EXPECT_EQ(texts("PRAGMA integrity_check"), QStringList{"ok"});
    }
    const auto next = Sql::execute(
        gcnMain.db(), "INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (50, 'BELT')");
    ASSERT_TRUE(next.ok()) << next.error().description.toStdString();
    EXPECT_EQ(texts("SELECT PartID FROM tblWoPartUsed WHERE WoPartUsedID = (SELECT "
                    "max(WoPartUsedID) FROM tblWoPartUsed)"),
              QStringList{"BELT"});
}

namespace {

// Part lines 1 and 3 of one line (the second removed), and two posted part lines.
void addPartLines()
{
    runOnMain("INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 1)");
    runOnMain("INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) VALUES (50, 5, "
              "'Oil')");
    for (const char *part : {"FILTER", "BELT", "SEAL"})
        runOnMain("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (50, ?)",
                  {QLatin1String(part)});
    runOnMain("DELETE FROM tblWoPartUsed WHERE PartID = 'BELT'");
    runOnMain("INSERT INTO tblWoPartHistory (ServiceusedID, PartID) VALUES (40, 'FILTER'), (40, "
              "'SEAL')");
}

// Something of the office's under a name a step gives something of the program's, and what
// must stand after the update.
struct NameInTheWay
{
    const char *what;
    int from;           // the schema the update starts from
    QStringList office; // statements that make it, on the engine the tests run on
    QList<std::pair<QString, QStringList>> reads; // rows after the update
    QString told;                                 // said of it, once
};

QList<NameInTheWay> namesInTheWay()
{
    const QString partLines = QStringLiteral(
        "SELECT WoPartUsedID, PartID, WoPartUsedID_Office FROM tblWoPartUsed ORDER BY 1");
    const QString view = QStringLiteral(
        "CREATE VIEW vwOfficeNumbers AS SELECT PartID, WoPartUsedID AS Number FROM tblWoPartUsed");
    const QString viewRead =
        QStringLiteral("SELECT PartID, Number FROM vwOfficeNumbers ORDER BY 1");
    const QString partLinesTold =
        QStringLiteral("WoPartUsedID of tblWoPartUsed, now WoPartUsedID_Office");
    const NameInTheWay notices{
        "a table of the office's under the name of the update's own notices",
        16,
        {"CREATE TABLE tblSchemaNotice (Note TEXT, Amount INTEGER)",
         "INSERT INTO tblSchemaNotice VALUES ('mine', 3)",
         // which the update has to tell of
         QStringLiteral("ALTER TABLE tblWoPartUsed ADD COLUMN WoPartUsedID %1")
             .arg(testsOnServer() ? "bigint" : "INTEGER")},
        {{"SELECT Note || Amount FROM tblSchemaNotice_SetAside", {"mine3"}}},
        "tblSchemaNotice, kept as tblSchemaNotice_SetAside"};
    const QString lines = QStringLiteral("idx_tblWOServiceUsedHistory_ServiceUsedID_Lines");
    const QString linesTold =
        QStringLiteral("%1, now %1_Office (Harvenlode's own index takes the name)").arg(lines);
    if (testsOnServer())
        return {
            {"the office's numbers of the part lines, some alike, and text in the posted ones'",
             19,
             {"ALTER TABLE tblWoPartUsed ADD COLUMN wopartusedid bigint",
              "UPDATE tblWoPartUsed SET wopartusedid = 7",
              view,
              "ALTER TABLE tblWoPartHistory ADD COLUMN woparthistoryid text",
              "UPDATE tblWoPartHistory SET woparthistoryid = 'H-' || PartID"},
             {{partLines, {"1|FILTER|7", "2|SEAL|7"}},
              {viewRead, {"FILTER|7", "SEAL|7"}},
              {"SELECT WoPartHistoryID, WoPartHistoryID_Office FROM tblWoPartHistory ORDER BY 1",
               {"1|H-FILTER", "2|H-SEAL"}}},
             partLinesTold},
            {"an index of the office's under the name of one a step makes",
             12,
             {"CREATE INDEX " + lines + " ON tblEquipment (UnitNo)"},
             {{"SELECT indexname, tablename FROM pg_indexes WHERE indexname LIKE "
               "'idx_tblwoserviceusedhistory_serviceusedid_lines%' ORDER BY 1",
               {"idx_tblwoserviceusedhistory_serviceusedid_lines|tblwoserviceusedhistory",
                "idx_tblwoserviceusedhistory_serviceusedid_lines_office|tblequipment"}}},
             linesTold},
            notices,
        };
    const QString number = QStringLiteral("ALTER TABLE tblWoPartUsed ADD COLUMN WoPartUsedID "
                                          "INTEGER");
    const QString index =
        QStringLiteral("CREATE INDEX idx_office_number ON tblWoPartUsed (WoPartUsedID)");
    const std::pair<QString, QStringList> indexFollows{
        "SELECT sql LIKE '%(\"WoPartUsedID_Office\")' FROM sqlite_master WHERE name = "
        "'idx_office_number'",
        {"1"}};
    return {
        {"the office's numbers of the part lines, some alike",
         18,
         {number, "UPDATE tblWoPartUsed SET WoPartUsedID = 7", index, view},
         {{partLines, {"1|FILTER|7", "3|SEAL|7"}},
          {viewRead, {"FILTER|7", "SEAL|7"}},
          indexFollows},
         partLinesTold},
        {"the office's own numbering of the part lines, one a line",
         18,
         {number,
          "UPDATE tblWoPartUsed SET WoPartUsedID = 1000000 - rowid",
          "CREATE UNIQUE INDEX idx_office_number ON tblWoPartUsed (WoPartUsedID)"},
         {{partLines, {"1|FILTER|999999", "3|SEAL|999997"}}, indexFollows},
         partLinesTold},
        {"the office's numbers of the part lines, some NULL",
         18,
         {number, "UPDATE tblWoPartUsed SET WoPartUsedID = 12 WHERE PartID = 'SEAL'"},
         {{partLines, {"1|FILTER|", "3|SEAL|12"}}},
         partLinesTold},
        {"text in a column of the posted part lines under the name of their key",
         18,
         {"ALTER TABLE tblWoPartHistory ADD COLUMN WoPartHistoryID TEXT",
          "UPDATE tblWoPartHistory SET WoPartHistoryID = 'H-' || PartID"},
         {{"SELECT WoPartHistoryID, PartID, WoPartHistoryID_Office FROM tblWoPartHistory ORDER "
           "BY 1",
           {"1|FILTER|H-FILTER", "2|SEAL|H-SEAL"}}},
         "WoPartHistoryID of tblWoPartHistory, now WoPartHistoryID_Office"},
        {"an index of the office's under the name of one a step makes",
         12,
         {"CREATE INDEX " + lines + " ON tblEquipment (UnitNo)"},
         {{"SELECT name, tbl_name FROM sqlite_master WHERE name LIKE '" + lines + "%' ORDER BY 1",
           {lines + "|tblWOServiceUsedHistory", lines + "_Office|tblEquipment"}}},
         linesTold},
        {"an index of the office's in place of one of the program's that a step makes its table "
         "anew with",
         18,
         {"ALTER TABLE tblWoPartUsed ADD COLUMN OfficeBin TEXT",
          "DROP INDEX idx_tblWoPartUsed_PartID",
          "CREATE INDEX idx_tblWoPartUsed_PartID ON tblWoPartUsed (OfficeBin)"},
         {{"SELECT name, sql LIKE '%OfficeBin%' FROM sqlite_master WHERE name LIKE "
           "'idx_tblWoPartUsed_PartID%' ORDER BY 1",
           {"idx_tblWoPartUsed_PartID|0", "idx_tblWoPartUsed_PartID_Office|1"}}},
         "idx_tblWoPartUsed_PartID, now idx_tblWoPartUsed_PartID_Office (Harvenlode's own index "
         "takes the name)"},
        notices,
    };
}

} // namespace

// What the office made under a name that a step gives something of the program's (a column of
// the office's on the part lines named like their keys, numbering them its own way or holding
// text; an index named like one of the program's; a table named like the update's own notices)
// never stops the update nor becomes the program's: it is kept, with every value, under another
// name, which the views and indexes of the office's that name it follow, and told once; the
// program's keys number the part lines as the program numbers them.
TEST_F(SchemaUpdateTest, WhatTheOfficeMadeUnderAProgramsNameIsKeptUnderAnother)
{
    for (const NameInTheWay &name : namesInTheWay()) {
        SCOPED_TRACE(name.what);
        ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(name.from));
        if (name.from >= 18) {
            ASSERT_NO_FATAL_FAILURE(addPartLines());
        }
        for (const QString &statement : name.office)
            ASSERT_NO_FATAL_FAILURE(runOnMain(statement));
        prompts().clear();

        EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
        EXPECT_EQ(schemaVersion(), latestVersionHere());
        for (const auto &[read, rows] : name.reads)
            EXPECT_EQ(texts(read).join('\n').toStdString(), rows.join('\n').toStdString())
                << read.toStdString();
        const QString told = prompts().texts().join('\n');
        EXPECT_EQ(told.count(name.told, Qt::CaseInsensitive), 1)
            << name.told.toStdString() << " in " << told.toStdString();
        expectTheNextStartTellsNothing(prompts());
    }
}

namespace {

// Stops the update at the k-th thing it asks of the database, as a program killed there would
// leave it (its transaction undone, nothing after it done): on SQLite an authorizer refuses every
// statement from the k-th part of one compiled on (but the ends of transactions), on the server an
// event trigger of the test's every schema change from the k-th on.
class StopInTheMiddle
{
public:
    StopInTheMiddle()
    {
        if (testsOnServer())
            for (const char *sql :
                 {"CREATE SEQUENCE hl_changes_seen",
                  "CREATE TABLE hl_stop (At bigint)",
                  "INSERT INTO hl_stop VALUES (0)",
                  "CREATE FUNCTION hl_stop_here() RETURNS event_trigger LANGUAGE plpgsql AS $$ "
                  "BEGIN IF nextval('hl_changes_seen') >= (SELECT At FROM hl_stop WHERE At > "
                  "0) THEN RAISE EXCEPTION 'stopped here'; END IF; END $$",
                  "CREATE EVENT TRIGGER hl_stop_here ON ddl_command_end EXECUTE FUNCTION "
                  "hl_stop_here()"})
                runOnMain(QLatin1String(sql));
    }
    ~StopInTheMiddle()
    {
        if (testsOnServer())
            runOnMain("DROP EVENT TRIGGER hl_stop_here");
    }
    StopInTheMiddle(const StopInTheMiddle &) = delete;
    StopInTheMiddle &operator=(const StopInTheMiddle &) = delete;

    // From now on the `at`-th is stopped (0: none).
    void at(qint64 at)
    {
        m_at = at;
        m_seen = 0;
        if (testsOnServer()) {
            runOnMain("UPDATE hl_stop SET At = 0");
            runOnMain("SELECT setval('hl_changes_seen', 1, false)");
            runOnMain("UPDATE hl_stop SET At = ?", {at});
            return;
        }
        // Beside the authorizers the update itself puts on the connection.
        m_scope.reset();
        if (at != 0)
            m_scope.emplace(
                Sql::nativeHandle(gcnMain.db()),
                [](void *self, int action, const char *, const char *, const char *, const char *) {
                    auto *stop = static_cast<StopInTheMiddle *>(self);
                    const bool ends = action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT;
                    return ++stop->m_seen >= stop->m_at && !ends ? SQLITE_DENY : SQLITE_OK;
                },
                this);
    }

private:
    qint64 m_at = 0;
    qint64 m_seen = 0;
    std::optional<Sql::AuthorizerScope> m_scope;
};

} // namespace

// A step stopped anywhere (a program killed in the middle of the update) leaves the database as it
// was before it, and the next start runs it again to the same end: the office's column kept under
// another name with every value, told once, the program's keys numbered by the program.
TEST_F(SchemaUpdateTest, AStepStoppedAnywhereRunsAgainToTheSameEnd)
{
    const int from = testsOnServer() ? 19 : 18;
    ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(from));
    ASSERT_NO_FATAL_FAILURE(addPartLines());
    ASSERT_NO_FATAL_FAILURE(runOnMain("ALTER TABLE tblWoPartUsed ADD COLUMN WoPartUsedID " +
                                      QLatin1String(testsOnServer() ? "bigint" : "INTEGER")));
    ASSERT_NO_FATAL_FAILURE(runOnMain("UPDATE tblWoPartUsed SET WoPartUsedID = 7"));
    StopInTheMiddle stop;
    int stopped = 0;
    // The server's step makes a few schema changes; SQLite's compiles thousands of parts.
    for (qint64 at = 1;; at = testsOnServer() ? at + 1 : at * 3 / 2 + 1) {
        ASSERT_LT(at, 1000000) << "the update never ends: "
                               << prompts().texts().join("|").toStdString();
        ASSERT_NO_FATAL_FAILURE(stop.at(at));
        const bool failed = UpdateDatabase(true);
        ASSERT_NO_FATAL_FAILURE(stop.at(0));
        if (!failed)
            break;
        ++stopped;
        EXPECT_EQ(schemaVersion(), from) << "stopped at " << at;
        EXPECT_EQ(texts("SELECT WoPartUsedID FROM tblWoPartUsed"), QStringList({"7", "7"}))
            << "stopped at " << at;
        prompts().clear();
    }
    EXPECT_GT(stopped, 3);
    EXPECT_EQ(schemaVersion(), latestVersionHere());
    EXPECT_EQ(texts("SELECT WoPartUsedID, WoPartUsedID_Office FROM tblWoPartUsed ORDER BY 1"),
              testsOnServer() ? QStringList({"1|7", "2|7"}) : QStringList({"1|7", "3|7"}));
    const QString told = prompts().texts().join('\n');
    EXPECT_EQ(
        told.count("WoPartUsedID of tblWoPartUsed, now WoPartUsedID_Office", Qt::CaseInsensitive),
        1)
        << told.toStdString();
}

// What an office may have added to the open work's tables by hand or with a tool of its own, and
// what of it must stand after the update that brings the keys.
struct OfficeAddition
{
    const char *what;
    QStringList sqlite; // statements that add it to the file
    QStringList server; // the same on the server; none: SQLite's alone
    QString then;       // a save after the update that the addition answers
    QList<std::pair<QString, QStringList>> reads; // and the rows each read gives after it
    QStringList told;                             // what the office is told of it, once
};

QList<OfficeAddition> officeAdditions()
{
    const QString stale =
        QStringLiteral("INSERT INTO %1 (NServiceUsedID, WorkOrderNo, Name) VALUES (99, 5, "
                       "'Stale')");
    const QString brokenView = QStringLiteral("CREATE VIEW vOfficeBroken AS SELECT l.Name, g.x "
                                              "FROM tblWoServiceUsed AS l JOIN tblOfficeGone AS g");
    QList<OfficeAddition> additions = {
        {"a column of the office's own in each table, every row filled",
         {"ALTER TABLE tblWoServiceUsed ADD COLUMN OfficeAdmin TEXT COLLATE NOCASE DEFAULT "
          "'nobody' /* who looks after it, or nobody */",
          "UPDATE tblWoServiceUsed SET OfficeAdmin = 'Admin ' || NServiceUsedID",
          "ALTER TABLE tblWoPartUsed ADD COLUMN OfficeBin INTEGER",
          "UPDATE tblWoPartUsed SET OfficeBin = 100 + ServiceUsedID"},
         {"ALTER TABLE tblWoServiceUsed ADD COLUMN OfficeAdmin citext DEFAULT 'nobody'",
          "UPDATE tblWoServiceUsed SET OfficeAdmin = 'Admin ' || NServiceUsedID",
          "ALTER TABLE tblWoPartUsed ADD COLUMN OfficeBin bigint",
          "UPDATE tblWoPartUsed SET OfficeBin = 100 + ServiceUsedID"},
         "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) VALUES (52, 5, 'New')",
         {{"SELECT NServiceUsedID, OfficeAdmin FROM tblWoServiceUsed WHERE OfficeAdmin IN "
           "('ADMIN 50', 'admin 51', 'NOBODY') ORDER BY NServiceUsedID",
           {"50|Admin 50", "51|Admin 51", "52|nobody"}},
          {"SELECT ServiceUsedID, PartID, OfficeBin FROM tblWoPartUsed ORDER BY ServiceUsedID",
           {"50|FILTER|150", "51|SOAP|151"}}},
         {}},
        {"an index of the office's own on the lines' next date",
         {"CREATE INDEX idx_office_NextScheduledDate ON tblWoServiceUsed (NextScheduledDate)"},
         {"CREATE INDEX idx_office_NextScheduledDate ON tblWoServiceUsed (NextScheduledDate)"},
         {},
         {{testsOnServer() ? "SELECT indexdef FROM pg_indexes WHERE indexname = "
                             "'idx_office_nextscheduleddate'"
                           : "SELECT sql FROM sqlite_master WHERE name = "
                             "'idx_office_NextScheduledDate'",
           {testsOnServer()
                ? "CREATE INDEX idx_office_nextscheduleddate ON public.tblwoserviceused "
                  "USING btree (nextscheduleddate)"
                : "CREATE INDEX idx_office_NextScheduledDate ON tblWoServiceUsed "
                  "(NextScheduledDate)"}}},
         {}},
        {"a trigger of the office's own on each table, which still fires",
         {"CREATE TABLE tblOfficeLog (Line INTEGER, Said TEXT)",
          "CREATE TRIGGER trOfficeCompleted AFTER UPDATE OF Completed ON tblWoServiceUsed BEGIN "
          "INSERT INTO tblOfficeLog VALUES (NEW.NServiceUsedID, 'completed'); END",
          "CREATE TRIGGER trOfficePartAdded AFTER INSERT ON tblWoPartUsed BEGIN INSERT INTO "
          "tblOfficeLog VALUES (NEW.ServiceUsedID, 'part ' || NEW.PartID); END"},
         {"CREATE TABLE tblOfficeLog (Line bigint, Said text)",
          "CREATE FUNCTION office_completed() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN INSERT "
          "INTO tblOfficeLog VALUES (NEW.NServiceUsedID, 'completed'); RETURN NULL; END$$",
          "CREATE TRIGGER trOfficeCompleted AFTER UPDATE OF Completed ON tblWoServiceUsed FOR "
          "EACH ROW EXECUTE FUNCTION office_completed()",
          "CREATE FUNCTION office_part_added() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
          "INSERT INTO tblOfficeLog VALUES (NEW.ServiceUsedID, 'part ' || NEW.PartID); RETURN "
          "NULL; END$$",
          "CREATE TRIGGER trOfficePartAdded AFTER INSERT ON tblWoPartUsed FOR EACH ROW EXECUTE "
          "FUNCTION office_part_added()"},
         "UPDATE tblWoServiceUsed SET Completed = 1 WHERE NServiceUsedID = 51; INSERT INTO "
         "tblWoPartUsed (ServiceUsedID, PartID) VALUES (50, 'BELT')",
         {{"SELECT Line, Said FROM tblOfficeLog ORDER BY Said", {"51|completed", "50|part BELT"}}},
         {}},
        {"a view over each table, and one over a view",
         {"CREATE VIEW vOfficeLines AS SELECT NServiceUsedID, Name FROM \"tblWoServiceUsed\"",
          "CREATE VIEW vOfficeParts AS SELECT p.PartID, l.Name FROM [tblWoPartUsed] AS p JOIN "
          "main.tblWoServiceUsed AS l ON l.NServiceUsedID = p.ServiceUsedID",
          "CREATE VIEW vOfficeLineCount AS SELECT count(*) AS Lines FROM vOfficeLines"},
         {"CREATE VIEW vOfficeLines AS SELECT NServiceUsedID, Name FROM tblWoServiceUsed",
          "CREATE VIEW vOfficeParts AS SELECT p.PartID, l.Name FROM tblWoPartUsed AS p JOIN "
          "tblWoServiceUsed AS l ON l.NServiceUsedID = p.ServiceUsedID",
          "CREATE VIEW vOfficeLineCount AS SELECT count(*) AS Lines FROM vOfficeLines"},
         {},
         {{"SELECT NServiceUsedID, Name FROM vOfficeLines ORDER BY NServiceUsedID",
           {"50|Oil", "51|Wash"}},
          {"SELECT PartID, Name FROM vOfficeParts ORDER BY PartID", {"FILTER|Oil", "SOAP|Wash"}},
          {"SELECT Lines FROM vOfficeLineCount", {"2"}}},
         {}},
        {"a trigger of another table that names the lines",
         {"CREATE TRIGGER trOfficeClosed AFTER UPDATE OF Complete ON tblWorkorder BEGIN UPDATE "
          "tblWoServiceUsed SET Note = 'closed' WHERE WorkOrderNo = NEW.WorkorderNo; END"},
         {},
         "UPDATE tblWorkorder SET Complete = 1 WHERE WorkorderNo = 5",
         {{"SELECT NServiceUsedID, Note FROM tblWoServiceUsed ORDER BY NServiceUsedID",
           {"50|closed", "51|closed"}}},
         {}},
        {"a view naming the lines that was already broken (its other table dropped)",
         {"CREATE TABLE tblOfficeGone (x)", brokenView, "DROP TABLE tblOfficeGone"},
         {},
         {},
         {{"SELECT sql FROM sqlite_master WHERE name = 'vOfficeBroken'", {brokenView}}},
         {}},
        {"a view elsewhere that was already broken",
         {"CREATE TABLE tblOfficeGoneToo (x)",
          "CREATE VIEW vOfficeElsewhere AS SELECT x FROM tblOfficeGoneToo",
          "DROP TABLE tblOfficeGoneToo"},
         {},
         {},
         {{"SELECT count(*) FROM sqlite_master WHERE name = 'vOfficeElsewhere'", {"1"}}},
         {}},
        {"the planner's statistics of both tables",
         {"ANALYZE main"},
         {},
         {},
         {{"SELECT tbl, idx FROM sqlite_stat1 WHERE tbl IN ('tblWoServiceUsed', 'tblWoPartUsed') "
           "ORDER BY tbl, idx",
           {"tblWoPartUsed|idx_tblWoPartUsed_PartID",
            "tblWoPartUsed|idx_tblWoPartUsed_ServiceUsedID_PartID",
            "tblWoServiceUsed|idx_tblWoServiceUsed_EquipmentID",
            "tblWoServiceUsed|idx_tblWoServiceUsed_ServiceUsedID",
            "tblWoServiceUsed|idx_tblWoServiceUsed_WorkOrderNo"}}},
         {}},
        {"a table under the name the step remakes the lines under, with a stale row",
         {"CREATE TABLE tblWoServiceUsed_Keyed AS SELECT * FROM tblWoServiceUsed WHERE 0",
          stale.arg("tblWoServiceUsed_Keyed")},
         {},
         {},
         {{"SELECT NServiceUsedID, Name FROM tblWoServiceUsed_Keyed_SetAside", {"99|Stale"}}},
         {"tblWoServiceUsed_Keyed, kept as tblWoServiceUsed_Keyed_SetAside"}},
    };
    // All of them in one database: each keeps what it keeps beside the others.
    OfficeAddition all{"all of them at once", {}, {}, {}, {}, {}};
    QStringList saves;
    for (const OfficeAddition &a : additions) {
        all.sqlite << a.sqlite;
        all.server << a.server;
        if (!a.then.isEmpty())
            saves << a.then;
        if (testsOnServer() && a.server.isEmpty())
            continue;
        all.told << a.told;
    }
    all.reads = {
        {"SELECT NServiceUsedID, OfficeAdmin, Note FROM tblWoServiceUsed ORDER BY 1",
         {"50|Admin 50|closed", "51|Admin 51|closed", "52|nobody|closed"}},
        {"SELECT Line, Said FROM tblOfficeLog ORDER BY Said", {"51|completed", "50|part BELT"}},
        {"SELECT Lines FROM vOfficeLineCount", {"3"}}};
    if (testsOnServer())
        all.reads.first().second = QStringList{"50|Admin 50|", "51|Admin 51|", "52|nobody|"};
    for (const QString &save : saves)
        all.then += save + QLatin1Char(';');
    additions << all;
    return additions;
}

// Runs each statement of a script (`;` between them) on the main connection.
void runEach(const QString &script)
{
    for (const QString &statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        runOnMain(statement);
}

} // namespace

// A database that takes the step bringing the keys may hold what its office added to the open
// work's tables: columns of its own with every row filled, an index and triggers of its own,
// views over them (and over one another), a trigger of another table that names them, views
// already broken, the planner's statistics, a table standing under the name the step works
// under. The update finishes on each, alone and all at once: the keys hold, every row and value
// stays, each addition is in place and does what it did, the lines' counter stays, and what had
// to be set aside is told once. On SQLite the step makes both tables anew; on the server it adds
// the keys to them, and the server's forms of the additions come through it too.
TEST_F(SchemaUpdateTest, AnUpgradeThatAddsTheKeysKeepsWhatTheOfficeAddedToTheOpenWork)
{
    for (const OfficeAddition &addition : officeAdditions()) {
        const QStringList &added = testsOnServer() ? addition.server : addition.sqlite;
        if (added.isEmpty())
            continue;
        SCOPED_TRACE(addition.what);
        ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(17));
        runOnMain("INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 1)");
        const QString line = QStringLiteral("INSERT INTO tblWoServiceUsed (NServiceUsedID, "
                                            "WorkOrderNo, Name) VALUES (?, ?, ?)");
        runOnMain(line, {50, 5, QStringLiteral("Oil")});
        runOnMain(line, {51, 5, QStringLiteral("Wash")});
        runOnMain(line, {70, 7, QStringLiteral("Deleted meanwhile")}); // work order 7 was deleted
        runOnMain(line, {80, 5, QStringLiteral("Posted")});
        runOnMain("DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = 80"); // never given again
        const QString part =
            QStringLiteral("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (?, ?)");
        runOnMain(part, {50, QStringLiteral("FILTER")});
        runOnMain(part, {51, QStringLiteral("SOAP")});
        runOnMain(part, {55, QStringLiteral("LEFT")}); // line 55 was removed
        for (const QString &statement : added)
            ASSERT_NO_FATAL_FAILURE(runOnMain(statement));
        prompts().clear();

        const bool failed = UpdateDatabase(true);
        EXPECT_FALSE(failed) << prompts().texts().join("|").toStdString();
        if (failed)
            continue;
        EXPECT_EQ(schemaVersion(), latestVersionHere());
        EXPECT_EQ(texts("SELECT NServiceUsedID, WorkOrderNo, Name FROM tblWoServiceUsed "
                        "ORDER BY NServiceUsedID"),
                  QStringList({"50|5|Oil", "51|5|Wash"}));
        EXPECT_EQ(texts("SELECT ServiceUsedID, PartID FROM tblWoPartUsed ORDER BY PartID"),
                  QStringList({"50|FILTER", "51|SOAP"}));
        EXPECT_EQ(texts("SELECT NServiceUsedID, Told FROM tblWoServiceUsedAside"),
                  QStringList{"70|1"});
        EXPECT_EQ(texts("SELECT PartID, Told FROM tblWoPartUsedAside"), QStringList{"LEFT|1"});
        if (!testsOnServer()) {
            EXPECT_EQ(texts("SELECT \"table\", \"from\" FROM pragma_foreign_key_list("
                            "'tblWoServiceUsed') UNION ALL SELECT \"table\", \"from\" FROM "
                            "pragma_foreign_key_list('tblWoPartUsed')"),
                      QStringList({"tblWorkorder|WorkOrderNo", "tblWoServiceUsed|ServiceUsedID"}));
            EXPECT_EQ(texts("PRAGMA integrity_check"), QStringList{"ok"});
        }
        const auto orphan = Sql::execute(
            gcnMain.db(), "INSERT INTO tblWoServiceUsed (WorkOrderNo, Name) VALUES (6, 'Orphan')");
        EXPECT_TRUE(!orphan.ok() && orphan.error().isMissingParent()) << "the keys hold";

        if (!addition.then.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(runEach(addition.then));
        }
        for (const auto &[read, rows] : addition.reads)
            EXPECT_EQ(texts(read).join('\n').toStdString(), rows.join('\n').toStdString())
                << read.toStdString();
        const auto next = Sql::insert(
            gcnMain.db(), "INSERT INTO tblWoServiceUsed (WorkOrderNo, Name) VALUES (5, 'Next')");
        ASSERT_TRUE(next.ok()) << next.error().description.toStdString();
        EXPECT_GT(next.value(), 80) << "a line's number is never given twice";

        const QStringList told = prompts().texts();
        EXPECT_EQ(told.filter("1 line of a work order that no longer exists (work order 7)").size(),
                  1)
            << told.join("|").toStdString();
        for (const QString &said : addition.told)
            EXPECT_EQ(told.filter(said).size(), 1)
                << said.toStdString() << " in " << told.join("|").toStdString();
        EXPECT_EQ(told.size(), addition.told.isEmpty() ? 1 : 2) << told.join("|").toStdString();
        expectTheNextStartTellsNothing(prompts());
    }
}

namespace {

// A table a step makes anew, what stands on it before, and what must stand after.
struct RemadeTable
{
    const char *what;
    QStringList before; // the table as a file holds it, with what stands on it
    QString step;       // the step that makes it anew
    QString then;       // a save after the step
    QList<std::pair<QString, QStringList>> reads; // and the rows each read gives after it
    QStringList kept;                             // what SQLite refused to make again: "kind name"
};

// A step that makes tblT anew with `definition`, as SQLite's documentation writes it.
QString remakeOfT(const QString &definition)
{
    return QStringLiteral("CREATE TABLE tblT_New (\n%1\n);\nINSERT INTO tblT_New SELECT * FROM "
                          "tblT;\nDROP TABLE tblT;\nALTER TABLE tblT_New RENAME TO tblT;\n")
        .arg(definition);
}

QList<RemadeTable> remadeTables()
{
    return {
        {"a table without a column that is its rowid keeps its rowids and the columns the step "
         "does not know, with their values",
         {"CREATE TABLE tblT (\n    Code TEXT,\n    Qty INTEGER  -- how many, in units\n)",
          "INSERT INTO tblT (rowid, Code, Qty) VALUES (3, 'a', 1), (7, 'b', 2)",
          "ALTER TABLE tblT ADD COLUMN Mine TEXT DEFAULT 'x, y' /* mine, too */",
          "UPDATE tblT SET Mine = Code || '!' WHERE rowid = 7"},
         remakeOfT("    Code TEXT COLLATE NOCASE NOT NULL,\n    Qty INTEGER CHECK "
                   "(Qty > 0)  -- at least one"),
         "INSERT INTO tblT (Code, Qty) VALUES ('c', 3)",
         {{"SELECT rowid, Code, Qty, Mine FROM tblT ORDER BY rowid",
           {"3|a|1|x, y", "7|b|2|b!", "8|c|3|x, y"}},
          {"SELECT count(*) FROM tblT WHERE Code = 'B'", {"1"}}},
         {}},
        {"the counter of numbers handed out stays when no row is left",
         {"CREATE TABLE tblT (Id INTEGER PRIMARY KEY AUTOINCREMENT, Code TEXT)",
          "INSERT INTO tblT (Code) VALUES ('a'), ('b'), ('c')",
          "DELETE FROM tblT"},
         remakeOfT("    Id INTEGER PRIMARY KEY AUTOINCREMENT,\n    Code TEXT NOT "
                   "NULL"),
         "INSERT INTO tblT (Code) VALUES ('d')",
         {{"SELECT Id, Code FROM tblT", {"4|d"}}},
         {}},
        {"a generated column is made again, not copied",
         {"CREATE TABLE tblT (Qty INTEGER, Twice INTEGER GENERATED ALWAYS AS (Qty * 2) STORED)",
          "INSERT INTO tblT (Qty) VALUES (2)"},
         remakeOfT("    Qty INTEGER NOT NULL"),
         "INSERT INTO tblT (Qty) VALUES (5)",
         {{"SELECT Qty, Twice FROM tblT ORDER BY Qty", {"2|4", "5|10"}}},
         {}},
        {"the columns carried stand before the step's table constraints",
         {"CREATE TABLE tblP (Code TEXT PRIMARY KEY)",
          "INSERT INTO tblP VALUES ('a')",
          "CREATE TABLE tblT (Code TEXT, Extra TEXT)",
          "INSERT INTO tblT VALUES ('a', 'kept')"},
         remakeOfT("    Code TEXT,\n    FOREIGN KEY (Code) REFERENCES tblP (Code)"),
         {},
         {{"SELECT \"table\", \"from\" FROM pragma_foreign_key_list('tblT')", {"tblP|Code"}},
          {"SELECT name FROM pragma_table_info('tblT') ORDER BY cid", {"Code", "Extra"}},
          {"SELECT Code, Extra FROM tblT", {"a|kept"}}},
         {}},
        {"views over the table and over a view, and a view's trigger, are made again in their "
         "order",
         {"CREATE TABLE tblT (Code TEXT, Qty INTEGER)",
          "INSERT INTO tblT VALUES ('a', 1)",
          "CREATE VIEW vT AS SELECT * FROM tblT",
          "CREATE VIEW vTCount AS SELECT count(*) AS n FROM vT",
          "CREATE TRIGGER trT INSTEAD OF INSERT ON vT BEGIN INSERT INTO tblT (Code, Qty) VALUES "
          "(NEW.Code, NEW.Qty); END"},
         remakeOfT("    Code TEXT NOT NULL,\n    Qty INTEGER"),
         "INSERT INTO vT (Code, Qty) VALUES ('z', 9)",
         {{"SELECT n FROM vTCount", {"2"}},
          {"SELECT name FROM sqlite_master WHERE type IN ('view', 'trigger') ORDER BY rowid",
           {"vT", "vTCount", "trT"}}},
         {}},
        {"an index SQLite refuses on the new table is kept with its text, the others made again",
         {"CREATE TABLE tblT (Code TEXT)",
          "INSERT INTO tblT VALUES ('a'), ('A')",
          "CREATE UNIQUE INDEX idx_mine_Code ON tblT (Code)",
          "CREATE INDEX idx_mine_CodeDown ON tblT (Code DESC)"},
         remakeOfT("    Code TEXT COLLATE NOCASE"),
         {},
         {{"SELECT Kind, Name, TableName, Sql FROM tblSchemaObjectKept",
           {"index|idx_mine_Code|tblT|CREATE UNIQUE INDEX idx_mine_Code ON tblT (Code)"}},
          {"SELECT name FROM sqlite_master WHERE type = 'index'", {"idx_mine_CodeDown"}},
          {"SELECT Code FROM tblT ORDER BY rowid", {"a", "A"}}},
         {"index idx_mine_Code"}},
        {"a trigger of another table that names the table keeps its place among that table's "
         "triggers, which SQLite fires the last made first",
         {"CREATE TABLE tblT (Code TEXT)",
          "INSERT INTO tblT VALUES ('a')",
          "CREATE TABLE tblP (Qty INTEGER)",
          "INSERT INTO tblP VALUES (1)",
          "CREATE TABLE tblLog (Said TEXT)",
          "CREATE TRIGGER trReadsT AFTER UPDATE ON tblP BEGIN INSERT INTO tblLog SELECT 'reads "
          "tblT' FROM tblT LIMIT 1; END",
          "CREATE TRIGGER trLater AFTER UPDATE ON tblP BEGIN INSERT INTO tblLog VALUES ('made "
          "later'); END"},
         remakeOfT("    Code TEXT NOT NULL"),
         "UPDATE tblP SET Qty = 2",
         {{"SELECT Said FROM tblLog ORDER BY rowid", {"made later", "reads tblT"}}},
         {}},
        {"a table constraint of the office's that the rows do not meet is kept, the rows copied",
         {"PRAGMA ignore_check_constraints = ON",
          "CREATE TABLE tblT (Code TEXT, Qty INTEGER, CONSTRAINT office_positive CHECK (Qty > 0))",
          "INSERT INTO tblT VALUES ('a', 0)",
          "PRAGMA ignore_check_constraints = OFF"},
         remakeOfT("    Code TEXT NOT NULL,\n    Qty INTEGER"),
         {},
         {{"SELECT Kind, Name, TableName, Sql FROM tblSchemaObjectKept",
           {"constraint|office_positive|tblT|CONSTRAINT office_positive CHECK (Qty > 0)"}},
          {"SELECT Code, Qty FROM tblT", {"a|0"}}},
         {"constraint office_positive"}},
    };
}

QStringList rowsOf(sqlite3 *handle, const QString &sql)
{
    const auto rows = Sql::textRows(handle, sql);
    EXPECT_TRUE(rows.ok()) << sql.toStdString() << ": "
                           << (rows.ok() ? "" : rows.error().description.toStdString());
    QStringList joined;
    for (const QStringList &row : rows.valueOr({}))
        joined << row.join(QLatin1Char('|'));
    return joined;
}

} // namespace

// A step that makes a table anew, written as SQLite's documentation writes it, keeps what stands
// on the table, whatever the table: its rowids where no column is its rowid, the columns the step
// does not know with their values (their definitions as the table's text gives them, before the
// step's table constraints), generated columns computed again, its counter of numbers handed out
// with no row left, the views over it and over them with their triggers, in their order. What
// SQLite refuses to make again on the new table is kept with its text and told, never dropped
// unsaid.
TEST_F(SchemaUpdateTest, AStepThatMakesATableAnewKeepsWhatStandsOnIt)
{
    SKIP_ON_SERVER("SQLite's way of changing a table; the server alters it");
    for (const RemadeTable &c : remadeTables()) {
        SCOPED_TRACE(c.what);
        const QString path = root() + QStringLiteral("/remade.db");
        QFile::remove(path);
        Sql::File file;
        ASSERT_TRUE(file.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).ok());
        for (const QString &statement : c.before)
            ASSERT_TRUE(Sql::runScript(file.handle(), statement).ok()) << statement.toStdString();
        Schema::KeptAside kept;
        ASSERT_TRUE(Sql::runScript(file.handle(), "BEGIN IMMEDIATE").ok());
        const Status remade =
            Schema::runStep(file.handle(), DbFile::Main, {99, "0099_test.sql", c.step}, kept);
        ASSERT_TRUE(remade.ok()) << remade.error().description.toStdString();
        ASSERT_TRUE(Sql::runScript(file.handle(), "COMMIT").ok());

        if (!c.then.isEmpty()) {
            ASSERT_TRUE(Sql::runScript(file.handle(), c.then).ok());
        }
        for (const auto &[read, rows] : c.reads)
            EXPECT_EQ(rowsOf(file.handle(), read).join('\n').toStdString(),
                      rows.join('\n').toStdString())
                << read.toStdString();
        EXPECT_EQ(rowsOf(file.handle(), "PRAGMA integrity_check"), QStringList{"ok"});
        QStringList keptNames;
        for (const Schema::ObjectKept &object : kept.objects)
            keptNames << object.kind + ' ' + object.name;
        EXPECT_EQ(keptNames.join('\n').toStdString(), c.kept.join('\n').toStdString());
        const QString told = Schema::keptAsideMessage(kept);
        for (const Schema::ObjectKept &object : kept.objects)
            EXPECT_TRUE(told.contains(object.kind + ' ' + object.name + " of tblT: ") &&
                        told.contains("tblSchemaObjectKept"))
                << told.toStdString();
    }
}

namespace {

// The open work a database at schema 16 or 17 holds before the update: work order 5 with lines 50
// and 51, each with a part line; line 70 of work order 7, which was deleted meanwhile; a part line
// of line 55, which was removed. Steps 0017 and 0018 set line 70 and the part line of 55 aside.
void addOpenWorkWithRowsToSetAside()
{
    runOnMain("INSERT INTO tblWorkorder (WorkorderNo, EquipmentID) VALUES (5, 1)");
    const QString line = QStringLiteral(
        "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo, Name) VALUES (?, ?, ?)");
    runOnMain(line, {50, 5, QStringLiteral("Oil")});
    runOnMain(line, {51, 5, QStringLiteral("Wash")});
    runOnMain(line, {70, 7, QStringLiteral("Deleted meanwhile")});
    const QString part =
        QStringLiteral("INSERT INTO tblWoPartUsed (ServiceUsedID, PartID) VALUES (?, ?)");
    runOnMain(part, {50, QStringLiteral("FILTER")});
    runOnMain(part, {51, QStringLiteral("SOAP")});
    runOnMain(part, {55, QStringLiteral("LEFT")});
}

// A step that sets rows aside, the schema it comes after and the rows it sets aside.
struct SettingAside
{
    const char *what;
    int from;
    std::function<void()> rows;
    QList<std::pair<QString, QStringList>> reads; // what the tables aside hold after the update
};

} // namespace

// Every step that sets rows aside (the later copies of posted lines, step 0014; open work without
// its parent, steps 0017 and 0018) sets them aside whole: a column the office added to the table
// they come from, with its values, comes along into the table aside, on both engines.
TEST_F(SchemaUpdateTest, RowsSetAsideCarryEveryColumnTheyHad)
{
    const QString type = testsOnServer() ? QStringLiteral("citext") : QStringLiteral("TEXT");
    const auto addColumn = [&](const char *table, const char *column, const char *value) {
        runOnMain(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type));
        runOnMain(QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, column, value));
    };
    const auto openWork = [&] {
        addOpenWorkWithRowsToSetAside();
        addColumn("tblWoServiceUsed", "OfficeAdmin", "'Admin ' || NServiceUsedID");
        addColumn("tblWoPartUsed", "OfficeBin", "'bin ' || ServiceUsedID");
    };
    const QList<std::pair<QString, QStringList>> openWorkAside = {
        {"SELECT NServiceUsedID, Name, OfficeAdmin FROM tblWoServiceUsedAside",
         {"70|Deleted meanwhile|Admin 70"}},
        {"SELECT ServiceUsedID, PartID, OfficeBin FROM tblWoPartUsedAside", {"55|LEFT|bin 55"}},
        {"SELECT NServiceUsedID, OfficeAdmin FROM tblWoServiceUsed ORDER BY 1",
         {"50|Admin 50", "51|Admin 51"}}};
    const QList<SettingAside> steps = {
        {"the later copies of posted lines",
         13,
         [&] {
             TestSql::postLinesTwice();
             addColumn("tblWOServiceUsedHistory", "OfficeNote", "'on ' || CompleteDate");
         },
         {{"SELECT ServiceUsedID, OfficeNote FROM tblServiceHistoryDuplicate ORDER BY 1, 2",
           {"12|on 2024-03-05", "12|on 2024-03-05", "13|on 2024-03-01"}}}},
        {"open work without its parent, before the keys", 16, openWork, openWorkAside},
        {"open work without its parent, with the keys", 17, openWork, openWorkAside},
    };
    for (const SettingAside &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(step.from));
        ASSERT_NO_FATAL_FAILURE(step.rows());
        EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
        for (const auto &[read, rows] : step.reads)
            EXPECT_EQ(texts(read).join('\n').toStdString(), rows.join('\n').toStdString())
                << read.toStdString();
        prompts().clear();
    }
}

// A column the office added under the name of a column of the program's own in the table its rows
// are set aside in (Told, the flag of what the office was told of) is carried there under another
// name with its values, and told: the program's own flag keeps the program's values, so the rows
// set aside are told as every such row is, and the server's update no longer stops on the
// office's text in the program's number.
TEST_F(SchemaUpdateTest, AnOfficesColumnNamedAsTheProgramsOwnAsideIsCarriedUnderAnotherName)
{
    const QString type = testsOnServer() ? QStringLiteral("text") : QStringLiteral("TEXT");
    const auto addTold = [&](const char *table, const char *value) {
        runOnMain(QStringLiteral("ALTER TABLE %1 ADD COLUMN Told %2").arg(table, type));
        runOnMain(QStringLiteral("UPDATE %1 SET Told = %2").arg(table, value));
    };
    const auto openWork = [&] {
        addOpenWorkWithRowsToSetAside();
        addTold("tblWoServiceUsed", "'driver told ' || NServiceUsedID");
    };
    const QList<std::pair<QString, QStringList>> openWorkAside = {
        {"SELECT NServiceUsedID, Told, Told_Office FROM tblWoServiceUsedAside",
         {"70|1|driver told 70"}},
        {"SELECT NServiceUsedID, Told FROM tblWoServiceUsed ORDER BY 1",
         {"50|driver told 50", "51|driver told 51"}}};
    const QString linesCarried = QStringLiteral(
        "Told of tblWoServiceUsed, carried into tblWoServiceUsedAside as Told_Office");
    const struct
    {
        const char *what;
        int from;
        std::function<void()> rows;
        QList<std::pair<QString, QStringList>> reads;
        QStringList told;
    } steps[] = {
        {"the later copies of posted lines",
         13,
         [&] {
             TestSql::postLinesTwice();
             addTold("tblWOServiceUsedHistory", "'checked'");
         },
         {{"SELECT DISTINCT Told, Told_Office FROM tblServiceHistoryDuplicate", {"1|checked"}}},
         {"Told of tblWOServiceUsedHistory, carried into tblServiceHistoryDuplicate as "
          "Told_Office",
          "Work order 17: line 12 (posted 3 times)"}},
        {"open work without its parent, before the keys",
         16,
         openWork,
         openWorkAside,
         {linesCarried, "1 line of a work order that no longer exists (work order 7)"}},
        {"open work without its parent, with the keys",
         17,
         openWork,
         openWorkAside,
         {linesCarried, "1 line of a work order that no longer exists (work order 7)"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(step.from));
        ASSERT_NO_FATAL_FAILURE(step.rows());
        prompts().clear();
        EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
        EXPECT_EQ(schemaVersion(), latestVersionHere());
        for (const auto &[read, rows] : step.reads)
            EXPECT_EQ(texts(read).join('\n').toStdString(), rows.join('\n').toStdString())
                << read.toStdString();
        // The server names the office's columns in lower case, as it keeps them.
        const QString told = prompts().texts().join('\n');
        for (const QString &said : step.told)
            EXPECT_EQ(told.count(said, Qt::CaseInsensitive), 1)
                << said.toStdString() << " in " << told.toStdString();
    }
}

namespace {

// A key of the office's own that the step bringing the keys meets, and what must stand after it.
struct OfficeKey
{
    const char *what;
    QStringList sqlite; // statements that add it, with the rows it holds, to a file at schema 17
    QStringList server; // the same on the server; none: SQLite's alone
    QList<std::pair<QString, QStringList>> reads; // rows after the update
    QStringList told;                             // said of it, once
};

QList<OfficeKey> officeKeys()
{
    const QString notes = QStringLiteral(
        "CREATE TABLE tblOfficeLineNote (NoteID %1 PRIMARY KEY, LineID %1 REFERENCES "
        "tblWoServiceUsed (NServiceUsedID) ON DELETE CASCADE, Said %2)");
    return {
        {"a table of notes on lines: one of a line posted long ago, one of a line set aside",
         {notes.arg("INTEGER", "TEXT"),
          "PRAGMA foreign_keys = OFF",
          "INSERT INTO tblOfficeLineNote VALUES (1, 50, 'kept'), (2, 40, 'posted long ago'), "
          "(3, 70, 'set aside')",
          "PRAGMA foreign_keys = ON"},
         {notes.arg("bigint", "text"),
          "INSERT INTO tblOfficeLineNote VALUES (1, 50, 'kept'), (3, 70, 'set aside')"},
         {{"SELECT NoteID, LineID, Said FROM tblOfficeLineNote ORDER BY NoteID",
           testsOnServer() ? QStringList{"1|50|kept", "3|70|set aside"}
                           : QStringList{"1|50|kept", "2|40|posted long ago", "3|70|set aside"}}},
         {"tblOfficeLineNote (LineID) names tblWoServiceUsed (NServiceUsedID)",
          testsOnServer() ? "1 row names what is not there (70)"
                          : "2 rows name what is not there (40, 70)",
          "ON DELETE CASCADE"}},
        {"a key the office made NOT VALID over a note of a line posted long ago",
         {},
         {"CREATE TABLE tblOfficeLineNote (NoteID bigint PRIMARY KEY, LineID bigint, Said text)",
          "INSERT INTO tblOfficeLineNote VALUES (1, 50, 'kept'), (2, 40, 'posted long ago'), "
          "(3, 70, 'set aside')",
          "ALTER TABLE tblOfficeLineNote ADD FOREIGN KEY (LineID) REFERENCES tblWoServiceUsed "
          "(NServiceUsedID) NOT VALID"},
         {{"SELECT NoteID, LineID, Said FROM tblOfficeLineNote ORDER BY NoteID",
           {"1|50|kept", "2|40|posted long ago", "3|70|set aside"}}},
         {"tblOfficeLineNote (LineID) names tblWoServiceUsed (NServiceUsedID): 2 rows name what "
          "is not there (40, 70)"}},
        {"a column of the office's on the lines naming a work order posted since",
         {"ALTER TABLE tblWoServiceUsed ADD COLUMN OfficeWo INTEGER REFERENCES tblWorkorder "
          "(WorkorderNo)",
          "PRAGMA foreign_keys = OFF",
          "UPDATE tblWoServiceUsed SET OfficeWo = 3 WHERE NServiceUsedID = 50",
          "PRAGMA foreign_keys = ON"},
         {},
         {{"SELECT NServiceUsedID, OfficeWo FROM tblWoServiceUsed ORDER BY 1", {"50|3", "51|"}}},
         {"tblWoServiceUsed (OfficeWo) names tblWorkorder (WorkorderNo)",
          "1 row names what is not there (3)"}},
    };
}

} // namespace

// A key the office declared on a table of its own, or on a column of its own, never stops the
// update (from 17, or from 16 through both steps that set rows aside): the steps check the
// program's own keys, and of the office's they tell (the table, the key and the rows that name
// what is not there) without changing a row, once however many steps found it, and marked told
// only once the office was told. Every key of the office's, which Harvenlode's connections
// enforce from then on, is named once.
TEST_F(SchemaUpdateTest, AnOfficesOwnKeysNeverStopTheUpdateAndAreToldOnce)
{
    for (const int from : {17, 16}) {
        for (const OfficeKey &key : officeKeys()) {
            const QStringList &added = testsOnServer() ? key.server : key.sqlite;
            if (added.isEmpty())
                continue;
            SCOPED_TRACE(QStringLiteral("from %1: %2").arg(from).arg(key.what).toStdString());
            ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(from));
            ASSERT_NO_FATAL_FAILURE(addOpenWorkWithRowsToSetAside());
            for (const QString &statement : added)
                ASSERT_NO_FATAL_FAILURE(runOnMain(statement));
            prompts().clear();
            int untoldWhileShown = -1;
            prompts().queueAnswer(Prompter::Answer::Ok, [&] {
                untoldWhileShown =
                    scalar("SELECT count(*) FROM tblSchemaNotice WHERE Told = 0").toInt();
            });

            EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
            EXPECT_EQ(schemaVersion(), latestVersionHere());
            for (const auto &[read, rows] : key.reads)
                EXPECT_EQ(texts(read).join('\n').toStdString(), rows.join('\n').toStdString())
                    << read.toStdString();
            EXPECT_EQ(texts("SELECT NServiceUsedID FROM tblWoServiceUsedAside"), QStringList{"70"});
            EXPECT_GT(untoldWhileShown, 0) << "a start stopped while it shows tells it again";
            // The server names the office's tables and columns in lower case, as it keeps them.
            const QString told = prompts().texts().join('\n');
            for (const QString &said : key.told) {
                if (said.contains("what is not there"))
                    EXPECT_EQ(told.count(said, Qt::CaseInsensitive), 1)
                        << said.toStdString() << " in " << told.toStdString();
                else
                    EXPECT_TRUE(told.contains(said, Qt::CaseInsensitive))
                        << said.toStdString() << " in " << told.toStdString();
            }
            expectTheNextStartTellsNothing(prompts());
        }
    }
}

namespace {

// The program's server database as the README sets one up, at an earlier schema: a login of its
// own, no superuser, owning the database and so the program's tables (the steps up to `version`
// run as it, and the program's connections use it); beside it a role of the office's that makes
// a table of its own there, as the server's administrator would. Dropped again, with both roles.
class OfficeRoleDatabase
{
public:
    explicit OfficeRoleDatabase(const DatabaseSettings &cluster)
        : m_cluster(cluster)
    {
        static int made = 0;
        const QString suffix =
            QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        login = QStringLiteral("hl_login_") + suffix;
        office = QStringLiteral("hl_office_") + suffix;
        m_database = QStringLiteral("hl_roles_") + suffix;
    }
    ~OfficeRoleDatabase()
    {
        gcnMain.close();
        gcnIndicator.close();
        EXPECT_TRUE(writeDatabaseSettings(m_cluster));
        onCluster(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
        onCluster(QStringLiteral("DROP ROLE IF EXISTS %1").arg(office));
        onCluster(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
    }

    // The roles, the database at `version` made by the login, its settings; the connections open.
    void make(int version)
    {
        onCluster(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
        onCluster(QStringLiteral("CREATE ROLE %1").arg(office));
        onCluster(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(m_database, login));
        DatabaseSettings asLogin = m_cluster;
        asLogin.user = login;
        asLogin.database = m_database;
        ASSERT_NO_FATAL_FAILURE(runServerStepsUpTo(asLogin, version));
        gcnMain.close();
        gcnIndicator.close();
        ASSERT_TRUE(writeDatabaseSettings(asLogin));
        const Status opened = openConnections();
        ASSERT_TRUE(opened.ok()) << opened.error().description.toStdString();
    }

    // Runs `sql` in the database as the server's superuser.
    void asSuperuser(const QString &sql) const
    {
        DatabaseSettings there = m_cluster;
        there.database = m_database;
        const PrivateConnection c(QStringLiteral("QPSQL"), QStringLiteral("officeRoleAdmin"));
        ASSERT_TRUE(Sql::openServer(c.db(), there).ok());
        const auto r = Sql::execute(c.db(), sql);
        ASSERT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
    }
    // The rows `sql` reads there as the superuser, each row's values joined by "|".
    QStringList rowsAsSuperuser(const QString &sql) const
    {
        DatabaseSettings there = m_cluster;
        there.database = m_database;
        const PrivateConnection c(QStringLiteral("QPSQL"), QStringLiteral("officeRoleAdmin"));
        EXPECT_TRUE(Sql::openServer(c.db(), there).ok());
        return TestSql::rowTexts(c.db(), sql);
    }

    QString login;
    QString office;

private:
    void onCluster(const QString &sql) const
    {
        const PrivateConnection c(QStringLiteral("QPSQL"), QStringLiteral("officeRoleCluster"));
        ASSERT_TRUE(Sql::openServer(c.db(), m_cluster).ok());
        const auto r = Sql::execute(c.db(), sql);
        EXPECT_TRUE(r.ok()) << r.error().description.toStdString() << " in " << sql.toStdString();
    }

    DatabaseSettings m_cluster;
    QString m_database;
};

// A table of notes on lines of the office's own, and what must stand after the update.
struct OfficeRoleTable
{
    const char *what;
    QList<int> from; // the schemas the update starts from
    bool readable;   // the office granted the program's login SELECT on it
    QStringList notes;
    QStringList lines;      // the open work's lines after the update
    QStringList linesAside; // the lines set aside
    QStringList told;       // said of it, once
    QString onDelete = QStringLiteral("ON DELETE CASCADE"); // as its key declares it
    QString rowSecurity = {}; // statements that hide its rows (%1: the office's role)
    bool granted = false;     // the office's role is granted to the program's login
};

} // namespace

// On the server, a table the office made as a role of its own (granted REFERENCES on the lines),
// whose key names the lines, never stops the update, from 17 or 16: where no note names a line the
// steps set aside, its key and rows are not touched; where one does, the program may not change
// the office's table, so that line stays where it is and the rows, the key and what the
// administrator may do are told, the program's own key holding for every row written from then
// on; where the program may not read every row of the office's table (no SELECT, or row-level
// security that hides rows from it, its role granted to the login or not) it cannot tell which
// lines are named, and every line the steps would set aside stays, whatever the key does to the
// notes of a line removed. Every note and the key stay as they were.
TEST_F(SchemaUpdateTest, AnOfficeTableOfAnotherRoleNeverStopsTheServersUpdate)
{
    if (!testsOnServer())
        GTEST_SKIP() << "the server's roles; a SQLite file has no owners";
    const QString notValid =
        QStringLiteral("tblWoServiceUsed (WorkOrderNo) names tblWorkorder (WorkOrderNo): ALTER "
                       "TABLE tblwoserviceused VALIDATE CONSTRAINT "
                       "tblwoserviceused_workorderno_fkey");
    QList<OfficeRoleTable> tables = {
        {"notes of lines that stay",
         {17},
         true,
         {"1|50|oil checked", "2|51|soap low"},
         {"50", "51"},
         {"70"},
         {"1 line of a work order that no longer exists (work order 7)"}},
        {"a note of a line the steps set aside (from 16: two steps meet it)",
         {17, 16},
         true,
         {"1|50|oil checked", "3|70|deleted meanwhile?"},
         {"50", "51", "70"},
         {},
         {"tblofficenote (lineid) names tblWoServiceUsed (NServiceUsedID), ON DELETE CASCADE "
          "(tblofficenote belongs to the role %1): 1 row of tblWoServiceUsed stays "
          "(NServiceUsedID 70)",
          notValid}},
        {"a table the program may not read",
         {17},
         false,
         {"1|50|oil checked"},
         {"50", "51", "70"},
         {},
         {"Harvenlode may not read every row of it",
          "1 row of tblWoServiceUsed stays (NServiceUsedID 70)",
          notValid}},
    };
    const QString hidden = QStringLiteral(
        "ALTER TABLE tblOfficeNote ENABLE ROW LEVEL SECURITY; CREATE POLICY office_only ON "
        "tblOfficeNote USING (current_user = '%1');");
    const QStringList hiddenTold{"Harvenlode may not read every row of it",
                                 "1 row of tblWoServiceUsed stays (NServiceUsedID 70)",
                                 notValid};
    const QStringList hiddenNotes{"1|50|oil checked", "3|70|deleted meanwhile?"};
    for (const char *onDelete : {"ON DELETE CASCADE", "", "ON DELETE SET NULL"})
        tables.append({"a note of a line set aside that row-level security hides from the login",
                       {17},
                       true,
                       hiddenNotes,
                       {"50", "51", "70"},
                       {},
                       hiddenTold,
                       QLatin1String(onDelete),
                       hidden});
    tables.append({"the office's role granted to the login, its table forcing row-level security",
                   {17},
                   true,
                   hiddenNotes,
                   {"50", "51", "70"},
                   {},
                   hiddenTold,
                   QStringLiteral("ON DELETE CASCADE"),
                   hidden + QStringLiteral("ALTER TABLE tblOfficeNote FORCE ROW LEVEL SECURITY;"),
                   true});
    for (const OfficeRoleTable &table : tables) {
        for (const int from : table.from) {
            SCOPED_TRACE(QStringLiteral("from %1: %2").arg(from).arg(table.what).toStdString());
            OfficeRoleDatabase database(serverSettings());
            ASSERT_NO_FATAL_FAILURE(database.make(from));
            ASSERT_NO_FATAL_FAILURE(addOpenWorkWithRowsToSetAside());
            QString office =
                QStringLiteral(
                    "GRANT CREATE ON SCHEMA public TO %1; GRANT REFERENCES ON tblWoServiceUsed TO "
                    "%1; "
                    "SET ROLE %1; CREATE TABLE tblOfficeNote (NoteID bigint PRIMARY KEY, LineID "
                    "bigint REFERENCES tblWoServiceUsed (NServiceUsedID) %2, Said text);")
                    .arg(QStringLiteral("%1"), table.onDelete);
            for (const QString &note : table.notes) {
                const QStringList v = note.split('|');
                office += QStringLiteral("INSERT INTO tblOfficeNote VALUES (") + v[0] +
                          QStringLiteral(", ") + v[1] + QStringLiteral(", '") + v[2] +
                          QStringLiteral("');");
            }
            office = office.arg(database.office) + QStringLiteral("RESET ROLE;");
            if (!table.rowSecurity.isEmpty())
                office += table.rowSecurity.arg(database.office);
            if (table.readable)
                office +=
                    QStringLiteral("GRANT SELECT ON tblOfficeNote TO %1;").arg(database.login);
            if (table.granted)
                office += QStringLiteral("GRANT %1 TO %2;").arg(database.office, database.login);
            ASSERT_NO_FATAL_FAILURE(database.asSuperuser(office));
            const QString key = QStringLiteral(
                "SELECT conname, convalidated, pg_get_constraintdef(oid) FROM pg_constraint WHERE "
                "conrelid = 'tblofficenote'::regclass");
            const QStringList keyBefore = database.rowsAsSuperuser(key);
            prompts().clear();

            EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
            EXPECT_EQ(schemaVersion(), Schema::latestServerVersion());
            EXPECT_EQ(database.rowsAsSuperuser("SELECT NoteID, LineID, Said FROM tblOfficeNote "
                                               "ORDER BY NoteID"),
                      table.notes);
            EXPECT_EQ(database.rowsAsSuperuser(key), keyBefore);
            EXPECT_EQ(texts("SELECT NServiceUsedID FROM tblWoServiceUsed ORDER BY 1"), table.lines);
            EXPECT_EQ(texts("SELECT NServiceUsedID FROM tblWoServiceUsedAside ORDER BY 1"),
                      table.linesAside);
            const QString told = prompts().texts().join('\n');
            for (const QString &said : table.told)
                EXPECT_EQ(told.count(said.contains("%1") ? said.arg(database.office) : said), 1)
                    << said.toStdString() << " in " << told.toStdString();
            if (table.linesAside.isEmpty())
                EXPECT_TRUE(told.contains("GRANT role TO login")) << told.toStdString();
            else
                EXPECT_FALSE(told.contains("tblofficenote", Qt::CaseInsensitive))
                    << told.toStdString();
            expectTheNextStartTellsNothing(prompts());
        }
    }
}

namespace {

// The step of the main file numbered `version`, as it ships.
Schema::Step shippedStep(int version)
{
    for (const Schema::Step &step : Schema::steps(DbFile::Main)) {
        if (step.version == version)
            return step;
    }
    ADD_FAILURE() << "no step " << version;
    return {};
}

// A main file made by the steps up to `version` at `path`, with a connection of its own.
void makeMainFile(Sql::File &file, const QString &path, int version)
{
    QFile::remove(path);
    ASSERT_TRUE(Schema::createDatabase(path, DbFile::Main, version).ok());
    ASSERT_TRUE(file.open(path, SQLITE_OPEN_READWRITE).ok());
}

// Runs `step` of the main file through the step runner in a transaction of its own.
void runStepOnFile(sqlite3 *handle, const Schema::Step &step)
{
    Schema::KeptAside kept;
    ASSERT_TRUE(Sql::runScript(handle, "BEGIN IMMEDIATE").ok());
    const Status ran = Schema::runStep(handle, DbFile::Main, step, kept);
    ASSERT_TRUE(ran.ok()) << ran.error().description.toStdString();
    ASSERT_TRUE(Sql::runScript(handle, "COMMIT").ok());
}

} // namespace

// A step is read as SQLite reads it, whatever its line ends, blanks, comments and letter case: a
// step that makes a table anew is found and carried out so (the office's columns kept), with CRLF
// line ends from a checkout that converts them, blanks doubled, comments between its statements.
TEST_F(SchemaUpdateTest, ARemakeIsFoundHoweverItsStepIsWritten)
{
    SKIP_ON_SERVER("SQLite's way of changing a table; the server alters it");
    const QString shipped = shippedStep(18).sql;
    const struct
    {
        const char *what;
        std::function<QString(QString)> written;
    } ways[] = {
        {"CRLF line ends",
         [](QString s) {
             return s.replace("\n", "\r\n");
         }},
        {"blanks doubled",
         [](QString s) {
             return s.replace(" ", "  ");
         }},
        {"comments between the statements",
         [](QString s) {
             return s.replace(";\n", "; -- done; next\n/* the next; */\n");
         }},
        {"keywords in lower case",
         [](QString s) {
             for (const char *word : {"CREATE TABLE",
                                      "INSERT INTO",
                                      "DROP TABLE",
                                      "ALTER TABLE",
                                      "RENAME TO",
                                      "SELECT",
                                      "FROM",
                                      "CREATE INDEX",
                                      " ON "})
                 s.replace(word, QString(word).toLower());
             return s;
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        const QString step = way.written(shipped);
        EXPECT_EQ(Schema::remakesIn(step).size(), 2);
        Sql::File file;
        ASSERT_NO_FATAL_FAILURE(makeMainFile(file, root() + "/crlf.db", 17));
        ASSERT_TRUE(Sql::runScript(file.handle(),
                                   "INSERT INTO tblWorkorder (WorkorderNo) VALUES (5);"
                                   "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo) "
                                   "VALUES (50, 5);"
                                   "ALTER TABLE tblWoServiceUsed ADD COLUMN OfficeAdmin TEXT;"
                                   "UPDATE tblWoServiceUsed SET OfficeAdmin = 'Ann'")
                        .ok());
        ASSERT_NO_FATAL_FAILURE(
            runStepOnFile(file.handle(), {18, "0018_open_work_keys.sql", step}));
        EXPECT_EQ(rowsOf(file.handle(), "SELECT NServiceUsedID, OfficeAdmin FROM tblWoServiceUsed"),
                  QStringList{"50|Ann"});
        EXPECT_EQ(rowsOf(file.handle(),
                         "SELECT \"table\" FROM pragma_foreign_key_list("
                         "'tblWoServiceUsed')"),
                  QStringList{"tblWorkorder"});
    }
}

// Every shipped step of a SQLite file that drops or renames a table, or drops or renames a
// column, does so in a remake the step runner finds (which keeps what the office has on the
// table); a step that did it in another way would drop what stands on the table unsaid.
TEST_F(SchemaUpdateTest, EveryShippedStepThatRemovesOrRenamesATableIsARemakeTheRunnerFinds)
{
    // The statements of a step outside its remakes that drop or rename a table of the file, or
    // drop or rename a column.
    const auto outsideRemakes = [](const QString &sql) {
        const QList<Schema::StepRemake> remakes = Schema::remakesIn(sql);
        QStringList found;
        for (const SqlTokens::Statement &statement : SqlTokens::statements(sql)) {
            const QList<SqlTokens::Token> t = SqlTokens::tokens(statement.text(sql));
            const auto word = [&t](qsizetype i, const char *w) {
                return i < t.size() &&
                       t[i].value.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
            };
            const bool dropsTable =
                word(0, "DROP") && word(1, "TABLE") && !(word(2, "temp") && word(3, "."));
            const bool altersTable =
                word(0, "ALTER") && word(1, "TABLE") &&
                std::any_of(t.cbegin(), t.cend(), [](const auto &token) {
                    return token.value.compare("RENAME", Qt::CaseInsensitive) == 0 ||
                           token.value.compare("DROP", Qt::CaseInsensitive) == 0;
                });
            const bool inRemake = std::any_of(remakes.cbegin(), remakes.cend(), [&](const auto &r) {
                return statement.begin >= r.begin && statement.end <= r.end;
            });
            if ((dropsTable || altersTable) && !inRemake)
                found << statement.text(sql).trimmed();
        }
        return found;
    };
    for (DbFile file : {DbFile::Main, DbFile::Indicator}) {
        for (const Schema::Step &step : Schema::steps(file))
            EXPECT_EQ(outsideRemakes(step.sql).join('\n').toStdString(), "")
                << step.name.toStdString();
    }
    EXPECT_EQ(outsideRemakes("CREATE TABLE tblA (x);\nDROP TABLE tblB;\nALTER TABLE tblA RENAME "
                             "TO tblB;\nALTER TABLE tblC DROP COLUMN y;\nDROP TABLE temp.tblD;\n"),
              QStringList({"DROP TABLE tblB;",
                           "ALTER TABLE tblA RENAME TO tblB;",
                           "ALTER TABLE tblC DROP COLUMN y;"}))
        << "the check itself finds them";
}

// A later step that makes a program's table anew and drops a column, renames one or changes the
// values of one in its copy does what its text says: the runner runs the step's own copy, adding
// the office's columns and the rowids to it, and carries only the columns the program never had.
TEST_F(SchemaUpdateTest, ARemakeCopiesAsItsStepWritesTheCopy)
{
    SKIP_ON_SERVER("SQLite's way of changing a table; the server alters it");
    Sql::File file;
    ASSERT_NO_FATAL_FAILURE(makeMainFile(file, root() + "/later.db", 18));
    ASSERT_TRUE(Sql::runScript(file.handle(),
                               "INSERT INTO tblWorkorder (WorkorderNo) VALUES (5);"
                               "INSERT INTO tblWoServiceUsed (NServiceUsedID, WorkOrderNo) VALUES "
                               "(50, 5);"
                               "INSERT INTO tblWoPartUsed (rowid, ServiceUsedID, PartID, "
                               "QuantityRequired, QuantityUsed, Price, SupplierID) VALUES "
                               "(3, 50, 'filter', 2, 1, 9.75, 4), (7, 50, 'belt', 1, 1, 20, 4);"
                               "ALTER TABLE tblWoPartUsed ADD COLUMN OfficeBin TEXT;"
                               "UPDATE tblWoPartUsed SET OfficeBin = 'bin ' || rowid")
                    .ok());
    const QString step = QStringLiteral(
        "CREATE TABLE tblWoPartUsed_New (\n"
        "    ServiceUsedID  INTEGER REFERENCES tblWoServiceUsed (NServiceUsedID),\n"
        "    PartID         TEXT COLLATE NOCASE,\n"
        "    Quantity       REAL,\n"
        "    Price          REAL,\n"
        "    Used           INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,\n"
        "    RowVersion     INTEGER NOT NULL DEFAULT 0\n"
        ");\n"
        "INSERT INTO tblWoPartUsed_New (ServiceUsedID, PartID, Quantity, Price, Used, RowVersion)\n"
        "SELECT p.ServiceUsedID, upper(p.PartID), p.QuantityUsed, round(p.Price, 1), p.Used, "
        "p.RowVersion\nFROM tblWoPartUsed AS p ORDER BY p.rowid;\n"
        "DROP TABLE tblWoPartUsed;\n"
        "ALTER TABLE tblWoPartUsed_New RENAME TO tblWoPartUsed;\n"
        "CREATE INDEX idx_tblWoPartUsed_ServiceUsedID_PartID ON tblWoPartUsed (ServiceUsedID, "
        "PartID);\n");
    ASSERT_NO_FATAL_FAILURE(runStepOnFile(file.handle(), {99, "0099_test.sql", step}));
    EXPECT_EQ(
        rowsOf(file.handle(), "SELECT name FROM pragma_table_info('tblWoPartUsed')"),
        QStringList(
            {"ServiceUsedID", "PartID", "Quantity", "Price", "Used", "RowVersion", "OfficeBin"}));
    EXPECT_EQ(rowsOf(file.handle(),
                     "SELECT rowid, PartID, Quantity, Price, OfficeBin FROM "
                     "tblWoPartUsed ORDER BY rowid"),
              QStringList({"3|FILTER|1.0|9.8|bin 3", "7|BELT|1.0|20.0|bin 7"}));
    EXPECT_EQ(rowsOf(file.handle(), "PRAGMA integrity_check"), QStringList{"ok"});
}

namespace {

// What an office may have made in its file with tools of its own that the program itself does not
// make, and what must stand after the update that brings the keys.
struct OfficeObject
{
    const char *what;
    std::function<void(sqlite3 *)> make; // on the file at schema 17
    QList<std::pair<QString, QStringList>> reads;
    QStringList told;
    QString then = {}; // a save after the update, before the reads
};

void runOn(sqlite3 *handle, const QString &sql)
{
    const Status ran = Sql::runScript(handle, sql);
    ASSERT_TRUE(ran.ok()) << ran.error().description.toStdString() << " in " << sql.toStdString();
}

// Runs `sql` on a connection that has the office's sha3 for the moment, as the sqlite3 shell has.
void runWithOfficeHash(sqlite3 *handle, const QString &sql)
{
    withOfficeSha3(handle);
    runOn(handle, sql);
    withoutOfficeSha3(handle);
}

QList<OfficeObject> officeObjects()
{
    return {
        {"a table constraint of the office's in the part lines' own text",
         [](sqlite3 *h) {
             runOn(h,
                   "CREATE TABLE tblWoPartUsed_Office (ServiceUsedID INTEGER, PartID TEXT "
                   "COLLATE NOCASE, QuantityRequired REAL, QuantityUsed REAL, Price REAL, Used "
                   "INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0, SupplierID INTEGER, "
                   "RowVersion INTEGER NOT NULL DEFAULT 0, CONSTRAINT office_nonneg CHECK "
                   "(QuantityUsed >= 0));"
                   "INSERT INTO tblWoPartUsed_Office SELECT * FROM tblWoPartUsed;"
                   "DROP TABLE tblWoPartUsed;"
                   "ALTER TABLE tblWoPartUsed_Office RENAME TO tblWoPartUsed;"
                   "CREATE INDEX idx_tblWoPartUsed_ServiceUsedID_PartID ON tblWoPartUsed "
                   "(ServiceUsedID, PartID);"
                   "CREATE INDEX idx_tblWoPartUsed_PartID ON tblWoPartUsed (PartID);");
         },
         {{"SELECT count(*) FROM sqlite_master WHERE name = 'tblWoPartUsed' AND sql LIKE "
           "'%CONSTRAINT office_nonneg CHECK (QuantityUsed >= 0)%'",
           {"1"}},
          {"SELECT PartID FROM tblWoPartUsed ORDER BY PartID", {"FILTER", "SOAP"}}},
         {}},
        {"a column of the office's named rowid",
         [](sqlite3 *h) {
             runOn(h,
                   "UPDATE tblWoPartUsed SET _rowid_ = _rowid_ * 10;"
                   "ALTER TABLE tblWoPartUsed ADD COLUMN rowid TEXT;"
                   "UPDATE tblWoPartUsed SET rowid = 'bin ' || PartID");
         },
         {{"SELECT _rowid_, \"rowid\", PartID FROM tblWoPartUsed ORDER BY _rowid_",
           {"10|bin FILTER|FILTER", "20|bin SOAP|SOAP"}},
          {"SELECT PartID, \"rowid\" FROM tblWoPartUsedAside", {"LEFT|bin LEFT"}}},
         {}},
        {"an index on the lines with a function the program's SQLite lacks",
         [](sqlite3 *h) {
             runWithOfficeHash(h, "CREATE INDEX idx_office_hash ON tblWoServiceUsed (sha3(Name))");
         },
         {{"SELECT Kind, Name, TableName, Sql FROM tblSchemaObjectKept",
           {"index|idx_office_hash|tblWoServiceUsed|CREATE INDEX idx_office_hash ON "
            "tblWoServiceUsed (sha3(Name))"}}},
         {"index idx_office_hash of tblWoServiceUsed", "sha3"}},
        {"a trigger on the lines with a function the program's SQLite lacks",
         [](sqlite3 *h) {
             runOn(h,
                   "CREATE TABLE tblOfficeLog (Said TEXT);"
                   "CREATE TRIGGER trOfficeHash AFTER DELETE ON tblWoServiceUsed BEGIN INSERT "
                   "INTO tblOfficeLog VALUES (sha3(OLD.Name)); END");
         },
         {{"SELECT Kind, Name FROM tblSchemaObjectKept", {"trigger|trOfficeHash"}}},
         {"trigger trOfficeHash of tblWoServiceUsed", "sha3"}},
        {"columns of the office's on the lines with a function the program's SQLite lacks",
         [](sqlite3 *h) {
             runWithOfficeHash(
                 h,
                 "ALTER TABLE tblWoServiceUsed ADD COLUMN Tag TEXT COLLATE NOCASE "
                 "CHECK (Tag IS NULL OR sha3(Tag) IS NOT NULL);"
                 "ALTER TABLE tblWoServiceUsed ADD COLUMN TagHash TEXT AS (sha3(Tag));"
                 "UPDATE tblWoServiceUsed SET Tag = 'tag ' || NServiceUsedID");
         },
         {{"SELECT NServiceUsedID, Tag FROM tblWoServiceUsed WHERE Tag = 'TAG 51'", {"51|tag 51"}},
          {"SELECT Kind, Name, Sql FROM tblSchemaObjectKept ORDER BY Name",
           {"column|Tag|Tag TEXT COLLATE NOCASE CHECK (Tag IS NULL OR sha3(Tag) IS NOT NULL)",
            "column|TagHash|TagHash TEXT AS (sha3(Tag))"}},
          {"SELECT Tag FROM tblWoServiceUsedAside", {"tag 70"}}},
         {"column Tag of tblWoServiceUsed", "column TagHash of tblWoServiceUsed", "sha3"}},
        {"a key of the office's that SQLite cannot check, naming a column that is no key",
         [](sqlite3 *h) {
             runOn(h,
                   "PRAGMA foreign_keys = OFF;"
                   "CREATE TABLE tblOfficeLabel (Label TEXT REFERENCES tblWoServiceUsed (Name));"
                   "INSERT INTO tblOfficeLabel VALUES ('Oil'), ('Gone');"
                   "PRAGMA foreign_keys = ON");
         },
         {{"SELECT Label FROM tblOfficeLabel ORDER BY 1", {"Gone", "Oil"}}},
         {"SQLite cannot check these keys of your own",
          "tblOfficeLabel (Label) names tblWoServiceUsed (Name): 1 row names what is not there "
          "(Gone)"}},
        {"a trigger under the name the step makes the lines anew under keeps its place among the "
         "triggers of its table",
         [](sqlite3 *h) {
             runOn(h,
                   "INSERT INTO tblPart (PartID) VALUES ('P-1');"
                   "CREATE TABLE tblOfficeLog (Said TEXT);"
                   "CREATE TRIGGER tblWoServiceUsed_Keyed AFTER UPDATE ON tblPart BEGIN INSERT "
                   "INTO tblOfficeLog VALUES ('made first'); END;"
                   "CREATE TRIGGER trOfficeLater AFTER UPDATE ON tblPart BEGIN INSERT INTO "
                   "tblOfficeLog VALUES ('made later'); END");
         },
         {{"SELECT Said FROM tblOfficeLog ORDER BY rowid", {"made later", "made first"}},
          {"SELECT name FROM sqlite_master WHERE tbl_name = 'tblPart' AND type = 'trigger' "
           "ORDER BY name",
           {"tblWoServiceUsed_Keyed_SetAside", "trOfficeLater"}}},
         {"trigger tblWoServiceUsed_Keyed, kept as tblWoServiceUsed_Keyed_SetAside"},
         "UPDATE tblPart SET Price = 2"},
        {"a view under the name the step makes the lines anew under",
         [](sqlite3 *h) {
             runOn(h,
                   "CREATE VIEW tblWoServiceUsed_Keyed AS SELECT NServiceUsedID, Name FROM "
                   "tblWoServiceUsed");
         },
         {{"SELECT NServiceUsedID, Name FROM tblWoServiceUsed_Keyed_SetAside ORDER BY 1",
           {"50|Oil", "51|Wash"}}},
         {"view tblWoServiceUsed_Keyed, kept as tblWoServiceUsed_Keyed_SetAside"}},
    };
}

} // namespace

// What an office made in its file with tools of its own that the program does not make never
// stops the update that brings the keys: a table constraint of its own in a table made anew is
// carried; a column it named rowid is carried beside the rowids, which stay; an index or trigger
// the program's SQLite cannot evaluate (a function of the sqlite3 shell) is kept with its text and
// told with the real cause; a view under a name the step works under is set aside and told.
TEST_F(SchemaUpdateTest, WhatAnOfficeMadeWithItsOwnToolsNeverStopsTheUpdate)
{
    SKIP_ON_SERVER("objects of SQLite's files");
    for (const OfficeObject &object : officeObjects()) {
        SCOPED_TRACE(object.what);
        ASSERT_NO_FATAL_FAILURE(useSchemaUpTo(17));
        ASSERT_NO_FATAL_FAILURE(addOpenWorkWithRowsToSetAside());
        ASSERT_NO_FATAL_FAILURE(object.make(Sql::nativeHandle(gcnMain.db())));
        prompts().clear();

        EXPECT_FALSE(UpdateDatabase(true)) << prompts().texts().join("|").toStdString();
        EXPECT_EQ(schemaVersion(), Schema::latestVersion(DbFile::Main));
        if (!object.then.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(runOnMain(object.then));
        }
        for (const auto &[read, rows] : object.reads)
            EXPECT_EQ(texts(read).join('\n').toStdString(), rows.join('\n').toStdString())
                << read.toStdString();
        EXPECT_EQ(texts("SELECT NServiceUsedID FROM tblWoServiceUsedAside"), QStringList{"70"});
        EXPECT_EQ(texts("PRAGMA integrity_check"), QStringList{"ok"});
        const QString told = prompts().texts().join('\n');
        for (const QString &said : object.told)
            EXPECT_TRUE(told.contains(said)) << said.toStdString() << " in " << told.toStdString();
    }
}
