/*
 * Tests the equipment manager in three areas: storing every column of tblEquipment, picking a new
 * key when a time-stamp key is already taken, and deleting a unit together with its rows in eleven
 * related tables and its document folder. Filler builds a record whose properties all hold
 * different values and notes the column each must reach, so expectRow can compare the stored row
 * field by field. holdRowsFor, rowsHeldFor and kAllPlaces create a unit's related rows and read
 * them back. UndeletableFile makes a document folder impossible to remove so that the message for
 * that case can be tested. The key tests pin the clock so that the generated numbers are fixed.
 */
#include "core/clock.h"
#include "core/paths.h"
#include "core/tableaccess.h"
#include "core/transaction.h"
#include "records/clsequipmentmanager.h"
#include "records/managersupport.h"
#include "recordtestsupport.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace RecordTest;

namespace {
// Fills a record with a distinct value in every property and notes what each column must then
// hold, so a property written into the wrong column shows.
struct Filler
{
    // The record being built; every setter call below also adds an entry to expected.
    clsEquipment record;
    // Maps each column name to the value that column must hold after the save. Dates are kept as
    // ISO text and numbers as numbers, and this type decides how expectRow compares them.
    QVariantMap expected;
    // A counter that every call uses and then advances, so no two properties get the same value.
    // fullRecord sets its start so that two fills differ.
    int next = 1;

