/*
 * Tests the equipment record screen through a RecordMachine that reads with EquipmentSource and
 * writes with EquipmentWriter. Each test types values through FieldEdited, drives Add, Save,
 * Delete, Revert and Navigate, and then checks the stored rows by plain SQL. It also checks the
 * global edit-transaction flag gblnTransaction, the mode, the messages and the focus field. The
 * fixture fixes the clock and grants every right, so keys made from the time and the rights checks
 * are the same in every test. The last test checks the screen's tab, help and shortcut helpers
 * without a database.
 */
#include "admin/userrights.h"
#include "core/clock.h"
#include "core/statementfault.h"
#include "core/transaction.h"
#include "equipment/equipmentlists.h"
#include "equipment/equipmentrecords.h"
#include "equipment/equipmentscreendata.h"
#include "records/recordtestsupport.h"
#include "support/testdataroot.h"
#include "support/workstations.h"

using namespace RecordTest;

namespace {

// The fixed moment that every time-stamp key comes from. The add key expected in
// EveryFieldRoundTrips, 310140506, is month 3, day 10, 14, 05 and 06 written together.
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5, 6));

class EquipmentRecords : public DatabaseTest
{
protected:
    // The base set-up runs first so the database exists. The clock and the rights are then fixed,
    // so every test starts with all rights and the same time.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Clock::set([] { return kNow; });
        gUserRights.setAll(true);
    }
    // Restores all rights and clears the fixed clock before the base tear-down. A test that moves
    // the clock or narrows rights therefore leaves nothing behind for the next test.
    void TearDown() override
    {
        gUserRights.setAll(true);
        Clock::set({});
        DatabaseTest::TearDown();
    }
    // Each call builds a fresh form machine. Because it holds an edit transaction, entering Add or
    // Modify opens a transaction that Save or Revert ends, which the tests see through
    // gblnTransaction. The rights are given in the order add, modify, delete, which is the brace
    // order the RecordRights cases use later.
    std::unique_ptr<RecordMachine> machine()
    {
        auto m = std::make_unique<RecordMachine>(RecordMachine::Variant::Form,
                                                 std::make_unique<EquipmentSource>(),
                                                 std::make_unique<EquipmentWriter>());
        m->setHoldsEditTransaction(true);
        m->setRights({gUserRights.EqAdd, gUserRights.EqMod, gUserRights.EqDel});
        return m;
    }
    // Writes a unit straight to the table, past the machine's checks. Its name is "Unit " plus the
    // number, which the serial-number refusal quotes back as "A1" - "Unit A1".
    void unit(qint32 id, const QString &unitNo, qint32 crew = 0)
    {
        exec(gcnMain,
             "INSERT INTO tblEquipment (EquipmentID, UnitNo, EquipmentName, CrewID) "
             "VALUES (?, ?, ?, ?)",
             {id, unitNo, "Unit " + unitNo, crew});
    }
    // Typing goes through FieldEdited, as the screen does. On a browsed unit the first edit moves
    // the machine into Modify.
    static void type(RecordMachine &m, const QString &field, const QString &text)
    {
        m.FieldEdited(field, text);
    }
    // Adds a unit with only its number and name typed.
    static void addUnit(RecordMachine &m, const QString &unitNo)
    {
        m.Add();
        type(m, "txtUnitNo", unitNo);
        type(m, "txtName", "Name of " + unitNo);
    }
    // Each row becomes its values joined by '|', in the order the query returns them. A failed
    // select is reported by the EXPECT and gives an empty list through valueOr.
    static QStringList rowsOf(const QString &sql)
    {
        QStringList out;
        const auto r = Sql::select(gcnMain.db(), sql);
        EXPECT_TRUE(r.ok()) << r.error().description.toStdString();
        for (const QVariantList &row : r.valueOr({}).rows()) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString();
            out << values.join('|');
        }
        return out;
    }
    static QStringList crewHistory()
    {
        // Ordered by insertion, so the list shows the crew changes in the order the saves wrote
        // them.
        return rowsOf("SELECT EquipmentID, CrewNumber, CrewDescription FROM "
                      "tblEquipmentCrewHistory ORDER BY " +
                      TestSql::insertionOrder());
    }
    static void crew(qint32 id, qint32 number, const QString &description)
    {
        // Crews are written on the gcnIndicator connection, not gcnMain like the equipment tables.
        exec(gcnIndicator,
             "INSERT INTO tblCrew (CrewID, CrewNumber, Description) VALUES (?, ?, ?)",
             {id, number, description});
    }
};

