/*
 * Checks StoredTexts::make and StoredTexts::Guard on SQLite connections. Each TextCase gives the
 * object a stored text should make and either nothing, when it is made, or the start of the
 * refusal make returns; the test runs it on an in-memory file under a guard with a second
 * in-memory file attached as "other", then checks that a refusal left the objects as they were and
 * that table t keeps its row. The second test checks what a guard refuses, that an authorizer set
 * before it still holds, and that the connection behaves as before once the guard is gone.
 */
#include "core/database.h"
#include "core/schema/storedtexts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

// What the one maker of objects from the texts a file keeps makes of a text, and what the guard of
// its connections refuses (core/schema/storedtexts.h).
namespace {

struct TextCase
{
    const char *name;
    StoredTexts::Object object;
    const char *sql;
    const char *refused; // what the answer says; none: made
};

// Lets googletest print a case by its name rather than its bytes.
void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

// Names must be unique identifiers, as they become test names. An object's name matches in any
// letter case; comments after the statement and semicolons inside a trigger's BEGIN and END belong
// to the one statement, while a second statement, another name or kind, TEMP, VIRTUAL and a name
// in another file are refused.
const TextCase kTextCases[] = {
    {"TableWithItsOwnIndexesAndCounter",
     {"table", "tblNew"},
     "CREATE TABLE tblNew (Id INTEGER PRIMARY KEY AUTOINCREMENT, Code TEXT UNIQUE)",
     nullptr},
    {"UniqueIndexInAnyLetterCase",
     {"index", "IDX_T"},
     "create unique index idx_t ON t (a)",
     nullptr},
    {"ViewEndingInComments",
     {"view", "v"},
     "CREATE VIEW v AS SELECT a FROM t -- by hand\n  /* once */\n",
     nullptr},
    {"TriggerWithStatementsOfItsOwn",
     {"trigger", "tr"},
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = a; SELECT 1; END",
     nullptr},
    {"MoreAfterTheStatement",
     {"view", "v"},
     "CREATE VIEW v AS SELECT 1; DELETE FROM t",
     "its text holds more than its own CREATE statement"},
    {"AnotherObject",
     {"view", "v"},
     "CREATE VIEW w AS SELECT 1",
     "its text is no CREATE VIEW of v"},
    {"AnotherKind",
     {"index", "v"},
     "CREATE VIEW v AS SELECT 1",
     "its text is no CREATE INDEX of v"},
    {"TemporaryObject",
     {"view", "v"},
     "CREATE TEMP VIEW v AS SELECT 1",
     "its text is no CREATE VIEW of v"},
    {"VirtualTable",
     {"table", "vt"},
     "CREATE VIRTUAL TABLE vt USING fts5(a)",
     "its text is no CREATE TABLE of vt"},
    {"NoCreateAtAll", {"table", "t"}, "DELETE FROM t", "its text is no CREATE TABLE of t"},
    {"ARead", {"table", "t2"}, "SELECT 1", "its text is no CREATE TABLE of t2"},
    {"AnotherFile",
     {"view", "v"},
     "CREATE VIEW other.v AS SELECT 1",
     "its text would make v in another file than its own"},
    {"RefusedBySQLite",
     {"index", "i"},
     "CREATE INDEX i ON nosuch (a)",
     "no such table: main.nosuch"},
};

class MakeTest : public ::testing::TestWithParam<TextCase>
{
};

} // namespace

