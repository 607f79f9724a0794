/*
 * Writes tblEquipment rows from a clsEquipment and deletes a unit together with the rows held for
 * it, all through gcnMain inside inTransaction. A single column table drives both statements:
 * insertUnit binds every column, while updateUnit binds all but the key and passes the key and the
 * version read to updateLoaded. DeleteRecord claims the unit's services, then removes the unit
 * row, then its dependent rows. Only after a commit that this call owns does it clear the unit's
 * document folder. That clearing step touches only regular files that SafeFiles accepts inside the
 * data root.
 */
#include "records/clsequipmentmanager.h"

#include "core/paths.h"
#include "core/prompter.h"
#include "core/rowclaims.h"
#include "core/safefiles.h"
#include "core/tableaccess.h"
#include "core/transaction.h"
#include "records/managersupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ManagerSupport;

namespace {
// Module name that every failure reported from this file carries.
const QString kModule = QStringLiteral("Class Equipment manager");

// Pairs a tblEquipment column name with the getter that supplies its bound value.
struct Column
{
    // Column name exactly as it appears in the statement; several differ from the property name
    // (SiteID, StickerNumber, Acquisitiondate, Totalcost, LifeYears).
    const char *name;
    // Captureless lambda that reads one property; it converts to this plain function pointer.
    QVariant (*value)(const clsEquipment &);
};

// Every column of tblEquipment with the property that fills it, in statement order; the key
// comes first. The unit number is stored without outer blanks.
// clang-format off
const Column kColumns[] = {
    {"EquipmentID", [](const clsEquipment &e) -> QVariant { return e.EquipmentID(); }},
    {"EquipmentName", [](const clsEquipment &e) -> QVariant { return e.EquipmentName(); }},
    {"EquipmentType", [](const clsEquipment &e) -> QVariant { return e.EquipmentType(); }},
    {"EquipmentMake", [](const clsEquipment &e) -> QVariant { return e.EquipmentMake(); }},
    {"EquipmentModel", [](const clsEquipment &e) -> QVariant { return e.EquipmentModel(); }},
    {"Capacity", [](const clsEquipment &e) -> QVariant { return e.Capacity(); }},
    {"EquipmentYear", [](const clsEquipment &e) -> QVariant { return e.EquipmentYear(); }},
    {"Bar_Code", [](const clsEquipment &e) -> QVariant { return e.Bar_Code(); }},
    {"EquipmentSerialNo", [](const clsEquipment &e) -> QVariant { return e.EquipmentSerialNo(); }},
    {"UnitNo", [](const clsEquipment &e) -> QVariant { return e.UnitNo().trimmed(); }},
    {"InstalledDate", [](const clsEquipment &e) -> QVariant { return e.InstalledDate(); }},
    {"AttachedTo", [](const clsEquipment &e) -> QVariant { return e.AttachedTo(); }},
    {"SiteID", [](const clsEquipment &e) -> QVariant { return e.SiteId(); }},
    {"LocationID", [](const clsEquipment &e) -> QVariant { return e.LocationID(); }},
    {"CrewID", [](const clsEquipment &e) -> QVariant { return e.CrewID(); }},
    {"Inactive", [](const clsEquipment &e) -> QVariant { return e.Inactive(); }},
    {"LeaseOwnedLeased", [](const clsEquipment &e) -> QVariant { return e.LeaseOwnedLeased(); }},
    {"LeaseCompany", [](const clsEquipment &e) -> QVariant { return e.LeaseCompany(); }},
    {"LeaseStartDate", [](const clsEquipment &e) -> QVariant { return e.LeaseStartDate(); }},
    {"LeaseEndDate", [](const clsEquipment &e) -> QVariant { return e.LeaseEndDate(); }},
    {"LeasePeriod", [](const clsEquipment &e) -> QVariant { return e.LeasePeriod(); }},
    {"LeaseInterval", [](const clsEquipment &e) -> QVariant { return e.LeaseInterval(); }},
    {"LeasePayment", [](const clsEquipment &e) -> QVariant { return e.LeasePayment(); }},
    {"WarrantyStartDate", [](const clsEquipment &e) -> QVariant { return e.WarrantyStartDate(); }},
    {"WarrantyEndDate", [](const clsEquipment &e) -> QVariant { return e.WarrantyEndDate(); }},
    {"WarrantyPeriod", [](const clsEquipment &e) -> QVariant { return e.WarrantyPeriod(); }},
    {"WarrantyInterval", [](const clsEquipment &e) -> QVariant { return e.WarrantyInterval(); }},
    {"Notes", [](const clsEquipment &e) -> QVariant { return e.Notes(); }},
    {"UserDefined1", [](const clsEquipment &e) -> QVariant { return e.UserDefined1(); }},
    {"UserDefined2", [](const clsEquipment &e) -> QVariant { return e.UserDefined2(); }},
    {"UserDefined3", [](const clsEquipment &e) -> QVariant { return e.UserDefined3(); }},
    {"UserDefined4", [](const clsEquipment &e) -> QVariant { return e.UserDefined4(); }},
    {"UserDefined5", [](const clsEquipment &e) -> QVariant { return e.UserDefined5(); }},
    {"UserDefined6", [](const clsEquipment &e) -> QVariant { return e.UserDefined6(); }},
    {"UserDefined7", [](const clsEquipment &e) -> QVariant { return e.UserDefined7(); }},
    {"UserDefined8", [](const clsEquipment &e) -> QVariant { return e.UserDefined8(); }},
    {"UserDefined9", [](const clsEquipment &e) -> QVariant { return e.UserDefined9(); }},
    {"UserDefined10", [](const clsEquipment &e) -> QVariant { return e.UserDefined10(); }},
    {"EngineSize", [](const clsEquipment &e) -> QVariant { return e.EngineSize(); }},
    {"EngineMake", [](const clsEquipment &e) -> QVariant { return e.EngineMake(); }},
    {"EngineModel", [](const clsEquipment &e) -> QVariant { return e.EngineModel(); }},
    {"EngineSerialNo", [](const clsEquipment &e) -> QVariant { return e.EngineSerialNo(); }},
    {"Cycle", [](const clsEquipment &e) -> QVariant { return e.Cycle(); }},
    {"EngineFuelType", [](const clsEquipment &e) -> QVariant { return e.EngineFuelType(); }},
    {"VehicleOwnedLeased", [](const clsEquipment &e) -> QVariant { return e.VehicleOwnedLeased(); }},
    {"BeginingHub", [](const clsEquipment &e) -> QVariant { return e.BeginingHub(); }},
    {"StateLicensed", [](const clsEquipment &e) -> QVariant { return e.StateLicensed(); }},
    {"LicenseNo", [](const clsEquipment &e) -> QVariant { return e.LicenseNo(); }},
    {"StickerNumber", [](const clsEquipment &e) -> QVariant { return e.StickerNo(); }},
    {"LicenseRenewalDate", [](const clsEquipment &e) -> QVariant { return e.LicenseRenewalDate(); }},
    {"PermanentLicense", [](const clsEquipment &e) -> QVariant { return e.PermanentLicense(); }},
    {"InspectionDate", [](const clsEquipment &e) -> QVariant { return e.InspectionDate(); }},
    {"VehicleFuelType", [](const clsEquipment &e) -> QVariant { return e.VehicleFuelType(); }},
    {"Tyre", [](const clsEquipment &e) -> QVariant { return e.Tyre(); }},
    {"Rear_Tires", [](const clsEquipment &e) -> QVariant { return e.Rear_Tires(); }},
    {"Weight", [](const clsEquipment &e) -> QVariant { return e.Weight(); }},
    {"Vin", [](const clsEquipment &e) -> QVariant { return e.Vin(); }},
    {"Body", [](const clsEquipment &e) -> QVariant { return e.Body(); }},
    {"Chassis", [](const clsEquipment &e) -> QVariant { return e.Chassis(); }},
    {"Trans", [](const clsEquipment &e) -> QVariant { return e.Trans(); }},
    {"VehicleEngineType", [](const clsEquipment &e) -> QVariant { return e.VehicleEngineType(); }},
    {"VehicleEngineNo", [](const clsEquipment &e) -> QVariant { return e.VehicleEngineNo(); }},
    {"VehicleColor", [](const clsEquipment &e) -> QVariant { return e.VehicleColor(); }},
    {"VehicleEngineModel", [](const clsEquipment &e) -> QVariant { return e.VehicleEngineModel(); }},
    {"SupplierID", [](const clsEquipment &e) -> QVariant { return e.SupplierID(); }},
    {"SupplierPartNo", [](const clsEquipment &e) -> QVariant { return e.SupplierPartNo(); }},
    {"ManufactureID", [](const clsEquipment &e) -> QVariant { return e.ManufactureID(); }},
    {"ManufacturePartNo", [](const clsEquipment &e) -> QVariant { return e.ManufacturePartNo(); }},
    {"Acquisitiondate", [](const clsEquipment &e) -> QVariant { return e.AcquisitionDate(); }},
    {"AcquisitionCost", [](const clsEquipment &e) -> QVariant { return e.AcquisitionCost(); }},
    {"AdditionalCost", [](const clsEquipment &e) -> QVariant { return e.AdditionalCost(); }},
    {"PurchaseNotes", [](const clsEquipment &e) -> QVariant { return e.PurchaseNotes(); }},
    {"Totalcost", [](const clsEquipment &e) -> QVariant { return e.TotalCost(); }},
    {"SalvageValue", [](const clsEquipment &e) -> QVariant { return e.SalvageValue(); }},
    {"LifeYears", [](const clsEquipment &e) -> QVariant { return e.LifeYear(); }},};
// clang-format on

Status insertUnit(const clsEquipment &e)
{
    // Names and values are appended in the same loop, so the n-th placeholder always binds the
    // n-th column.
    QStringList names;
    QVariantList values;
    // Walks the whole table, key included, because a new row needs its EquipmentID.
    for (const Column &c : kColumns) {
        names << QLatin1String(c.name);
        values << c.value(e);
    }
    // One "?" per name, joined the same way: with columns A, B, C this gives "INSERT INTO
    // tblEquipment (A, B, C) VALUES (?, ?, ?)".
    const QString sql =
        QStringLiteral("INSERT INTO tblEquipment (%1) VALUES (%2)")
            .arg(names.join(QStringLiteral(", ")),
                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // The insert's status goes back unchanged, so retryOnKeyConflict in SaveRecord can see a
    // failure and act on it.
    return changeExactlyOneRow(gcnMain.db(), sql, values);
}

// Builds the SET list from every column after the first, then hands the key and version to
// updateLoaded, which builds and runs the statement.
Status updateUnit(const clsEquipment &e)
{
    QStringList assignments;
    QVariantList values;
    // subspan(1) skips EquipmentID, which is the first entry of kColumns, so the key is never
    // assigned here; it only locates the row.
    for (const Column &c : std::span(kColumns).subspan(1)) {
        assignments << QLatin1String(c.name) + QStringLiteral(" = ?");
        values << c.value(e);
    }
    // RowVersion is passed as read; an empty optional is what a record not loaded from its row
    // carries.
    return updateLoaded(gcnMain.db(),
                        QStringLiteral("tblEquipment"),
                        QStringLiteral("EquipmentID"),
                        e.EquipmentID(),
                        assignments.join(QStringLiteral(", ")),
                        values,
                        e.RowVersion());
}

// What is held for a unit, deleted with it. The parts of the unit's service history and of its
// attached services are found through their owners, so they go first.
const char *const kDependentRows[] = {
    "DELETE FROM tblEquipmentDepreciation WHERE EquipmentID = ?",
    "DELETE FROM tblEquipmentCrewHistory WHERE EquipmentID = ?",
    "DELETE FROM tblWoPartHistory WHERE ServiceusedID IN "
    "(SELECT ServiceUsedID FROM tblWOServiceUsedHistory WHERE EquipmentID = ?)",
    "DELETE FROM tblWOServiceUsedHistory WHERE EquipmentID = ?",
    "DELETE FROM tblServiceUsedPart WHERE ServiceUsedID IN "
    "(SELECT ServiceUsedID FROM tblServiceUsed WHERE EquipmentID = ?)",
    "DELETE FROM tblServiceUsed WHERE EquipmentID = ?",
    "DELETE FROM tblEquipmentPart WHERE EquipmentID = ?",
    "DELETE FROM tblEquipmentCount WHERE EquipmentID = ?",
    "DELETE FROM tblEquipmentImage WHERE EquipmentID = ?",
    "DELETE FROM tblEquipmentDocument WHERE EquipmentId = ?",
    "DELETE FROM tblEquipmentScan WHERE EquipmentID = ?",
};
} // namespace

// Returns true only when the statement ran without a reported failure. On an insert the object's
// EquipmentID may come back changed to the stamp that was actually stored.
bool clsEquipment_Manager::SaveRecord(clsEquipment &objEquipment, const QString &strMode)
{
    // Kept so a failed save leaves the caller's object with the key it came in with, not a stamp
    // that no row holds.
    const qint32 originalKey = objEquipment.EquipmentID();
    // Runs in an immediately invoked lambda so that every exit path, including a bad mode, reaches
    // the single report below.
    Status s = [&]() -> Status {
        auto mode = parseMode(strMode);
        // An unknown mode fails before any transaction is opened, so nothing is written.
        if (!mode)
            return mode.error();
        // Modify does not retry: a conflict or a version mismatch simply fails.
        if (mode.value() == Mode::Modify)
            return inTransaction([&] { return updateUnit(objEquipment); });
        // Every other mode that parseMode accepts inserts. On a key conflict the second lambda
        // replaces the key with newStamp(current key) before the insert is tried again.
        return inTransaction([&] {
            return retryOnKeyConflict(
                [&] { return insertUnit(objEquipment); },
                [&] { objEquipment.setEquipmentID(newStamp(objEquipment.EquipmentID())); });
        });
    }();
    // Restores the key first, so the object is consistent again before the failure is reported.
    if (!s) {
        objEquipment.setEquipmentID(originalKey);
        report(kModule, QStringLiteral("SaveRecord"), s.error());
    }
    return s.ok();
}

// Returns false after a reported failure; in that case the document folder is left as it was.
bool clsEquipment_Manager::DeleteRecord(qint32 lngEquipmentID)
{
    // The folder goes only with a commit of our own: a caller's transaction may still be undone.
    const bool ownTransaction = !gblnTransaction;
    // The claim, the unit row and the dependent rows all share one transaction, so a failure at
    // any step writes none of them.
    Status s = inTransaction([&] {
        // Handle taken once and reused by every statement in the transaction.
        const QSqlDatabase db = gcnMain.db();
        // The unit's services go with it: taken before the unit, in the order every writer keeps
        // (an import that dates them and then moves the unit to another crew takes them so).
        if (Status services = Claims::claim(Claims::Kind::Services,
                                            {QStringLiteral("EquipmentID = ?"), {lngEquipmentID}},
                                            Claims::Hold::Removal);
            !services)
            return services;
        // The unit row goes before its dependents; if this delete does not succeed, the loop below
        // never runs.
        if (Status unit = changeExactlyOneRow(
                db,
                QStringLiteral("DELETE FROM tblEquipment WHERE EquipmentID = ?"),
                {lngEquipmentID});
            !unit)
            return unit;
        // Runs in the table's order, which puts part rows ahead of the service rows that their
        // subqueries search, with the key bound to every "?".
        for (const char *sql : kDependentRows) {
            // executeAny is used here, so a table holding no rows for the unit does not stop the
            // loop.
            if (Status rows = executeAny(db, QLatin1String(sql), {lngEquipmentID}); !rows)
                return rows;
        }
        // Reached only when the claim, the unit delete and every dependent delete succeeded.
        return success();
    });
    // The folder is skipped on failure, so files stay for a unit whose row still exists.
    if (!s) {
        report(kModule, QStringLiteral("DeleteRecord"), s.error());
        return false;
    }
    if (ownTransaction)
        RemoveDocumentFolder(lngEquipmentID);
    return true;
}

// Checks whether a unit is still in use by asking firstUse about its single table, work orders;
// the result of firstUse is returned unchanged.
std::optional<QString> clsEquipment_Manager::CanDeleteEquipment(qint32 lngValue)
{
    // Table, column and label of the one place that is checked for the unit's key.
    static constexpr UseTest kUses[] = {{"tblWorkorder", "EquipmentID", "WorkOrder"}};
    // The key goes as decimal text: 1234 becomes "1234".
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}

// Path is the document root plus "/" and the decimal key, so key 1234 gives "<doc folder>/1234".
QString clsEquipment_Manager::DocumentFolder(qint32 lngEquipmentID)
{
    // Built the same way for every call, so DeleteRecord and any other caller resolve the same
    // folder for a given unit.
    return DataRoot::path(DataRoot::kDocFolder) + QLatin1Char('/') +
           QString::number(lngEquipmentID);
}

// Only regular files directly in the folder are deleted, each looked at first, so that a link
// (the folder itself, or a file in it) never leads the delete out of the data root.
void clsEquipment_Manager::RemoveDocumentFolder(qint32 lngEquipmentID)
{
    // Resolved once; the check, the listing and the final rmdir all use this same path.
    const QString folder = DocumentFolder(lngEquipmentID);
    // A folder that SafeFiles rejects is left untouched, and the user is warned with the reason.
    if (Status usable = SafeFiles::checkInDataRoot(folder, SafeFiles::Kind::Folder); !usable) {
        prompter().inform(QStringLiteral("The unit's documents were not deleted: %1.")
                              .arg(usable.error().description),
                          Prompter::Icon::Warning);
        return;
    }
    // A missing folder means there is nothing to remove; it returns silently without any message.
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Starts true and stays false from the first entry that is not a regular file or cannot be
    // removed.
    bool emptied = true;
    // Hidden and system entries are listed too; left out, they would keep the folder non-empty and
    // rmdir would fail.
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Anything SafeFiles does not accept as a file in the data root, such as a subfolder or a
        // link, is kept and counts as a failure.
        const bool regular =
            SafeFiles::checkInDataRoot(entry.filePath(), SafeFiles::Kind::File).ok();
        // emptied is tested last, so each later regular file is still removed after an earlier
        // entry failed.
        emptied = regular && QFile::remove(entry.filePath()) && emptied;
    }
    // rmdir is tried only once every entry has gone; a folder still holding anything stays.
    if (emptied && dir.rmdir(folder))
        return;
    // Reached when any entry stayed or rmdir failed, giving the user the native path so the folder
    // can be deleted by hand.
    prompter().inform(QStringLiteral("Unable to delete the folder. Some files are in use.\n"
                                     "You can delete the folder manually\n\"%1\"")
                          .arg(QDir::toNativeSeparators(folder)),
                      Prompter::Icon::None);
}