// A typed value for every field, distinct per field, by the rule that copies it.
QString sample(const Equipment::Field &f, int n)
{
    using Equipment::Copy;
    // Each value matches what its copy rule accepts, and n makes it differ from field to field, so
    // a value landing in the wrong column shows. Text carries a quote; SmallId cycles 1 to 3; the
    // year box gets 1999, any other entry box 4. Dates step 31 days from 2001-01-01, so n = 2
    // gives 2001-03-04.
    switch (f.copy) {
    case Copy::Text:
        return QStringLiteral("v%1 'q'").arg(n);
    case Copy::Id:
    case Copy::Whole:
        return QString::number(100 + n);
    case Copy::SmallId:
        return QString::number(n % 3 + 1);
    case Copy::IdText:
        return QString::number(500 + n);
    case Copy::EntryText:
        return QLatin1String(f.control) == QLatin1String("cboYear") ? "1999" : "4";
    case Copy::Flag:
        return "1";
    case Copy::Decimal:
        return QStringLiteral("%1.5").arg(n);
    case Copy::SmallNumber:
        return QString::number(n % 50);
    case Copy::Amount:
        return QStringLiteral("%1.25").arg(n);
    case Copy::Date:
        return QDate(2001, 1, 1).addDays(n * 31).toString(Qt::ISODate);
    }
    // A copy rule not listed above gets an empty text.
    return {};
}

} // namespace

// Every field is typed, saved, read back and shown again; a field that the copy, the manager or
// the display misses shows here.
TEST_F(EquipmentRecords, EveryFieldRoundTrips)
{
    auto m = machine();
    m->RefreshRecordSet({});
    // The add fills txtEquipmentID itself from the clock, so the loop below skips it.
    m->Add();
    const QString key = m->value("txtEquipmentID");
    EXPECT_EQ(key, "310140506") << "the add's time-stamp key";
    RecordValues typed;
    int n = 0;
    for (const Equipment::Field &f : Equipment::fields()) {
        if (QLatin1String(f.control) == QLatin1String("txtEquipmentID"))
            continue;
        // Pre-increment starts n at 1 and gives each typed field its own number.
        typed[f.control] = sample(f, ++n);
        type(*m, f.control, typed[f.control]);
    }
    // The field table has 74 entries; a new field must be added both here and to the copy, the
    // manager and the display.
    EXPECT_EQ(Equipment::fields().size(), 74);
    m->Save();
    // Any prompt, such as a refusal, would mean the save did not go through. The texts are shown
    // for diagnosis.
    ASSERT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join("|").toStdString();
    ASSERT_EQ(m->mode(), RecordMode::Browse);
    // A successful save ends the edit transaction it opened.
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(m->currentKey().toString(), key);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        EXPECT_EQ(m->value(it.key()).toStdString(), it.value().toStdString())
            << it.key().toStdString();
    // Checked in the table as well as on screen, so a value shown back from the typed text alone
    // cannot pass.
    EXPECT_EQ(value(gcnMain, "SELECT StickerNumber FROM tblEquipment").toString(),
              typed["txtStickerNo"]);
    // VehicleOwnedLeased is stored as 0 even though every field was typed.
    EXPECT_EQ(value(gcnMain, "SELECT VehicleOwnedLeased FROM tblEquipment").toInt(), 0);
}