// Each text makes its object, or nothing at all, and says why; the table's row is as it was.
TEST_P(MakeTest, ATextMakesItsObjectOrNothing)
{
    const TextCase &c = GetParam();
    Sql::File file;
    ASSERT_TRUE(file.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE).ok());
    sqlite3 *h = file.handle();
    const StoredTexts::Guard guard(h);
    ASSERT_TRUE(Sql::runScript(h, QStringLiteral("CREATE TABLE t (a); INSERT INTO t VALUES (1)")));
    // The attachment named other lets the AnotherFile case aim at a file that really is open.
    ASSERT_TRUE(guard.attach(QStringLiteral(":memory:"), QStringLiteral("other")));
    const auto objects = [h] {
        return Sql::firstColumn(h, QStringLiteral("SELECT name FROM sqlite_master ORDER BY name"))
            .valueOr({});
    };
    const QStringList before = objects();

    // ok() means the call ran; its value is empty when the object was made and holds the reason
    // when it was refused.
    const auto made = StoredTexts::make(h, c.object, QLatin1String(c.sql));
    ASSERT_TRUE(made.ok()) << made.error().description.toStdString();
    if (c.refused) {
        ASSERT_TRUE(made.value().has_value());
        EXPECT_TRUE(made.value()->startsWith(QLatin1String(c.refused)))
            << made.value()->toStdString();
        // A refusal leaves sqlite_master exactly as it was, so nothing was made in part.
        EXPECT_EQ(objects(), before);
    } else {
        EXPECT_FALSE(made.value().has_value()) << made.value()->toStdString();
        EXPECT_TRUE(objects().contains(c.object.name, Qt::CaseInsensitive));
    }
    // count(*) and min(a) joined as text: "11" means t still holds one row, whose a is 1.
    EXPECT_EQ(Sql::firstValue(h, QStringLiteral("SELECT count(*) || min(a) FROM t"))
                  .valueOr({})
                  .toString()
                  .toStdString(),
              "11");
}

INSTANTIATE_TEST_SUITE_P(Texts,
                         MakeTest,
                         ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase> &c) { return c.param.name; });

// While a guard lives, no statement of its connection reaches past the files it has open, whoever
// wrote it, but the program's own attachment; an authorizer the connection had before still holds
// beside it, and once the guard has gone, the connection is as it was.
TEST(StoredTextsGuard, NoStatementReachesPastTheFilesButTheProgramsOwnAttachment)
{
    // A real folder, so the reaching statements name paths on disk and the test can check that no
    // file appeared there.
    QTemporaryDir folder;
    Sql::File file;
    ASSERT_TRUE(file.open(folder.filePath(QStringLiteral("made.db")),
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                    .ok());
    sqlite3 *h = file.handle();
    ASSERT_TRUE(Sql::runScript(h, QStringLiteral("CREATE TABLE t (a)")));
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.db"));
    // This authorizer denies only view creation; it is set before the guard and outlives it.
    const auto refusesView =
        [](void *, int action, const char *, const char *, const char *, const char *) {
            return action == SQLITE_CREATE_VIEW ? SQLITE_DENY : SQLITE_OK;
        };
    const Sql::AuthorizerScope before(h, refusesView, nullptr);
    {
        const StoredTexts::Guard guard(h);
        // Each statement reaches a file or setting outside the open files, by attaching, writing a
        // copy, moving temporary storage or loading an extension; each must fail under the guard.
        for (const QString &reach :
             {QStringLiteral("ATTACH DATABASE '%1' AS w").arg(elsewhere),
              QStringLiteral("VACUUM INTO '%1'").arg(elsewhere),
              QStringLiteral("PRAGMA temp_store_directory = '%1'").arg(folder.path()),
              QStringLiteral("SELECT load_extension('%1')").arg(elsewhere)})
            EXPECT_FALSE(Sql::runScript(h, reach)) << reach.toStdString();
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
        // The guard's own attach and detach still work while a plain ATTACH is refused.
        EXPECT_TRUE(guard.attach(elsewhere, QStringLiteral("w")));
        EXPECT_TRUE(guard.detach(QStringLiteral("w")));
        const auto view =
            StoredTexts::make(h, {"view", "v"}, QStringLiteral("CREATE VIEW v AS SELECT 1"));
        // The view must not be made: either the call fails or it returns a refusal.
        EXPECT_TRUE(!view.ok() || view.value().has_value()) << "the other authorizer holds";
    }
    // With the guard gone ATTACH works again, while the earlier authorizer, still in scope, goes
    // on refusing the view.
    EXPECT_TRUE(Sql::runScript(h, QStringLiteral("ATTACH DATABASE ':memory:' AS m")));
    EXPECT_FALSE(Sql::runScript(h, QStringLiteral("CREATE VIEW v AS SELECT 1")));
}