    void text(void (clsEquipment::*set)(const QString &), const char *column)
    {
        // Each text value carries the column name and a quoted counter, for example EquipmentName
        // 'v1'. A value written to the wrong column shows, and so does broken quoting.
        const QString v = QStringLiteral("%1 'v%2'").arg(QLatin1String(column)).arg(next++);
        (record.*set)(v);
        expected[QLatin1String(column)] = v;
    }
    // The same counter value goes to the setter and into expected; only then is it advanced.
    void number32(void (clsEquipment::*set)(qint32), const char *column)
    {
        (record.*set)(next);
        expected[QLatin1String(column)] = next++;
    }
    // The counter is narrowed to qint16 for the setter. It stays in range because the fills here
    // start at 1 and 500 and advance fewer than eighty times each.
    void number16(void (clsEquipment::*set)(qint16), const char *column)
    {
        (record.*set)(qint16(next));
        expected[QLatin1String(column)] = next++;
    }
    // Reals get a quarter added, so a value truncated to a whole number would not compare equal.
    void real(void (clsEquipment::*set)(double), const char *column)
    {
        (record.*set)(next + 0.25);
        expected[QLatin1String(column)] = next++ + 0.25;
    }
    void date(void (clsEquipment::*set)(const QDate &), const char *column)
    {
        // Each date is a fixed start day plus the counter in days. It is noted as ISO text, the
        // form the stored column is compared in.
        const QDate d = QDate(2000, 1, 1).addDays(next++);
        (record.*set)(d);
        expected[QLatin1String(column)] = d.toString(Qt::ISODate);
    }
};

// Fills the key and every property listed below, starting the counter at firstValue. The column
// names are the table's own and do not always match the setter, for example setStickerNo writes
// StickerNumber and setLifeYear writes LifeYears.
Filler fullRecord(qint32 id, int firstValue)
{
    Filler f;
    f.next = firstValue;
    f.record.setEquipmentID(id);
    // The key does not come from the counter, so two fills with the same id address the same row.
    f.expected["EquipmentID"] = id;
    f.text(&clsEquipment::setEquipmentName, "EquipmentName");
    f.number32(&clsEquipment::setEquipmentType, "EquipmentType");
    f.number32(&clsEquipment::setEquipmentMake, "EquipmentMake");
    f.number32(&clsEquipment::setEquipmentModel, "EquipmentModel");
    f.text(&clsEquipment::setCapacity, "Capacity");
    f.text(&clsEquipment::setEquipmentYear, "EquipmentYear");
    f.text(&clsEquipment::setEquipmentSerialNo, "EquipmentSerialNo");
    f.text(&clsEquipment::setUnitNo, "UnitNo");
    f.date(&clsEquipment::setInstalledDate, "InstalledDate");
    f.text(&clsEquipment::setAttachedTo, "AttachedTo");
    f.number32(&clsEquipment::setSiteId, "SiteID");
    f.number32(&clsEquipment::setLocationID, "LocationID");
    f.number32(&clsEquipment::setCrewID, "CrewID");
    f.text(&clsEquipment::setInactive, "Inactive");
    f.number16(&clsEquipment::setLeaseOwnedLeased, "LeaseOwnedLeased");
    f.number32(&clsEquipment::setLeaseCompany, "LeaseCompany");
    f.date(&clsEquipment::setLeaseStartDate, "LeaseStartDate");
    f.date(&clsEquipment::setLeaseEndDate, "LeaseEndDate");
    f.number32(&clsEquipment::setLeasePeriod, "LeasePeriod");
    f.number32(&clsEquipment::setLeaseInterval, "LeaseInterval");
    f.real(&clsEquipment::setLeasePayment, "LeasePayment");
    f.date(&clsEquipment::setWarrantyStartDate, "WarrantyStartDate");
    f.date(&clsEquipment::setWarrantyEndDate, "WarrantyEndDate");
    f.number32(&clsEquipment::setWarrantyPeriod, "WarrantyPeriod");
    f.number32(&clsEquipment::setWarrantyInterval, "WarrantyInterval");
    f.text(&clsEquipment::setNotes, "Notes");
    f.text(&clsEquipment::setUserDefined1, "UserDefined1");
    f.text(&clsEquipment::setUserDefined2, "UserDefined2");
    f.text(&clsEquipment::setUserDefined3, "UserDefined3");
    f.text(&clsEquipment::setUserDefined4, "UserDefined4");
    f.text(&clsEquipment::setUserDefined5, "UserDefined5");
    f.text(&clsEquipment::setUserDefined6, "UserDefined6");
    f.text(&clsEquipment::setUserDefined7, "UserDefined7");
    f.text(&clsEquipment::setUserDefined8, "UserDefined8");
    f.text(&clsEquipment::setUserDefined9, "UserDefined9");
    f.text(&clsEquipment::setUserDefined10, "UserDefined10");
    f.text(&clsEquipment::setEngineSize, "EngineSize");
    f.number32(&clsEquipment::setEngineMake, "EngineMake");
    f.number32(&clsEquipment::setEngineModel, "EngineModel");
    f.text(&clsEquipment::setEngineSerialNo, "EngineSerialNo");
    f.text(&clsEquipment::setCycle, "Cycle");
    f.number32(&clsEquipment::setEngineFuelType, "EngineFuelType");
    f.number16(&clsEquipment::setVehicleOwnedLeased, "VehicleOwnedLeased");
    f.number32(&clsEquipment::setBeginingHub, "BeginingHub");
    f.text(&clsEquipment::setStateLicensed, "StateLicensed");
    f.text(&clsEquipment::setLicenseNo, "LicenseNo");
    f.text(&clsEquipment::setStickerNo, "StickerNumber");
    f.date(&clsEquipment::setLicenseRenewalDate, "LicenseRenewalDate");
    f.number16(&clsEquipment::setPermanentLicense, "PermanentLicense");
    f.date(&clsEquipment::setInspectionDate, "InspectionDate");
    f.number32(&clsEquipment::setVehicleFuelType, "VehicleFuelType");
    f.text(&clsEquipment::setTyre, "Tyre");
    f.text(&clsEquipment::setRear_Tires, "Rear_Tires");
    f.text(&clsEquipment::setWeight, "Weight");
    f.text(&clsEquipment::setVin, "Vin");
    f.number32(&clsEquipment::setBody, "Body");
    f.number32(&clsEquipment::setChassis, "Chassis");
    f.number32(&clsEquipment::setTrans, "Trans");
    f.number32(&clsEquipment::setVehicleEngineType, "VehicleEngineType");
    f.text(&clsEquipment::setVehicleEngineNo, "VehicleEngineNo");
    f.text(&clsEquipment::setVehicleColor, "VehicleColor");
    f.text(&clsEquipment::setVehicleEngineModel, "VehicleEngineModel");
    f.number32(&clsEquipment::setSupplierID, "SupplierID");
    f.text(&clsEquipment::setSupplierPartNo, "SupplierPartNo");
    f.number32(&clsEquipment::setManufactureID, "ManufactureID");
    f.text(&clsEquipment::setManufacturePartNo, "ManufacturePartNo");
    f.date(&clsEquipment::setAcquisitionDate, "Acquisitiondate");
    f.real(&clsEquipment::setAcquisitionCost, "AcquisitionCost");
    f.real(&clsEquipment::setAdditionalCost, "AdditionalCost");
    f.text(&clsEquipment::setPurchaseNotes, "PurchaseNotes");
    f.real(&clsEquipment::setTotalCost, "Totalcost");
    f.real(&clsEquipment::setSalvageValue, "SalvageValue");
    f.number16(&clsEquipment::setLifeYear, "LifeYears");
    f.text(&clsEquipment::setBar_Code, "Bar_Code");
    return f;
}

void expectRow(qint32 id, const QVariantMap &expected)
{
    // Reads the row by key through the shared table reader rather than the manager, so the check
    // does not rely on the manager's own read.
    const RowSet row = GetTableInfo("tblEquipment", {}, "EquipmentID = ?", {id});
    ASSERT_EQ(row.count(), 1);
    // The 75 entries are the key plus every property fullRecord fills. A property dropped from
    // fullRecord shrinks the map and fails here.
    ASSERT_EQ(expected.size(), 75);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QVariant stored = row.value(it.key());
        // Strings are compared as text, which also covers the dates. Integers and reals are
        // compared as doubles, so a numeric column read back in another numeric type still
        // matches.
        if (it.value().typeId() == QMetaType::QString)
            EXPECT_EQ(stored.toString(), it.value().toString()) << it.key().toStdString();
        else
            EXPECT_DOUBLE_EQ(stored.toDouble(), it.value().toDouble()) << it.key().toStdString();
    }
}