TEST_F(EquipmentRecords, ANewUnitWithOnlyItsNumberAndNameStoresTheEmptyValues)
{
    auto m = machine();
    m->RefreshRecordSet({});
    addUnit(*m, "U1");
    m->Save();
    ASSERT_EQ(m->mode(), RecordMode::Browse) << prompts().texts().join("|").toStdString();
    const QStringList stored = rowsOf(
        "SELECT EquipmentType, EquipmentMake, CrewID, SupplierID, StateLicensed, EquipmentYear, "
        "Cycle, Inactive, LeaseOwnedLeased, PermanentLicense, LeaseInterval, BeginingHub, "
        "LifeYears, LeasePayment, Totalcost, SalvageValue, VehicleOwnedLeased, "
        "coalesce(InstalledDate, 'null'), coalesce(Acquisitiondate, 'null'), Capacity, Notes "
        "FROM tblEquipment");
    // The empty values: most columns 0, Cycle a single blank, both dates null, and Capacity and
    // Notes empty text.
    EXPECT_EQ(stored, QStringList{"0|0|0|0|0|0| |0|0|0|0|0|0|0|0|0|0|null|null||"});
}

TEST_F(EquipmentRecords, NumbersAreReadWithoutTheLocaleAndABadOneStopsTheSave)
{
    // Each case gives a field, the typed text, whether the writer accepts it, the stored value and
    // the column. The accepted intervals show the rounding: 2.5 gives 2 and " 3.5 " gives 4, with
    // the blanks trimmed. An empty text stores 0. A comma decimal, text that is no number, and the
    // too-large hub and asset-years values are refused.
    const struct
    {
        const char *field;
        QString text;
        bool ok;
        QVariant stored;
        const char *column;
    } cases[] = {
        {"txtLeaseInterval", "2.5", true, 2, "LeaseInterval"},
        {"txtLeaseInterval", " 3.5 ", true, 4, "LeaseInterval"},
        {"txtLeaseInterval", "", true, 0, "LeaseInterval"},
        {"txtTotalCost", " 1250.50 ", true, 1250.5, "Totalcost"},
        {"txtAcquisitionCost", "1234.5", true, 1234.5, "AcquisitionCost"},
        {"txtLeaseInterval", "12,5", false, {}, nullptr},
        {"txtBeginingHub", "99999999999", false, {}, nullptr},
        {"txtAssetYears", "40000", false, {}, nullptr},
        {"txtSalvageValue", "abc", false, {}, nullptr},
    };
    for (const auto &c : cases) {
        RecordValues typed{{"txtUnitNo", "U"}, {"txtName", "N"}};
        typed[c.field] = c.text;
        clsEquipment record;
        // The writer is tried alone first; only the accepted texts go on to a full save through
        // the machine.
        EXPECT_EQ(EquipmentWriter::SetObjectValues(typed, record), c.ok) << c.text.toStdString();
        if (!c.ok)
            continue;
        auto m = machine();
        m->RefreshRecordSet({});
        addUnit(*m, "U");
        type(*m, c.field, c.text);
        m->Save();
        EXPECT_EQ(value(gcnMain, QString("SELECT %1 FROM tblEquipment").arg(c.column)), c.stored)
            << c.text.toStdString();
        // Clears the table so the next case's unit "U" is no duplicate number.
        exec(gcnMain, "DELETE FROM tblEquipment");
    }
    // A value that is no number stops the save: reported, nothing written, the edit kept.
    auto m = machine();
    m->RefreshRecordSet({});
    addUnit(*m, "U9");
    // 1e400 is past the range of a double, so the save refuses it and names the field Beginning
    // Mileage.
    type(*m, "txtBeginingHub", "1e400");
    m->Save();
    EXPECT_EQ(m->mode(), RecordMode::Add);
    EXPECT_TRUE(gblnTransaction);
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 0);
    EXPECT_TRUE(errorDescriptions().join("|").contains("Beginning Mileage"))
        << errorDescriptions().join("|").toStdString();
    // Only the revert ends the transaction that the refused save left open.
    m->Revert();
    EXPECT_FALSE(gblnTransaction);
}

