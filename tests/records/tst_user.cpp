/*
 * Tests how clsUser_Manager saves and deletes users in the main database. Passwords must be stored
 * only as argon2id hashes that libsodium verifies. An update with a blank password keeps the old
 * hash. Failures must come back as prompts or error reports that never carry the password. Two
 * workstations adding names that fold alike must end with one added. Each test starts from a
 * DatabaseTest database that already holds the administrator; "A" asks SaveRecord to add and "M"
 * to modify.
 */
#include "core/paths.h"
#include "records/clsusermanager.h"
#include "records/managersupport.h"
#include "recordtestsupport.h"
#include "support/workstations.h"

#include <sodium.h>

using namespace RecordTest;

namespace {
// The default employee ID is two blanks, which lets the first test check that the column keeps the
// blanks as given rather than trimming them.
clsUser user(const QString &name, const QString &password, const QString &employee = "  ")
{
    clsUser u;
    u.setUserName(name);
    u.setPassword(password);
    u.setEmployeeID(employee);
    return u;
}

// The name is bound as a parameter, so names holding a quote, such as o'neil, need no escaping
// here.
QString storedPassword(const QString &name)
{
    return value(gcnMain, "SELECT Password FROM tblUser WHERE UserName = ?", {name}).toString();
}

// The stored hash is an ASCII string, so Latin-1 keeps its bytes. The password goes in as UTF-8
// with an explicit length. crypto_pwhash_str_verify returns 0 only when the password matches the
// hash.
bool verifies(const QString &stored, const QString &password)
{
    const QByteArray hash = stored.toLatin1();
    const QByteArray typed = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), typed.constData(), quint64(typed.size())) ==
           0;
}
} // namespace

class UserTest : public DatabaseTest
{
protected:
    // This one manager serves every call of a test, except the workstation test, which builds a
    // manager inside each workstation.
    clsUser_Manager m_manager;
};

TEST_F(UserTest, PasswordsAreStoredOnlyAsSaltedHashes)
{
    // Both users get the same password, so the differing hashes checked below show that each hash
    // has its own salt.
    ASSERT_TRUE(m_manager.SaveRecord(user("o'neil", "Secret'1"), "A"));
    ASSERT_TRUE(m_manager.SaveRecord(user("lee", "Secret'1"), "A"));
    const QString stored = storedPassword("o'neil");
    EXPECT_FALSE(stored.contains("Secret"));
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_TRUE(verifies(stored, "Secret'1"));
    EXPECT_FALSE(verifies(stored, "secret'1")); // compared exactly
    EXPECT_NE(storedPassword("lee"), stored);
    EXPECT_EQ(
        value(gcnMain, "SELECT EmployeeID FROM tblUser WHERE UserName = 'o''neil'").toString(),
        "  ");
    // coalesce yields NULL only when every listed column is NULL, so a count of 1 means the new
    // user "lee" got none of these rights set.
    EXPECT_EQ(count(gcnMain,
                    "tblUser",
                    "UserName = 'lee' AND coalesce(EqAdd, EqMod, EqDel, SerAdd, SerMod, "
                    "SerDel, PaAdd, PaMod, PaDel, EqList, EqDetail, EqCountSheet, ExpOnEq, "
                    "EqUtilization, EqCrewHistory, EqScanHistory, InspDatReading, "
                    "LicRenDateReading, WOHistory, SerList, SerEqName, SerHistory, "
                    "SerHistoryTime, InvReport, InvReorderReport, InvOrUpSer, InvPartUsage, "
                    "InvPartHistory) IS NULL"),
              1);
}

TEST_F(UserTest, AnUpdateChangesThePasswordOnlyWhenOneIsGiven)
{
    ASSERT_TRUE(m_manager.SaveRecord(user("pat", "first"), "A"));
    // The modify names "PAT" in upper case with an empty password. The row for "pat" is found, its
    // hash is kept and only the employee ID changes to E1, while the stored name stays lower case.
    ASSERT_TRUE(m_manager.SaveRecord(user("PAT", "", "E1"), "M"));
    EXPECT_TRUE(verifies(storedPassword("pat"), "first"));
    EXPECT_EQ(
        value(gcnMain, "SELECT UserName || '/' || EmployeeID FROM tblUser WHERE UserName = 'pat'")
            .toString(),
        "pat/E1");

    // A non-empty password on a modify replaces the hash, so the old password no longer verifies.
    ASSERT_TRUE(m_manager.SaveRecord(user("pat", "second", "E1"), "M"));
    EXPECT_TRUE(verifies(storedPassword("pat"), "second"));
    EXPECT_FALSE(verifies(storedPassword("pat"), "first"));
    EXPECT_TRUE(errors().isEmpty());
}

