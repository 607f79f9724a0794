/*
 * Exercises clsServicesManager::SaveRecord on library services (tblServices) and on a unit's
 * copies (tblServiceUsed). It covers key renewal for new services, meter rules that call the
 * first-reading prompt, undoing a whole save when a step fails, delete checks, the schedule-date
 * update, and lookup lists. The ServicesTest fixture is built with kNow, so the code under test
 * sees kNow as the current time; the reading dated 2026-03-10 shows this, and Clock::set moves the
 * time later. Every unit copy and meter reading belongs to unit kUnit. The fixture helpers
 * attach() a copy, save it as the screen does, insert readings, and read back columns and
 * readings.
 */
#include "core/clock.h"
#include "core/transaction.h"
#include "records/clsservicesmanager.h"
#include "recordtestsupport.h"

using namespace RecordTest;

namespace {

// The fixed current time that the fixture hands to ServicesTest.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 7, 2));
// The ServiceID a new service is given when its key must be renewed at kNow; one second later it
// is one more.
constexpr qint32 kStampNow = 310090702;
constexpr qint32 kUnit = 5;

// A library service whose every property holds a value of its own.
clsServices libraryService(qint32 id = 1001, qint32 jobNo = 7)
{
    // Only some flags and day-of-month slots are set. The expected map in the first test shows the
    // rest stored as "0" or 0.
    clsServices s;
    s.setServiceID(id);
    s.setJobNo(jobNo);
    s.setName("Oil 'n' filter");
    s.setCrew(3);
    s.setCostCenter(4);
    s.setSeparateWorkOrder("1");
    s.setBudgetedLabor(2.5);
    s.setBudgetedCost(40.25);
    s.setRenewalPeriod("M");
    s.setRenewalInterval(6);
    s.setRenewalBasedOn("S");
    s.setSunday(1);
    s.setTuesday(1);
    s.setSaturday(1);
    s.setSecondWeek(1);
    s.setLastWeek(1);
    s.setDayOfMonth(1);
    s.setDOM1(5);
    s.setDOM2(20);
    s.setDOM5(31);
    s.setFebruary(1);
    s.setDecember(1);
    s.setNotes("Check the 'new' seals");
    return s;
}

class ServicesManagerTest : public ServicesTest
{
protected:
    // Existing comment covers this line.
    ServicesManagerTest()
        : ServicesTest(kNow)
    {
    }

    // A unit's copy of a meter rule, with no next date or count yet.
    qint32 attach(const char *period, qint32 interval, const char *name = "Greasing")
    {
        // The copy always points at library service 1001 with job 7 and leaves its next date and
        // count empty.
        exec(gcnMain,
             "INSERT INTO tblServiceUsed (EquipmentID, ServiceID, Name, Period, EInterval, JobNo) "
             "VALUES (?, 1001, ?, ?, ?, 7)",
             {kUnit, name, period, interval});
        // Reads the new row's ID as the largest ServiceUsedID, which assumes the newest copy has
        // the highest ID.
        return value(gcnMain, "SELECT max(ServiceUsedID) FROM tblServiceUsed").toInt();
    }

    // The copy as the services screen saves it: the rule of `attach` with all flags clear.
    bool saveCopy(qint32 id,
                  const char *period,
                  qint32 interval,
                  const QDate &next = {},
                  qint32 count = 0,
                  const QString &table = "tblServiceUsed")
    {
        clsServices s;
        s.setServiceID(id);
        s.setJobNo(7);
        s.setName("Greasing");
        s.setSeparateWorkOrder("0");
        s.setRenewalPeriod(period);
        s.setRenewalInterval(interval);
        s.setRenewalBasedOn("W");
        // Saves in modify mode against the given table, passing the next date, unit kUnit and next
        // count along with the record.
        return clsServicesManager().SaveRecord(s, "M", table, next, kUnit, count, 0);
    }

    void reading(const char *word, int value, const char *date)
    {
        // Existing comment covers this line.
        exec(gcnMain,
             "INSERT INTO tblEquipmentCount (EquipmentID, CountType, CountValue, ChangeDate) "
             "VALUES (?, ?, ?, ?)",
             {kUnit, word, value, date});
    }