// A crew change is recorded for a new unit with a crew and for another crew than the stored one,
// with the crew's own number and description, under the key the unit got; never for a save that
// keeps the crew, nor for a unit added without a crew (no crew to none is no change).
TEST_F(EquipmentRecords, CrewHistoryFollowsTheStoredCrew)
{
    // The runs of blanks in the description are stored in the history exactly as written.
    crew(7, 12, "Night   shift   north");
    unit(1, "A1", 7);
    auto m = machine();
    m->RefreshRecordSet(1);
    // A save that changes another field and keeps crew 7 writes no history.
    type(*m, "txtCapacity", "big");
    m->Save();
    EXPECT_TRUE(crewHistory().isEmpty()) << "the crew stayed";
    // Taking the crew away is a change; its row, "1||", has an empty number and description.
    type(*m, "cboCrew", "0");
    m->Save();
    type(*m, "cboCrew", "7");
    m->Save();
    const QStringList changes{"1||", "1|12|Night   shift   north"};
    EXPECT_EQ(crewHistory(), changes);

    // Moving the clock back gives this add a key that the later add at kNow does not reuse.
    Clock::set([] { return kNow.addSecs(-5); }); // its key one no other unit takes
    addUnit(*m, "C3");
    m->Save();
    ASSERT_EQ(m->mode(), RecordMode::Browse) << prompts().texts().join("|").toStdString();
    EXPECT_EQ(crewHistory(), changes) << "a unit added without a crew";
    Clock::set([] { return kNow; });

    // A new unit whose time-stamp key another unit took meanwhile is stored under a new key,
    // and its crew row names that key.
    m->Add();
    // The add took its key from kNow. Another unit is then written under that key before the save,
    // with the clock one second on, so the save must store the unit under a new key.
    const qint32 taken = m->value("txtEquipmentID").toInt();
    unit(taken, "OTHER");
    type(*m, "txtUnitNo", "B2");
    type(*m, "txtName", "Second");
    type(*m, "cboCrew", "7");
    Clock::set([] { return kNow.addSecs(1); });
    m->Save();
    ASSERT_EQ(m->mode(), RecordMode::Browse) << prompts().texts().join("|").toStdString();
    const qint32 got = m->currentKey().toInt();
    EXPECT_NE(got, taken);
    EXPECT_EQ(m->value("txtEquipmentID"), QString::number(got));
    EXPECT_EQ(crewHistory().last(), QString::number(got) + "|12|Night   shift   north");
}

TEST_F(EquipmentRecords, SaveRefusalsKeepTheEdit)
{
    unit(1, "A1");
    // A1 gets a serial number so the last case below can clash with it.
    exec(gcnMain, "UPDATE tblEquipment SET EquipmentSerialNo = 'SN-7'");
    const struct
    {
        QString unitNo;
        QString name;
        QString message;
        QString focus;
        // Defaults to empty, so the first three cases type no serial number.
        QString serialNo = {};
    } cases[] = {
        {"  ", "x", "Equipment Unit No should not be blank.", "txtUnitNo"},
        {"B", " ", "Equipment Name should not be blank.", "txtName"},
        {" a1 ",
         "x",
         "Unit Number you specified already exists. Please enter a different Unit Number.",
         "txtUnitNo"},
        // The leave check only hints: the save tests the serial number itself.
        {"B",
         "x",
         "This serial number is already in use on \"A1\" - \"Unit A1\"",
         "txtSerialNo",
         " sn-7"},
    };
    for (const auto &c : cases) {
        auto m = machine();
        m->RefreshRecordSet({});
        m->Add();
        // "  " and " " count as blank, and " a1 " matches A1 once trimmed and compared without
        // case, as the expected messages show.
        type(*m, "txtUnitNo", c.unitNo);
        type(*m, "txtName", c.name);
        type(*m, "txtSerialNo", c.serialNo);
        const RecordOutcome out = m->Save();
        ASSERT_EQ(out.messages.size(), 1);
        EXPECT_EQ(out.messages[0].text, c.message);
        EXPECT_EQ(out.focusField, c.focus);
        EXPECT_EQ(m->mode(), RecordMode::Add);
        EXPECT_TRUE(gblnTransaction);
        // A refusal keeps the typed name and leaves the unit in Add with the transaction still
        // open.
        EXPECT_EQ(m->value("txtName"), c.name);
    }
    // No refused case wrote a row; only A1 is left.
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 1);
    // The unit's own number in another case is no duplicate; the new case is stored.
    auto m = machine();
    m->RefreshRecordSet(1);
    // The unit's own number in another case is no duplicate; it is stored trimmed, as "a1".
    type(*m, "txtUnitNo", "a1 ");
    m->Save();
    EXPECT_EQ(value(gcnMain, "SELECT UnitNo FROM tblEquipment").toString(), "a1");
}