// The eight date columns, which must read as NULL when a record carries no dates.
constexpr const char *kDateColumns[] = {"InstalledDate",
                                        "LeaseStartDate",
                                        "LeaseEndDate",
                                        "WarrantyStartDate",
                                        "WarrantyEndDate",
                                        "LicenseRenewalDate",
                                        "InspectionDate",
                                        "Acquisitiondate"};

// Rows held for unit 1 and unit 2 in every table that the delete must empty for its unit.
void holdRowsFor(qint32 unit, qint32 serviceUsedId, qint32 historyLine)
{
    // Every insert binds the numbers it is given, so units saved with different ids and lines
    // never share a row.
    exec(gcnMain, "INSERT INTO tblEquipment (EquipmentID, EquipmentName) VALUES (?, 'u')", {unit});
    exec(gcnMain,
         "INSERT INTO tblEquipmentDepreciation (EquipmentID, EndofYear) VALUES (?, 2020)",
         {unit});
    exec(gcnMain, "INSERT INTO tblEquipmentCrewHistory (EquipmentID) VALUES (?)", {unit});
    // The history row takes historyLine as its ServiceUsedID, the key the part-history row below
    // uses. That part row belongs to the unit only through this row.
    exec(gcnMain,
         "INSERT INTO tblWOServiceUsedHistory (EquipmentID, ServiceUsedID) VALUES (?, ?)",
         {unit, historyLine});
    exec(gcnMain,
         "INSERT INTO tblWoPartHistory (ServiceusedID, PartID) VALUES (?, 'P')",
         {historyLine});
    // In the same way, the service-used part row is tied to the unit only through the
    // tblServiceUsed row with serviceUsedId.
    exec(gcnMain,
         "INSERT INTO tblServiceUsed (ServiceUsedID, EquipmentID) VALUES (?, ?)",
         {serviceUsedId, unit});
    exec(gcnMain,
         "INSERT INTO tblServiceUsedPart (ServiceUsedID, PartID) VALUES (?, 'P')",
         {serviceUsedId});
    exec(gcnMain, "INSERT INTO tblEquipmentPart (EquipmentID, PartID) VALUES (?, 'P')", {unit});
    exec(gcnMain, "INSERT INTO tblEquipmentCount (EquipmentID, CountValue) VALUES (?, 5)", {unit});
    exec(gcnMain, "INSERT INTO tblEquipmentImage (EquipmentID, ImageName) VALUES (?, 'i')", {unit});
    exec(gcnMain,
         "INSERT INTO tblEquipmentDocument (EquipmentId, DocumentName) VALUES (?, 'd')",
         {unit});
    exec(gcnMain, "INSERT INTO tblEquipmentScan (EquipmentID, ScanStatus) VALUES (?, 's')", {unit});
}