    QVariant copy(qint32 id, const char *column)
    {
        // The column name is spliced into the SQL text, while the ID is bound as a parameter.
        const QString sql = QStringLiteral("SELECT %1 FROM tblServiceUsed WHERE ServiceUsedID = ?");
        return value(gcnMain, sql.arg(QLatin1String(column)), {id});
    }

    // Each reading comes out as "type value date" in the order it was inserted, so tests can
    // compare whole lists.
    QStringList readings()
    {
        auto r = Sql::select(gcnMain.db(),
                             "SELECT CountType, CountValue, ChangeDate "
                             "FROM tblEquipmentCount ORDER BY " +
                                 TestSql::insertionOrder());
        QStringList out;
        for (const QVariantList &row : r.value().rows())
            out << row[0].toString() + " " + row[1].toString() + " " + row[2].toString();
        return out;
    }
};

} // namespace

TEST_F(ServicesManagerTest, ANewLibraryServiceStoresEveryProperty)
{
    clsServices s = libraryService();
    ASSERT_TRUE(clsServicesManager().SaveRecord(s, "A", "tblServices"));
    auto row = Sql::select(gcnMain.db(), "SELECT * FROM tblServices WHERE ServiceID = 1001");
    ASSERT_TRUE(row.ok());
    ASSERT_EQ(row.value().count(), 1);
    const QVariantMap expected{{"JobNo", 7},
                               {"Name", "Oil 'n' filter"},
                               {"CrewID", 3},
                               {"CostCenterID", 4},
                               {"SeparateWo", "1"},
                               {"LaborEstimate", 2.5},
                               {"CostEstimate", 40.25},
                               {"Period", "M"},
                               {"EInterval", 6},
                               {"RenewalOn", "S"},
                               {"Sun", "1"},
                               {"Mon", "0"},
                               {"Tue", "1"},
                               {"Wed", "0"},
                               {"Thu", "0"},
                               {"Fri", "0"},
                               {"Sat", "1"},
                               {"FirstW", "0"},
                               {"SecondW", "1"},
                               {"ThirdW", "0"},
                               {"ForthW", "0"},
                               {"LastW", "1"},
                               {"DOM", "1"},
                               {"DOM1", 5},
                               {"DOM2", 20},
                               {"DOM3", 0},
                               {"DOM4", 0},
                               {"DOM5", 31},
                               {"Jan", "0"},
                               {"Feb", "1"},
                               {"Mar", "0"},
                               {"Nov", "0"},
                               {"Dece", "1"},
                               {"Note", "Check the 'new' seals"}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // QVariant equality is not enough here, because the second check also compares whether
        // each column came back as text.
        const QVariant stored = row.value().value(it.key());
        EXPECT_EQ(stored.toString(), it.value().toString()) << it.key().toStdString();
        // Flags are texts, day numbers and keys are numbers.
        EXPECT_EQ(stored.typeId() == QMetaType::QString, it.value().typeId() == QMetaType::QString)
            << it.key().toStdString();
    }
    // Add mode keeps the given keys when they are free.
    EXPECT_EQ(s.ServiceID(), 1001);
    EXPECT_EQ(s.JobNo(), 7);
}