// Failures are reported, a name taken and a user gone are told as such; none of them says the
// password.
TEST_F(UserTest, FailuresAreReportedWithoutThePassword)
{
    ASSERT_TRUE(m_manager.SaveRecord(user("pat", "first"), "A"));
    // "PAT" folds to the existing "pat", so this add is refused with the first prompt below rather
    // than an error report.
    EXPECT_FALSE(m_manager.SaveRecord(user("PAT", "hunter2"), "A"));
    EXPECT_FALSE(m_manager.SaveRecord(user("nobody", "hunter2"), "M"));
    EXPECT_FALSE(m_manager.DeleteRecord("nobody"));
    EXPECT_EQ(prompts().texts(),
              QStringList({"The user name \"PAT\" is taken, or too like one that is.",
                           "The record no longer exists; it may have been deleted.",
                           "The record no longer exists; it may have been deleted."}));
    EXPECT_TRUE(errors().isEmpty());
    // Refusing UPDATE on tblUser forces the modify into its error path. The refusal is lifted
    // straight after, so it holds only for that one save.
    TestSql::refuse(gcnMain, "keep_users", "UPDATE", "tblUser");
    EXPECT_FALSE(m_manager.SaveRecord(user("pat", "hunter2"), "M"));
    TestSql::allow(gcnMain, "keep_users", "tblUser");
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "Class User manager");
    EXPECT_EQ(errors()[0].procedure, "SaveRecord");
    for (const ErrorReport &r : errors())
        EXPECT_FALSE(r.description.contains("hunter2"));
    for (const QString &told : prompts().texts())
        EXPECT_FALSE(told.contains("hunter2"));
    // The failed update left the first hash in place, and the refused modify of "nobody" did not
    // create the row.
    EXPECT_TRUE(verifies(storedPassword("pat"), "first"));
    EXPECT_EQ(count(gcnMain, "tblUser", "UserName = 'nobody'"), 0);
}

// Two workstations add users whose names fold alike at the same moment, round after round: one
// is added, the other is told the name is taken. No key of the database can hold this rule.
TEST_F(UserTest, TwoWorkstationsAddingNamesThatFoldAlikeAddOne)
{
    // Each round first removes every user but the administrator, so the previous round's winner
    // cannot make both saves refuse.
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        exec(gcnMain, "DELETE FROM tblUser WHERE UserName <> 'admin'");
        const QList<Workstation> outcomes = atOneMoment(2, [](int n) {
            // Under full case folding ß becomes "ss", so both names fold to the same text even
            // though they differ in length.
            const QString name = n == 0 ? QStringLiteral("Straße") : QStringLiteral("STRASSE");
            return clsUser_Manager().SaveRecord(user(name, "x"), "A") ? QStringLiteral("added")
                                                                      : QStringLiteral("refused");
        });
        ASSERT_EQ(outcomes.size(), 2);
        QStringList results{outcomes[0].outcome, outcomes[1].outcome};
        results.sort();
        EXPECT_EQ(results, QStringList({"added", "refused"})) << results.join(", ").toStdString();
        for (const Workstation &w : outcomes) {
            EXPECT_FALSE(w.failed);
            EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
            // Only the refused workstation gets a prompt, exactly one. The added one gets none,
            // and neither files an error report.
            EXPECT_EQ(w.told.size(), w.outcome == QLatin1String("refused") ? 1 : 0);
        }
        // The administrator and the one name that was added.
        EXPECT_EQ(count(gcnMain, "tblUser"), 2);
    }
}

TEST_F(UserTest, DeleteMatchesTheNameInAnyCase)
{
    ASSERT_TRUE(m_manager.SaveRecord(user("o'neil", "x"), "A"));
    ASSERT_TRUE(m_manager.DeleteRecord("O'NEIL"));
    EXPECT_EQ(count(gcnMain, "tblUser"), 1); // the administrator stays
}

TEST_F(UserTest, ALockedFileFailsTheSave)
{
    // Set before the lock is taken; expectLockedOut then checks what the failed save reported.
    failBusyAtOnce(gcnMain);
    {
        // The lock lives only inside this block, so it is released before expectLockedOut and the
        // count read the database.
        FileLock lock(DataRoot::mainDbPath());
        EXPECT_FALSE(m_manager.SaveRecord(user("pat", "x"), "A"));
    }
    expectLockedOut();
    EXPECT_EQ(count(gcnMain, "tblUser", "UserName = 'pat'"), 0);
}