// The rows held for one unit, table by table.
QStringList rowsHeldFor(qint32 unit, qint32 serviceUsedId, qint32 historyLine)
{
    // Pairs each table with the column and key that tie its row to the unit. The order is
    // kAllPlaces' order, so the returned list can be compared with it directly.
    const struct
    {
        const char *table;
        const char *where;
        qint32 key;
    } places[] = {
        {"tblEquipment", "EquipmentID = ?", unit},
        {"tblEquipmentDepreciation", "EquipmentID = ?", unit},
        {"tblEquipmentCrewHistory", "EquipmentID = ?", unit},
        {"tblWOServiceUsedHistory", "EquipmentID = ?", unit},
        {"tblWoPartHistory", "ServiceusedID = ?", historyLine},
        {"tblServiceUsed", "EquipmentID = ?", unit},
        {"tblServiceUsedPart", "ServiceUsedID = ?", serviceUsedId},
        {"tblEquipmentPart", "EquipmentID = ?", unit},
        {"tblEquipmentCount", "EquipmentID = ?", unit},
        {"tblEquipmentImage", "EquipmentID = ?", unit},
        {"tblEquipmentDocument", "EquipmentId = ?", unit},
        {"tblEquipmentScan", "EquipmentID = ?", unit},
    };
    QStringList held;
    for (const auto &p : places) {
        // A table is listed when any of its rows matches, so the result follows this array's
        // order.
        if (count(gcnMain, p.table, p.where, {p.key}) > 0)
            held << QLatin1String(p.table);
    }
    return held;
}

// Every table holdRowsFor fills, in rowsHeldFor's order; a unit that still holds all its rows
// gives exactly this list.
const QStringList kAllPlaces{"tblEquipment",
                             "tblEquipmentDepreciation",
                             "tblEquipmentCrewHistory",
                             "tblWOServiceUsedHistory",
                             "tblWoPartHistory",
                             "tblServiceUsed",
                             "tblServiceUsedPart",
                             "tblEquipmentPart",
                             "tblEquipmentCount",
                             "tblEquipmentImage",
                             "tblEquipmentDocument",
                             "tblEquipmentScan"};