TEST_F(ServicesManagerTest, ANewServiceWhoseKeyIsTakenGetsNewKeysOnce)
{
    clsServices first = libraryService(1001, 7);
    ASSERT_TRUE(clsServicesManager().SaveRecord(first, "A", "tblServices"));
    // A service with job 40, so renewed job numbers continue from 41.
    exec(gcnMain, "INSERT INTO tblServices (ServiceID, JobNo) VALUES (2002, 40)");

    // The stamp is taken, and so is the job number: both are renewed.
    clsServices sameStamp = libraryService(1001, 8);
    // Service 1001 already exists, so both keys are replaced: the ServiceID by kStampNow and the
    // JobNo by 41, one past the largest stored.
    ASSERT_TRUE(clsServicesManager().SaveRecord(sameStamp, "A", "tblServices"));
    EXPECT_EQ(sameStamp.ServiceID(), kStampNow);
    EXPECT_EQ(sameStamp.JobNo(), 41);

    // Only the job number is taken.
    Clock::set([] { return kNow.addSecs(1); });
    clsServices sameJob = libraryService(1003, 7);
    // ID 1003 is free but job 7 is taken; both keys are renewed anyway, giving kStampNow + 1 and
    // 42.
    ASSERT_TRUE(clsServicesManager().SaveRecord(sameJob, "A", "tblServices"));
    EXPECT_EQ(sameJob.ServiceID(), kStampNow + 1);
    EXPECT_EQ(sameJob.JobNo(), 42);
    // Four rows now exist: 1001, 2002, kStampNow and kStampNow + 1.
    EXPECT_EQ(count(gcnMain, "tblServices"), 4);
    EXPECT_TRUE(errors().isEmpty());

    // The renewed stamp is taken as well: reported, nothing stored.
    clsServices again = libraryService(1001, 9);
    // Renewal happens only once. Here the renewed stamp, kStampNow + 1, is also stored, so the
    // save fails with error 1555 and the record keeps the renewed ID.
    EXPECT_FALSE(clsServicesManager().SaveRecord(again, "A", "tblServices"));
    EXPECT_EQ(again.ServiceID(), kStampNow + 1);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].number, 1555);
    EXPECT_EQ(count(gcnMain, "tblServices"), 4);

    // Another workstation saved a service in this very second: the number after its stamp.
    clsServices sameSecond = libraryService(kStampNow + 1, 60);
    // The given ID equals this second's stamp, so the service takes the next number, kStampNow +
    // 2, with no new error.
    ASSERT_TRUE(clsServicesManager().SaveRecord(sameSecond, "A", "tblServices"));
    EXPECT_EQ(sameSecond.ServiceID(), kStampNow + 2);
    EXPECT_EQ(count(gcnMain, "tblServices"), 5);
    EXPECT_EQ(errors().size(), 1);

    // Any other failure is no reason for new keys.
    TestSql::refuse(gcnMain, "refuse", "INSERT", "tblServices");
    clsServices refused = libraryService(5005, 50);
    EXPECT_FALSE(clsServicesManager().SaveRecord(refused, "A", "tblServices"));
    EXPECT_EQ(refused.ServiceID(), 5005);
    EXPECT_EQ(refused.JobNo(), 50);
    EXPECT_EQ(errors().size(), 2);
}

TEST_F(ServicesManagerTest, ModifyUpdatesTheNamedTableOnly)
{
    clsServices lib = libraryService();
    ASSERT_TRUE(clsServicesManager().SaveRecord(lib, "A", "tblServices"));
    lib.setName("Renamed");
    lib.setDayOfMonth(0);
    lib.setJobNo(70);
    ASSERT_TRUE(
        clsServicesManager().SaveRecord(lib, "M", "TBLSERVICES", QDate(2026, 5, 1), kUnit, 99, 1));
    // Only one library row exists, so no WHERE clause is needed. The new JobNo 70 was written too.
    EXPECT_EQ(value(gcnMain, "SELECT Name || '/' || DOM || '/' || JobNo FROM tblServices"),
              "Renamed/0/70");

    // A unit's copy also takes its schedule state; a calendar rule computes no date here.
    const qint32 id = attach("D", 1);
    // The lowercase table name matches tblServiceUsed. A calendar rule saved with no date leaves
    // NextScheduledDate NULL, while the count 12 is stored as given.
    ASSERT_TRUE(saveCopy(id, "D", 3, {}, 12, "tblserviceused"));
    EXPECT_EQ(copy(id, "EInterval").toInt(), 3);
    EXPECT_EQ(copy(id, "NextScheduledCount").toInt(), 12);
    EXPECT_TRUE(copy(id, "NextScheduledDate").isNull());
    EXPECT_EQ(copy(id, "Note"), QVariant(QString(""))) << "an empty text, not NULL";
    // A date passed by the screen is stored in ISO form.
    ASSERT_TRUE(saveCopy(id, "D", 3, QDate(2026, 4, 2)));
    EXPECT_EQ(copy(id, "NextScheduledDate").toString(), "2026-04-02");
    // Calendar rules create no meter readings.
    EXPECT_TRUE(readings().isEmpty());
    // Saving a copy leaves the library table alone.
    EXPECT_EQ(count(gcnMain, "tblServices"), 1);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ServicesManagerTest, RefusedSavesAreReported)
{
    clsServices s = libraryService();
    struct Case
    {
        const char *mode, *table;
    };
    // The cases are: an unknown mode; a lowercase mode, which is refused, so modes are
    // case-sensitive; an unknown table; and a modify with no matching row.
    const Case cases[] = {{"X", "tblServices"},
                          {"a", "tblServices"},
                          {"M", "tblService"},
                          {"M", "tblServices"} /* no such row */};
    for (const Case &c : cases)
        EXPECT_FALSE(clsServicesManager().SaveRecord(s, c.mode, c.table)) << c.mode << c.table;
    // The row gone is told in plain words, the others reported.
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
    // Three error reports and one prompt; only the missing row gives a prompt.
    ASSERT_EQ(errors().size(), int(std::size(cases)) - 1);
    for (const ErrorReport &e : errors()) {
        EXPECT_EQ(e.module, "clsServicesManager");
        EXPECT_EQ(e.procedure, "SaveRecord");
    }
    // Nothing was inserted by any of the refused adds.
    EXPECT_EQ(count(gcnMain, "tblServices"), 0);
}

