#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The pictures of a unit, stored whole in tblEquipmentImage: the bytes of the picture file as
// they were on disk, under a name no other picture of the unit has (compared without regard to
// case). Writes join the equipment screen's edit transaction.
namespace EquipmentPictures {

// The largest picture that is stored: its bytes are kept whole, in the database.
inline constexpr qint64 kLargestPicture = 100'000'000;
inline constexpr const char *kPictureTooLargeMessage =
    "The picture is larger than 100 MB and cannot be stored. Please choose a smaller picture.";

// The bytes of a picture file the user chose: a regular file (a link to one is followed) of at
// most kLargestPicture bytes, looked at before it is read, as a pipe would block the program and
// a device or a huge file fill its memory. Fails with SafeFiles::kFileTooLarge for a larger
// file, else with the other numbers of SafeFiles::readRegularFile.
Result<QByteArray> readPictureFile(const QString &path);

// The stored bytes of the unit's picture of that name; an empty array when there is none;
// nullopt after a reported failure.
std::optional<QByteArray> pictureBytes(qint32 equipmentId, const QString &name);
// Whether the unit has a picture of that name; nullopt after a reported failure.
std::optional<bool> nameTaken(qint32 equipmentId, const QString &name);
// Stores a picture; false after a reported failure.
bool saveImage(qint32 equipmentId, const QString &name, const QByteArray &bytes);
// Deletes the unit's picture of that name (only that one); false after a reported failure.
bool DeleteImageRecord(qint32 equipmentId, const QString &name);

} // namespace EquipmentPictures