// Two workstations add a unit at the same moment, round after round, with the same unit number
// or the same serial number (in another letter case): one is saved, the other is told. No key of
// the database holds these numbers, so that a database that already repeats one keeps working.
TEST_F(EquipmentRecords, TwoWorkstationsAddingOneNumberSaveItOnce)
{
    const struct
    {
        const char *name;
        // Index n is the workstation number, 0 or 1, that atOneMoment passes to the lambda.
        const char *unitNo[2];
        const char *serialNo[2];
        // Only a prefix is checked: in the serial case either R1 or R2 may win, so the message may
        // name either unit.
        const char *refusal;
    } cases[] = {
        {"unit number",
         {"R1", "r1"},
         {"", ""},
         "Unit Number you specified already exists. Please enter a different Unit Number."},
        {"serial number",
         {"R1", "R2"},
         {"S-9", "s-9"},
         "This serial number is already in use on \"R"},
    };
    for (const auto &c : cases) {
        // The race is repeated six times so that both orders of the two saves are likely to occur.
        for (int round = 1; round <= 6; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            exec(gcnMain, "DELETE FROM tblEquipment");
            const QList<Workstation> outcomes = atOneMoment(2, [this, &c](int n) {
                auto m = machine();
                m->RefreshRecordSet({});
                addUnit(*m, QLatin1String(c.unitNo[n]));
                type(*m, "txtSerialNo", QLatin1String(c.serialNo[n]));
                const RecordOutcome out = m->Save();
                return m->mode() == RecordMode::Browse ? QStringLiteral("saved")
                                                       : out.messages.value(0).text;
            });
            ASSERT_EQ(outcomes.size(), 2);
            QStringList results{outcomes[0].outcome, outcomes[1].outcome};
            // Sorting puts the refusal first: "Unit…" and "This…" start with capitals, which sort
            // before the lowercase "saved".
            results.sort();
            EXPECT_EQ(results[1], "saved") << results.join(" | ").toStdString();
            EXPECT_TRUE(results[0].startsWith(QLatin1String(c.refusal)))
                << results.join(" | ").toStdString();
            // The loser gets a message, not an error: no workstation failed or reported anything.
            for (const Workstation &w : outcomes) {
                EXPECT_FALSE(w.failed);
                EXPECT_TRUE(w.reported.isEmpty()) << w.reported.join('\n').toStdString();
            }
            EXPECT_EQ(count(gcnMain, "tblEquipment"), 1);
        }
    }
}

// A save puts only the saved unit in its place among the keys read when the screen opened: a
// fleet's keys are not read again for it. Moves then go through the units in number order.
TEST_F(EquipmentRecords, ASaveMovesOnlyTheSavedUnitAmongTheKeys)
{
    unit(1, "A1");
    unit(2, "C3");
    unit(3, "E5");
    auto m = machine();
    // Opens E5, which the edit below renames to B2, so E5 is gone from the expected order.
    m->RefreshRecordSet(3);
    QStringList statements;
    // Records every statement and returns no error, so each statement still runs.
    Sql::setStatementFault([&](const QString &sql, const QVariantList &) {
        statements << sql;
        return std::optional<SqlError>();
    });
    const auto order = [&] {
        QStringList numbers;
        m->Navigate(RecordMachine::Move::First);
        for (int row = 0; row < m->rowCount(); ++row) {
            numbers << m->value("txtUnitNo");
            m->Navigate(RecordMachine::Move::Next);
        }
        return numbers.join(' ').toStdString();
    };
    type(*m, "txtUnitNo", "B2");
    m->Save();
    EXPECT_EQ(m->value("txtUnitNo"), "B2");
    // After the rename the saved unit sits between A1 and C3, so Next reaches C3.
    m->Navigate(RecordMachine::Move::Next);
    EXPECT_EQ(m->value("txtUnitNo"), "C3");
    addUnit(*m, "D4");
    m->Save();
    EXPECT_EQ(m->value("txtUnitNo"), "D4");
    const QStringList saved = statements;
    // The hook is removed before the moves, so only statements from the two saves are checked.
    Sql::setStatementFault({});
    EXPECT_EQ(order(), "A1 B2 C3 D4");
    // No save statement re-sorted the whole table by unit number.
    for (const QString &sql : saved)
        EXPECT_FALSE(sql.contains("ORDER BY UnitNo")) << sql.toStdString();
}