TEST_F(ServicesManagerTest, AMeterCopyWithoutReadingsAsksForTheFirstOne)
{
    const qint32 id = attach("H", 250);
    struct Asked
    {
        qint32 unit, service;
        QString name, word;
        bool whileWriting;
    };
    QList<Asked> asked;
    // Records each call to the first-reading prompt, including whether a write was under way, and
    // answers that no reading was given.
    setFirstReadingPrompt([&](qint32 unit, qint32 service, const QString &name, QString &word) {
        asked << Asked{unit, service, name, word, writeUnderWay()};
        return false;
    });

    ASSERT_TRUE(saveCopy(id, "H", 250));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].unit, kUnit);
    EXPECT_EQ(asked[0].service, id);
    EXPECT_EQ(asked[0].name, "Greasing");
    // "H" rules are asked about under the word "Hours".
    EXPECT_EQ(asked[0].word, "Hours");
    EXPECT_FALSE(asked[0].whileWriting)
        << "the dialog waits for the user while the save holds the lock";
    // No reading given: one of 0 dated today, and the next count is a whole interval away.
    EXPECT_EQ(readings(), QStringList{"Hours 0 2026-03-10"});
    // The unit now has an Hours reading of 0, so the next count is 0 + 250 = 250.
    EXPECT_EQ(copy(id, "NextScheduledCount").toInt(), 250);
    EXPECT_TRUE(copy(id, "NextScheduledDate").isNull());

    // Once the unit has a reading of the meter nobody is asked again.
    ASSERT_TRUE(saveCopy(id, "H", 250, {}, 300));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(copy(id, "NextScheduledCount").toInt(), 300);

    // An interval of 0 is due on that very reading.
    const qint32 counts = attach("C", 0);
    ASSERT_TRUE(saveCopy(counts, "C", 0));
    // The stored date is kNow's day, 2026-03-10.
    EXPECT_EQ(copy(counts, "NextScheduledDate").toString(), "2026-03-10");
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ServicesManagerTest, TheFirstReadingGivenSetsTheNextCount)
{
    // Existing comment covers this line.
    const qint32 id = attach("H", 100);
    // The reading dialog stores the reading and dates the unit's undated meter services against
    // the count saved so far (0 here), which this service has just been performed at.
    setFirstReadingPrompt([&](qint32 unit, qint32 service, const QString &, QString &) {
        reading("Hours", 420, "2026-03-08");
        exec(gcnMain,
             "UPDATE tblServiceUsed SET NextScheduledDate = '2026-03-08' "
             "WHERE ServiceUsedID = ?",
             {service});
        return unit == kUnit;
    });
    ASSERT_TRUE(saveCopy(id, "H", 100));
    EXPECT_EQ(readings(), QStringList{"Hours 420 2026-03-08"});
    // Traced: the dialog stored a reading of 420, so the next count is 420 + 100 = 520. The date
    // the dialog wrote is cleared back to NULL.
    EXPECT_EQ(copy(id, "NextScheduledCount").toInt(), 520);
    EXPECT_TRUE(copy(id, "NextScheduledDate").isNull()) << "not due before 520 hours";

    // The user may correct the meter: the count follows the meter the reading was saved under.
    const qint32 miles = attach("C", 1000);
    // This prompt stores a Miles reading, switches the copy's Period to 'I', and renames the word
    // to "Miles".
    setFirstReadingPrompt([&](qint32, qint32 service, const QString &, QString &word) {
        reading("Miles", 52000, "2026-03-09");
        exec(gcnMain, "UPDATE tblServiceUsed SET Period = 'I' WHERE ServiceUsedID = ?", {service});
        word = "Miles";
        return true;
    });
    ASSERT_TRUE(saveCopy(miles, "C", 1000));
    // Traced: the reading of 52000 plus the interval 1000 gives 53000.
    EXPECT_EQ(copy(miles, "NextScheduledCount").toInt(), 53000);
    // The Period the dialog wrote stays, even though the screen saved "C".
    EXPECT_EQ(copy(miles, "Period").toString(), "I");
    // No reading was stored under the word first offered.
    EXPECT_EQ(count(gcnMain, "tblEquipmentCount", "CountType = 'Counts'"), 0);
}

