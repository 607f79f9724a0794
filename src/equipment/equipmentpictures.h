#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The pictures of a unit, stored whole in tblEquipmentImage: the bytes of the picture file as
// they were on disk, under a name no other picture of the unit has (compared without regard to
// case). Writes join the equipment screen's edit transaction.
namespace EquipmentPictures {

// The stored bytes of the unit's picture of that name; an empty array when there is none;
// nullopt after a reported failure.
std::optional<QByteArray> pictureBytes(qint32 equipmentId, const QString &name);
// Whether the unit has a picture of that name; nullopt after a reported failure.
std::optional<bool> nameTaken(qint32 equipmentId, const QString &name);
// Stores a picture; false after a reported failure.
bool SaveImage(qint32 equipmentId, const QString &name, const QByteArray &bytes);
// Deletes the unit's picture of that name (only that one); false after a reported failure.
bool DeleteImageRecord(qint32 equipmentId, const QString &name);

} // namespace EquipmentPictures