// A statement that fails in the save is reported and undoes the whole save: no unit without its
// crew row; the edit stays open for another try.
TEST_F(EquipmentRecords, AFailedStatementInTheSaveWritesNothing)
{
    crew(7, 12, "Night shift");
    // Makes inserts into the crew history fail, so the second write of the save fails after the
    // unit's insert.
    TestSql::refuse(gcnMain, "nocrew", "INSERT", "tblEquipmentCrewHistory");
    auto m = machine();
    m->RefreshRecordSet({});
    addUnit(*m, "U1");
    type(*m, "cboCrew", "7");
    m->Save();
    EXPECT_EQ(m->mode(), RecordMode::Add);
    EXPECT_FALSE(errors().isEmpty());
    // The failed crew insert took the unit's insert with it.
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 0);
    TestSql::allow(gcnMain, "nocrew", "tblEquipmentCrewHistory");
    // Once the table accepts inserts again, the same kept edit saves the unit and its crew row.
    m->Save();
    EXPECT_EQ(m->mode(), RecordMode::Browse);
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 1);
    EXPECT_EQ(count(gcnMain, "tblEquipmentCrewHistory"), 1);
}

// What a list attached to the unit writes during the edit stays with a save and goes with a
// revert.
TEST_F(EquipmentRecords, AListsRowsFollowTheEditTransaction)
{
    unit(1, "A1");
    auto m = machine();
    m->RefreshRecordSet(1);
    const auto addReading = [] {
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, CountType, "
             "CountValue) VALUES (1, '2026-03-01', 'Hours', 10)");
    };
    // Opens the edit transaction; a reading written on gcnMain afterwards is inside it.
    ASSERT_TRUE(m->enterModify());
    addReading();
    m->Revert();
    EXPECT_EQ(count(gcnMain, "tblEquipmentCount"), 0);
    // The revert removed the reading along with the rest of the edit.
    EXPECT_EQ(EquipmentLists::read(EquipmentLists::Kind::Counts, 1).count(), 0);
    ASSERT_TRUE(m->enterModify());
    addReading();
    m->Save();
    EXPECT_EQ(EquipmentLists::read(EquipmentLists::Kind::Counts, 1).count(), 1);
    // The count for unit 0 checks that the reading belongs only to unit 1.
    EXPECT_EQ(EquipmentLists::read(EquipmentLists::Kind::Counts, 0).count(), 0);
}