TEST_F(ServicesManagerTest, MeterCopiesWithReadingsAreDatedByTheirRule)
{
    reading("Hours", 480, "2026-03-01");
    const qint32 id = attach("H", 100);
    ASSERT_TRUE(saveCopy(id, "H", 100, {}, 500));
    // The next count of 500 is above the last reading of 480, so nothing is due yet and no date is
    // set.
    EXPECT_TRUE(copy(id, "NextScheduledDate").isNull());
    ASSERT_TRUE(saveCopy(id, "H", 100, {}, 480));
    // With the next count equal to the last reading, 480, the copy is dated on that reading's
    // date.
    EXPECT_EQ(copy(id, "NextScheduledDate").toString(), "2026-03-01");
    // A date given by the screen stands.
    ASSERT_TRUE(saveCopy(id, "H", 100, QDate(2026, 7, 1), 480));
    EXPECT_EQ(copy(id, "NextScheduledDate").toString(), "2026-07-01");

    // Letters are exact: "h" is no meter rule here.
    bool asked = false;
    setFirstReadingPrompt([&](qint32, qint32, const QString &, QString &) { return asked = true; });
    const qint32 lower = attach("h", 100);
    // A lowercase "h" rule calls no prompt and adds no reading; the only reading is still the one
    // from the start.
    ASSERT_TRUE(saveCopy(lower, "h", 100));
    EXPECT_FALSE(asked);
    EXPECT_EQ(readings().size(), 1);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ServicesManagerTest, AFailedMeterStepUndoesTheWholeSave)
{
    const qint32 id = attach("C", 2000);
    setFirstReadingPrompt([&](qint32, qint32, const QString &, QString &) {
        // The stored count sits just under the qint32 maximum of 2147483647. Adding 2000 would
        // give 2147485000, which overflows.
        reading("Counts", 2147483000, "2026-03-01");
        return true;
    });
    {
        TransactionScope edit(gcnMain, TransactionScope::Kind::HeldEdit); // the screen's edit
        // The overflow makes the save fail and report "Overflow" from SaveRecord, inside the
        // still-open edit.
        EXPECT_FALSE(saveCopy(id, "C", 2000, {}, 77));
        ASSERT_EQ(errors().size(), 1);
        EXPECT_EQ(errors()[0].description, "Overflow");
        EXPECT_EQ(errors()[0].procedure, "SaveRecord");
        // The update is gone; the reading given before the save stays with the screen's edit,
        // which is still open.
        EXPECT_EQ(readings().size(), 1);
        // The copy's update was undone as well, so its next count is still NULL.
        EXPECT_TRUE(copy(id, "NextScheduledCount").isNull());
        EXPECT_TRUE(gblnTransaction);
    }
    // Leaving the scope without committing discards the edit, and the reading with it.
    EXPECT_TRUE(readings().isEmpty()) << "the abandoned edit takes the reading with it";

    // A rule that cannot be dated is reported once, by the date computation.
    exec(gcnMain, "UPDATE tblServiceUsed SET EquipmentID = NULL WHERE ServiceUsedID = ?", {id});
    // The insert has no column list, so it follows the table's column order: EquipmentID,
    // ChangeDate, CountType, CountValue.
    exec(gcnMain, "INSERT INTO tblEquipmentCount VALUES (?, '2026-03-01', 'Counts', 1)", {kUnit});
    // With no unit on the copy, the date computation fails and reports the error. The save is
    // undone, so EInterval keeps 2000.
    EXPECT_FALSE(saveCopy(id, "C", 5));
    ASSERT_EQ(errors().size(), 2);
    EXPECT_EQ(errors()[1].procedure, "GetNextScheduledDate");
    EXPECT_EQ(copy(id, "EInterval").toInt(), 2000);
}