void makeDocumentFolder(qint32 unit)
{
    // The folder path comes from the manager itself, so the test uses the same location the delete
    // will look at.
    const QString folder = clsEquipment_Manager::DocumentFolder(unit);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file is created empty and closed when it goes out of scope; its presence is what makes
    // the folder non-empty.
    QFile file(folder + "/manual.pdf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Keeps a file from being deleted: read-only folder for an ordinary user, the immutable flag
// for root (who ignores permissions).
class UndeletableFile
{
public:
    explicit UndeletableFile(const QString &folder)
        : m_folder(folder)
        , m_file(folder + "/manual.pdf")
    {
        // Without write permission on the folder, an ordinary user cannot remove entries from it,
        // so the file stays. m_held records whether the permission change succeeded.
        if (geteuid() != 0) {
            m_held = QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        // Root ignores permission bits, so the file itself is marked immutable instead. This fails
        // where the file system or the process cannot set the flag, and m_held then stays false.
        m_held = setImmutable(true);
    }
    ~UndeletableFile()
    {
        // Only a change that was actually made is undone. The folder gets back read, write and
        // execute for its owner, or the immutable flag is cleared, so the folder can be removed
        // afterwards.
        if (!m_held)
            return;
        if (geteuid() != 0)
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else
            setImmutable(false);
    }
    bool held() const { return m_held; }

private:
    // Sets or clears the immutable flag on the file. It returns true only when the flags were both
    // read and written back, and false when the file cannot be opened.
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The current flags are read first, so only the immutable bit changes and any other flags
        // on the file are kept.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_folder;
    QString m_file;
    bool m_held = false;
};
} // namespace

class EquipmentTest : public DatabaseTest
{
protected:
    clsEquipment_Manager m_manager;
};

TEST_F(EquipmentTest, EveryPropertyReachesItsColumnOnInsertAndUpdate)
{
    // The unit number is given with spaces around it, and the row must hold it trimmed.
    Filler f = fullRecord(101, 1);
    f.record.setUnitNo("  AB12 ");
    f.expected["UnitNo"] = "AB12";
    ASSERT_TRUE(m_manager.SaveRecord(f.record, "A"));
    // The caller's record keeps its untrimmed value; only the stored copy is trimmed.
    EXPECT_EQ(f.record.UnitNo(), "  AB12 ");
    expectRow(101, f.expected);

    // A second fill starting at 500 gives every property a new value under the same key. The
    // update must overwrite every column and still leave a single row.
    Filler g = fullRecord(101, 500);
    ASSERT_TRUE(m_manager.SaveRecord(g.record, "M"));
    expectRow(101, g.expected);
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 1);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(EquipmentTest, AFreshRecordStoresEmptiesZerosAndNoDates)
{
    // A default-constructed record: key 0, empty texts, zero numbers and no dates.
    clsEquipment fresh;
    ASSERT_TRUE(m_manager.SaveRecord(fresh, "A"));
    const RowSet row = GetTableInfo("tblEquipment");
    ASSERT_EQ(row.count(), 1);
    EXPECT_EQ(row.value("EquipmentID").toInt(), 0);
    EXPECT_EQ(row.value("EquipmentName").toString(), "");
    EXPECT_EQ(row.value("VehicleOwnedLeased").toInt(), 0);
    // Each date column of the fresh row must be NULL, not an empty string or a zero date.
    for (const char *column : kDateColumns)
        EXPECT_TRUE(row.value(column).isNull()) << column;

    // Dates cleared again by an update are stored as no date too.
    Filler f = fullRecord(0, 1);
    // Key 0 matches the fresh row, so this update fills every date. The next update, made with the
    // fresh record, must clear them all.
    ASSERT_TRUE(m_manager.SaveRecord(f.record, "M"));
    ASSERT_TRUE(m_manager.SaveRecord(fresh, "M"));
    // Joining the eight names with this separator and adding the suffix gives "A IS NOT NULL OR B
    // IS NOT NULL ... OR H IS NOT NULL", which counts rows that still hold any date.
    const QString anyDate =
        QStringList(std::begin(kDateColumns), std::end(kDateColumns)).join(" IS NOT NULL OR ");
    EXPECT_EQ(count(gcnMain, "tblEquipment", anyDate + " IS NOT NULL"), 0);
}

TEST_F(EquipmentTest, ATakenKeyIsRetriedOnceUnderANewTimeStamp)
{
    // The key the save will ask for is already taken by another row.
    exec(gcnMain,
         "INSERT INTO tblEquipment (EquipmentID, EquipmentName) VALUES (305090702, 'old')");
    // The clock is pinned so the retried key is predictable; the next test shows that this clock
    // makes the generator give 305090703.
    Clock::set([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)); });
    clsEquipment unit;
    unit.setEquipmentID(305090702);
    unit.setEquipmentName("new");
    // The add collides on 305090702, retries once and succeeds with 305090703. The new key is
    // written back into the caller's record, and the old row is untouched.
    ASSERT_TRUE(m_manager.SaveRecord(unit, "A"));
    EXPECT_EQ(unit.EquipmentID(), 305090703);
    EXPECT_EQ(value(gcnMain, "SELECT EquipmentName FROM tblEquipment WHERE EquipmentID = 305090703")
                  .toString(),
              "new");
    EXPECT_EQ(value(gcnMain, "SELECT EquipmentName FROM tblEquipment WHERE EquipmentID = 305090702")
                  .toString(),
              "old");
    EXPECT_TRUE(errors().isEmpty());
}