// (rows, rights, action) -> (mode, edit transaction, fields editable, close allowed, message).
TEST_F(EquipmentRecords, ModesTransactionsAndRights)
{
    const QString noRights = "You do not have sufficient rights to this action. Please see your "
                             "system administrator";
    // The actions each case applies before the checks. AddThenDelete deletes while adding, and
    // EditThenRevert edits and then reverts.
    enum class Action { None, Add, Edit, EnterModify, Delete, AddThenDelete, EditThenRevert };
    const struct
    {
        const char *name;
        bool rows;
        RecordRights rights;
        Action action;
        RecordMode mode;
        bool transaction;
        bool editable;
        bool close;
        QString message;
    } cases[] = {
        {"empty table", false, {}, Action::None, RecordMode::Browse, false, false, true, {}},
        {"add to an empty table", false, {}, Action::Add, RecordMode::Add, true, true, false, {}},
        {"browse", true, {}, Action::None, RecordMode::Browse, false, true, true, {}},
        {"edit", true, {}, Action::Edit, RecordMode::Modify, true, true, false, {}},
        {"revert", true, {}, Action::EditThenRevert, RecordMode::Browse, false, true, true, {}},
        {"browse without modify",
         true,
         {true, false, true},
         Action::None,
         RecordMode::Browse,
         false,
         false,
         true,
         {}},
        {"edit without modify",
         true,
         {true, false, true},
         Action::Edit,
         RecordMode::Browse,
         false,
         false,
         true,
         {}},
        {"list without modify",
         true,
         {true, false, true},
         Action::EnterModify,
         RecordMode::Browse,
         false,
         false,
         true,
         {}},
        {"add without modify",
         true,
         {true, false, true},
         Action::Add,
         RecordMode::Add,
         true,
         true,
         false,
         {}},
        {"add without add",
         true,
         {false, true, true},
         Action::Add,
         RecordMode::Browse,
         false,
         true,
         true,
         noRights},
        {"delete without delete",
         true,
         {true, true, false},
         Action::Delete,
         RecordMode::Browse,
         false,
         true,
         true,
         noRights},
        {"delete while adding",
         true,
         {},
         Action::AddThenDelete,
         RecordMode::Add,
         true,
         true,
         false,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(gcnMain, "DELETE FROM tblEquipment");
        if (c.rows)
            unit(1, "A1");
        auto m = machine();
        // The case's rights replace the all-rights set that machine() gave.
        m->setRights(c.rights);
        m->RefreshRecordSet(1);
        RecordOutcome out;
        switch (c.action) {
        case Action::None:
            break;
        case Action::Add:
            out = m->Add();
            break;
        case Action::Edit:
            m->FieldEdited("txtCapacity", "x");
            break;
        case Action::EnterModify:
            EXPECT_FALSE(m->enterModify());
            break;
        case Action::Delete:
            out = m->Delete();
            break;
        case Action::AddThenDelete:
            m->Add();
            out = m->Delete();
            break;
        case Action::EditThenRevert:
            m->FieldEdited("txtCapacity", "x");
            out = m->Revert();
            break;
        }
        EXPECT_EQ(m->mode(), c.mode);
        EXPECT_EQ(gblnTransaction, c.transaction);
        EXPECT_EQ(m->holdsEditTransaction(), c.transaction);
        EXPECT_EQ(m->controls().fieldsEditable, c.editable);
        EXPECT_EQ(m->closePermission(), c.close);
        if (!c.message.isEmpty()) {
            ASSERT_EQ(out.messages.size(), 1);
            EXPECT_EQ(out.messages[0].text, c.message);
        }
        // No case asks a question: the delete without rights is refused before any question, and
        // the delete while adding asks none.
        EXPECT_TRUE(out.question.isEmpty());
        // Ends any open edit; the count then shows that no case stored or removed a unit.
        m->Revert();
        EXPECT_EQ(count(gcnMain, "tblEquipment"), c.rows ? 1 : 0);
    }
}

TEST_F(EquipmentRecords, DeleteAsksItsOwnQuestionAndRefusesAUnitOfAWorkOrder)
{
    unit(1, "A1");
    unit(2, "B2");
    exec(gcnMain, "INSERT INTO tblWorkorder (EquipmentID) VALUES (1)");
    auto m = machine();
    // Replaces the delete question; the answer defaults to No.
    m->setDeleteQuestion("Delete all?");
    m->RefreshRecordSet(1);
    RecordOutcome out = m->Delete();
    EXPECT_EQ(out.question, "Delete all?");
    EXPECT_TRUE(out.questionDefaultsToNo);
    // Confirming the delete is refused, because a work order uses unit 1.
    out = m->Answer(true);
    ASSERT_EQ(out.messages.size(), 1);
    EXPECT_EQ(out.messages[0].text, "Deletion not allowed. Record is being used in WorkOrder.");
    m->Navigate(RecordMachine::Move::Next);
    // B2 has no work order, so its delete goes through and the machine moves back to unit 1.
    m->Delete();
    m->Answer(true);
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 1);
    EXPECT_EQ(m->currentKey().toInt(), 1);
}