TEST_F(ServicesManagerTest, LibraryServicesInUseCannotBeDeleted)
{
    clsServicesManager manager;
    clsServices s = libraryService(1001);
    ASSERT_TRUE(manager.SaveRecord(s, "A", "tblServices"));
    exec(gcnMain,
         "INSERT INTO tblServicesPart (ServiceID, PartID) "
         "VALUES (1001, 'P1'), (1001, 'P2'), (1002, 'P1')");
    // Parts lists referring to the service do not block a delete.
    EXPECT_EQ(manager.CanDeleteServices(1001), "");
    attach("D", 1);
    // Once a unit copy of service 1001 exists, the delete is blocked and "Service Used" is named.
    EXPECT_EQ(manager.CanDeleteServices(1001), "Service Used");
    exec(gcnMain, "DELETE FROM tblServiceUsed");

    ASSERT_TRUE(manager.DeleteRecord(1001));
    EXPECT_EQ(count(gcnMain, "tblServices"), 0);
    // The delete also removed service 1001's two part rows, leaving only service 1002's row.
    EXPECT_EQ(count(gcnMain, "tblServicesPart"), 1);
    // A second delete finds nothing and returns false with the prompt, not an error report.
    EXPECT_FALSE(manager.DeleteRecord(1001));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
}

TEST_F(ServicesManagerTest, ScheduleDatesAndListsOfUnitsCopies)
{
    clsServicesManager manager;
    const qint32 id = attach("D", 1);
    ASSERT_TRUE(
        manager.SaveServiceUsedRecord(id, QDate(2026, 1, 2), QDate(2026, 1, 3), QDate(2026, 2, 4)));
    EXPECT_EQ(value(gcnMain,
                    "SELECT LastDateScheduled || LastDatePerformed || NextScheduledDate "
                    "FROM tblServiceUsed")
                  .toString(),
              "2026-01-022026-01-032026-02-04");
    // Empty dates clear all three columns to NULL.
    ASSERT_TRUE(manager.SaveServiceUsedRecord(id, {}, {}, {}));
    EXPECT_EQ(count(gcnMain,
                    "tblServiceUsed",
                    "LastDateScheduled IS NULL AND LastDatePerformed IS NULL "
                    "AND NextScheduledDate IS NULL"),
              1);

    // Cost centres are read from the gcnIndicator connection, not gcnMain.
    exec(gcnIndicator,
         "INSERT INTO tblCostCenter (CostCenterID, Description) VALUES (2, 'B'), (1, 'A')");
    const RowSet centres = manager.GetCostCenterInfo();
    ASSERT_EQ(centres.count(), 2);
    // Row "A" comes first although it was inserted second.
    EXPECT_EQ(centres.valueAt(0, "Description").toString(), "A");

    exec(gcnMain,
         "INSERT INTO tblPart (PartID, Description) "
         "VALUES ('B2', 'Belt'), ('A1', 'Axle'), ('C3', 'Cap')");
    exec(gcnMain,
         "INSERT INTO tblpartused (serviceid, partId) "
         "VALUES (9, 'B2'), (9, 'A1'), (8, 'C3')");
    // Only service 9's parts are returned, each with the description taken from tblPart, "A1"
    // first.
    const RowSet parts = manager.GetPartUsedInfo(9);
    ASSERT_EQ(parts.count(), 2);
    EXPECT_EQ(parts.columns(), (QStringList{"PartID", "Description"}));
    EXPECT_EQ(parts.valueAt(0, "PartID").toString(), "A1");
    EXPECT_TRUE(errors().isEmpty());
}
