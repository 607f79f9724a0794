/*
 * Stores and reads a unit's pictures as whole byte arrays in tblEquipmentImage. Reads query
 * directly and report a failure through HandleError, returning nullopt so the caller can tell it
 * apart from an empty result. Inserts and deletes go through write(), which runs one statement
 * inside a TransactionScope and commits only if the statement succeeded. Picture files from disk
 * are read with a size cap of kLargestPicture.
 */
#include "equipment/equipmentpictures.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/safefiles.h"
#include "core/transaction.h"

namespace EquipmentPictures {
namespace {

// Runs one write inside the open edit (as a savepoint) or as a transaction of its own.
Status write(const QString &sql, const QVariantList &binds)
{
    TransactionScope scope;
    // If the scope could not start, its status is returned and the statement never runs.
    if (!scope.started())
        return scope.started();
    auto done = Sql::execute(gcnMain.db(), sql, binds);
    // Returning here skips commit(), so the scope ends uncommitted.
    if (!done)
        return done.error();
    // The commit's own status is the result, so a failed commit also counts as a failed write.
    return scope.commit();
}

} // namespace

Result<QByteArray> readPictureFile(const QString &path)
{
    return SafeFiles::readRegularFile(path, kLargestPicture, SafeFiles::Links::Followed);
}

std::optional<QByteArray> pictureBytes(qint32 equipmentId, const QString &name)
{
    auto rows = Sql::select(gcnMain.db(),
                            QStringLiteral("SELECT ImageData FROM tblEquipmentImage WHERE "
                                           "ImageName = ? AND EquipmentID = ?"),
                            {name, equipmentId});
    if (!rows) {
        HandleError(
            QStringLiteral("Equipment"), QStringLiteral("LoadEquipmentPicture"), rows.error());
        return std::nullopt;
    }
    // With no matching row, an empty array, not nullopt, reports that there is no picture.
    if (rows.value().isEmpty())
        return QByteArray();
    // Only the first row is read; the name and unit pick one picture.
    return rows.value().valueAt(0, QStringLiteral("ImageData")).toByteArray();
}

std::optional<bool> nameTaken(qint32 equipmentId, const QString &name)
{
    auto count = Sql::selectValue(gcnMain.db(),
                                  QStringLiteral("SELECT count(*) FROM tblEquipmentImage WHERE "
                                                 "EquipmentID = ? AND ImageName = ?"),
                                  {equipmentId, name});
    if (!count) {
        HandleError(QStringLiteral("Equipment Image"),
                    QStringLiteral("SaveImageInEquipment"),
                    count.error());
        return std::nullopt;
    }
    // Any positive count, such as 1, gives true.
    return count.value().toLongLong() > 0;
}

bool saveImage(qint32 equipmentId, const QString &name, const QByteArray &bytes)
{
    // saveImage does not call nameTaken itself.
    const Status stored = write(QStringLiteral("INSERT INTO tblEquipmentImage (EquipmentID, "
                                               "ImageName, ImageData) VALUES (?, ?, ?)"),
                                {equipmentId, name, bytes});
    if (!stored)
        HandleError(QStringLiteral("Equipment Image"),
                    QStringLiteral("SaveImageInEquipment"),
                    stored.error());
    return stored.ok();
}

bool DeleteImageRecord(qint32 equipmentId, const QString &name)
{
    const Status deleted = write(QStringLiteral("DELETE FROM tblEquipmentImage WHERE "
                                                "EquipmentID = ? AND ImageName = ?"),
                                 {equipmentId, name});
    if (!deleted)
        HandleError(
            QStringLiteral("Equipment"), QStringLiteral("DeleteImageRecord"), deleted.error());
    return deleted.ok();
}

} // namespace EquipmentPictures