// Another program holding the file: what cannot be written is reported, the typed values stay,
// and the save goes through once the file is free.
TEST_F(EquipmentRecords, ALockedFileIsReportedAndTheEditKept)
{
    unit(1, "A1");
    // Keeps the database from waiting out the lock, so the save meets the held file at once.
    failBusyAtOnce(gcnMain);
    auto m = machine();
    m->RefreshRecordSet(1);
    {
        // The lock lasts until the closing brace; the save after the block finds the file free.
        FileLock lock(DataRoot::mainDbPath());
        type(*m, "txtCapacity", "big");
        EXPECT_EQ(m->mode(), RecordMode::Modify);
        // The edit's transaction waits for its first write: the save finds the file held.
        EXPECT_TRUE(m->holdsEditTransaction());
        m->Save();
        EXPECT_EQ(m->mode(), RecordMode::Modify);
        EXPECT_EQ(m->value("txtCapacity"), "big");
        expectLockedOut();
        // The word "lock" in the error is checked only when the tests do not run on a server.
        if (!testsOnServer()) {
            EXPECT_TRUE(errorDescriptions().join("|").contains("lock", Qt::CaseInsensitive))
                << errorDescriptions().join("|").toStdString();
        }
    }
    // The edit kept from the refused save now goes through unchanged.
    m->Save();
    EXPECT_EQ(m->mode(), RecordMode::Browse);
    EXPECT_EQ(value(gcnMain, "SELECT Capacity FROM tblEquipment").toString(), "big");
}

// A tab holds data when one of its controls shows something else than its empty text, compared
// exactly (blanks count); a list's tab when its list has rows; Depreciation by its inputs.
TEST(EquipmentTabs, ATabHoldsDataByItsControlsTextsOrItsListsRows)
{
    // The texts a cleared screen shows.
    const QMap<QString, QString> empty = {
        {"CboCycle", " "},
        {"txtBeginingHub", "0"},
        {"txtLeaseInterval", "0"},
        {"txtWarrantyInterval", "0"},
        {"txtTotalCost", "0"},
        {"txtSalvageValue", "0"},
        {"txtAssetYears", "0"},
        {"txtLeasePayment", "0.00"},
        {"txtAcquisitionCost", ""},
    };
    const auto holds = [&empty](
                           int tab, const QString &control, const QString &text, int rows = 0) {
        // The control under test shows the given text. Other controls named cbo show two blanks,
        // those named dat show an empty date mask, and the rest show their text from the empty map
        // or an empty text.
        const auto shown = [&](const QString &c) {
            if (c == control)
                return text;
            if (c.startsWith("cbo"))
                return QStringLiteral("  ");
            if (c.startsWith("dat"))
                return QStringLiteral("  /  /    ");
            return empty.value(c);
        };
        // Every list reports the same row count, so one number covers all of a tab's lists.
        return Equipment::tabHoldsData(tab, shown, [rows](EquipmentLists::Kind) { return rows; });
    };
    const struct
    {
        int tab;
        const char *control;
        QString text;
        bool holdsData;
    } cases[] = {
        {0, "", "", false},
        {0, "txtUnitNo", "T1", true},
        {0, "txtName", "Truck", false}, // only the unit number counts
        {3, "rtfNotes", " ", true},     // blanks are text
        {4, "txtUserDefined10", "x", true},
        {5, "cboEMake", "", true}, // no entry chosen is not the blank entry
        {5, "CboCycle", "  ", true},
        {5, "CboCycle", " ", false},
        {6, "txtBeginingHub", "00", false},
        {6, "txtBeginingHub", "12", true},
        {6, "datInspectionDate", "03/05/2012", true},
        {8, "cboLeasePeriod", "Months", false},
        {8, "txtLeasePayment", "0.00", false},
        {8, "txtLeasePayment", "0.01", true},
        {8, "txtLeaseInterval", "00", true}, // not "0"
        {12, "txtAssetYears", "5", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(holds(c.tab, c.control, c.text), c.holdsData) << c.tab << " " << c.control;
    EXPECT_TRUE(holds(1, "", "", 1));
    EXPECT_FALSE(holds(1, "", "", 0));
    // On tab 12 list rows do not count, only the depreciation inputs.
    EXPECT_FALSE(holds(12, "", "", 3)) << "the depreciation rows do not count";
    // Tab 13 has no help context and gives 0.
    EXPECT_EQ(Equipment::FindHelpContextId(12), 75);
    EXPECT_EQ(Equipment::FindHelpContextId(13), 0);
    EXPECT_EQ(Equipment::tabOfShortcut(Qt::Key_B), 8);
    // Alt-A leads to no tab and gives -1.
    EXPECT_EQ(Equipment::tabOfShortcut(Qt::Key_A), -1);
}