// Two workstations save a new unit in the same second: both take the clock's stamp, and the one
// that comes second takes the number after it.
TEST_F(EquipmentTest, AStampTakenInTheSameSecondIsFollowedByTheNextNumber)
{
    // Both generator calls read the same pinned second, so both return the same stamp. The first
    // save takes it, and the second collides and moves to the next number, 305090704.
    Clock::set([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)); });
    clsEquipment first;
    first.setEquipmentID(GenrateUniqueID());
    ASSERT_TRUE(m_manager.SaveRecord(first, "A"));
    clsEquipment second;
    second.setEquipmentID(GenrateUniqueID());
    ASSERT_TRUE(m_manager.SaveRecord(second, "A"));
    EXPECT_EQ(first.EquipmentID(), 305090703);
    EXPECT_EQ(second.EquipmentID(), 305090704);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(EquipmentTest, ASecondConflictFailsAndLeavesTheRecordAsItWas)
{
    // Both the given key and the one the retry will take are occupied, so the single retry
    // collides as well.
    exec(gcnMain, "INSERT INTO tblEquipment (EquipmentID) VALUES (305090702), (305090703)");
    Clock::set([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)); });
    clsEquipment unit;
    unit.setEquipmentID(305090702);
    // The failure restores the caller's key, logs one error with this module, procedure and
    // number, writes no row and leaves no transaction open.
    EXPECT_FALSE(m_manager.SaveRecord(unit, "A"));
    EXPECT_EQ(unit.EquipmentID(), 305090702);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "Class Equipment manager");
    EXPECT_EQ(errors()[0].procedure, "SaveRecord");
    EXPECT_EQ(errors()[0].number, 1555);
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 2);
    EXPECT_FALSE(gblnTransaction);
}

TEST_F(EquipmentTest, AnUpdateNeverRetriesAndNeverChangesTheKey)
{
    Clock::set([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3)); });
    clsEquipment unit;
    unit.setEquipmentID(77);
    // An update of a missing key is reported in plain words as a gone record, not as an error. It
    // never adds a row and never picks a new key.
    EXPECT_FALSE(m_manager.SaveRecord(unit, "M"));
    EXPECT_EQ(unit.EquipmentID(), 77);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 0);
}

TEST_F(EquipmentTest, ALockedFileFailsTheSave)
{
    failBusyAtOnce(gcnMain);
    clsEquipment unit;
    unit.setEquipmentID(1);
    {
        // The lock is held only while the save runs. expectLockedOut then checks what was
        // reported, and no row and no open transaction may remain.
        FileLock lock(DataRoot::mainDbPath());
        EXPECT_FALSE(m_manager.SaveRecord(unit, "A"));
    }
    expectLockedOut();
    EXPECT_FALSE(gblnTransaction);
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 0);
}

TEST_F(EquipmentTest, ASaveInsideTheScreensEditIsUndoneWithIt)
{
    clsEquipment unit;
    unit.setEquipmentID(1);
    {
        // Inside the edit transaction the save neither commits nor ends it, so leaving the scope
        // without a commit removes the unit.
        TransactionScope edit;
        ASSERT_TRUE(m_manager.SaveRecord(unit, "A"));
        EXPECT_TRUE(gblnTransaction);
    }
    EXPECT_EQ(count(gcnMain, "tblEquipment"), 0);
}

TEST_F(EquipmentTest, DeleteRemovesEverythingHeldForTheUnitAndNothingElse)
{
    // Sets up two units with distinct service-used and history keys, each with a document folder,
    // so the test can check that deleting unit 1 leaves unit 2 whole.
    holdRowsFor(1, 10, 100);
    holdRowsFor(2, 20, 200);
    makeDocumentFolder(1);
    makeDocumentFolder(2);
    // The delete empties all twelve places for unit 1 and removes its folder. Unit 2's rows and
    // folder stay, no transaction is left open and no message is shown.
    ASSERT_TRUE(m_manager.DeleteRecord(1));
    EXPECT_EQ(rowsHeldFor(1, 10, 100), QStringList());
    EXPECT_EQ(rowsHeldFor(2, 20, 200), kAllPlaces);
    EXPECT_FALSE(QDir(clsEquipment_Manager::DocumentFolder(1)).exists());
    EXPECT_TRUE(QDir(clsEquipment_Manager::DocumentFolder(2)).exists());
    EXPECT_FALSE(gblnTransaction);
    EXPECT_TRUE(prompts().messages().isEmpty());

    // A unit without a document folder goes without a message.
    ASSERT_TRUE(QDir(clsEquipment_Manager::DocumentFolder(2)).removeRecursively());
    ASSERT_TRUE(m_manager.DeleteRecord(2));
    EXPECT_EQ(rowsHeldFor(2, 20, 200), QStringList());
    EXPECT_TRUE(prompts().messages().isEmpty());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(EquipmentTest, AFailedDeleteKeepsEveryRowAndTheFolder)
{
    holdRowsFor(1, 10, 100);
    makeDocumentFolder(1);
    // The last table of the cascade refuses, after all others have been emptied.
    TestSql::refuse(gcnMain, "keep_scans", "DELETE", "tblEquipmentScan", "scans are kept");
    // The refusal comes after the other tables were emptied, yet all of them hold their rows
    // again, so the delete runs as one unit. The folder is also still there, so it is not removed
    // before the rows are committed.
    EXPECT_FALSE(m_manager.DeleteRecord(1));
    EXPECT_EQ(rowsHeldFor(1, 10, 100), kAllPlaces);
    EXPECT_TRUE(QFile::exists(clsEquipment_Manager::DocumentFolder(1) + "/manual.pdf"));
    EXPECT_FALSE(gblnTransaction);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0].module, "Class Equipment manager");
    EXPECT_EQ(errors()[0].procedure, "DeleteRecord");

    // So does the delete of a unit that no longer exists, told in plain words.
    prompts().clear();
    // Unit 3 was never created, so the error count stays at the earlier single error and the
    // prompt is shown instead.
    EXPECT_FALSE(m_manager.DeleteRecord(3));
    EXPECT_EQ(errors().size(), 1);
    EXPECT_EQ(prompts().texts(),
              QStringList{"The record no longer exists; it may have been deleted."});
}

TEST_F(EquipmentTest, ADeleteInsideTheCallersTransactionNeverEndsIt)
{
    holdRowsFor(1, 10, 100);
    makeDocumentFolder(1);
    {
        // The caller's transaction is already open, so the delete works inside it and leaves it
        // open.
        TransactionScope edit;
        ASSERT_TRUE(edit.started());
        ASSERT_TRUE(m_manager.DeleteRecord(1));
        EXPECT_TRUE(gblnTransaction);
        EXPECT_EQ(rowsHeldFor(1, 10, 100), QStringList());
        // The documents stay until the caller's commit; here the caller abandons its edit.
        EXPECT_TRUE(QDir(clsEquipment_Manager::DocumentFolder(1)).exists());
    }
    // Abandoning the edit brings every row back, and the folder, never touched, still goes with
    // them.
    EXPECT_EQ(rowsHeldFor(1, 10, 100), kAllPlaces);
    EXPECT_TRUE(QDir(clsEquipment_Manager::DocumentFolder(1)).exists());
}

TEST_F(EquipmentTest, AFolderThatCannotBeRemovedIsNamedAndTheRowsStayDeleted)
{
    holdRowsFor(1, 10, 100);
    makeDocumentFolder(1);
    const QString folder = clsEquipment_Manager::DocumentFolder(1);
    // Makes the folder impossible to remove; on file systems that cannot do this the test is
    // skipped.
    UndeletableFile keep(folder);
    if (!keep.held())
        GTEST_SKIP() << "this file system cannot keep a file from being deleted";
    // The delete still succeeds and the rows are gone. A single Ok message names the folder path
    // in quotes so the user can remove it by hand.
    ASSERT_TRUE(m_manager.DeleteRecord(1));
    EXPECT_EQ(rowsHeldFor(1, 10, 100), QStringList());
    ASSERT_EQ(prompts().messages().size(), 1);
    EXPECT_EQ(prompts().messages()[0].text,
              "Unable to delete the folder. Some files are in use.\nYou can delete the folder "
              "manually\n\"" +
                  folder + "\"");
    EXPECT_EQ(prompts().messages()[0].buttons, Prompter::Buttons::Ok);
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(EquipmentTest, OnlyAWorkOrderRefusesTheDelete)
{
    holdRowsFor(1, 10, 100);
    // Unit 1 holds rows in every related table, yet the check names no place, because those rows
    // are deleted with the unit rather than blocking it.
    EXPECT_EQ(m_manager.CanDeleteEquipment(1), "");
    // A work order for the unit is the place that refuses, named WorkOrder; it does not affect
    // unit 2.
    exec(gcnMain, "INSERT INTO tblWorkorder (EquipmentID) VALUES (1)");
    EXPECT_EQ(m_manager.CanDeleteEquipment(1), "WorkOrder");
    EXPECT_EQ(m_manager.CanDeleteEquipment(2), "");
    // With the main connection closed the check fails and returns no value at all. Callers must
    // treat that as a refusal, distinct from the empty string that means the unit is free.
    gcnMain.close();
    EXPECT_EQ(m_manager.CanDeleteEquipment(2), std::nullopt) << "refused, and no place named";
}
