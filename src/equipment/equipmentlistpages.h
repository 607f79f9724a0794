#pragma once

#include "core/prompter.h"
#include "equipment/frmequipment.h"

#include <functional>
#include <memory>

// The dialogs the equipment screen's lists open, modally. An empty member opens the program's
// own: the services list to attach from, the service screen on an attached service, the
// meter-reading dialog and the part picker.
struct EquipmentListDialogs
{
    // In: the library ServiceIDs the unit holds, joined by ","; out: the ids picked, joined by
    // ", ", and in `origin` "SL" (library ServiceIDs) or "EL" (another unit's ServiceUsedIDs).
    // False after a failure of the list itself.
    std::function<bool(QString &ids, QString &origin)> pickServices;
    std::function<void(qint32 serviceUsedId)> openService;
    // Readings of the unit, the meter word proposed (empty: the dialog's choice).
    std::function<void(qint32 equipmentId, const QString &countType)> addReadings;
    // In: the exclusion list; out: the part-selection text. True when it changed.
    std::function<bool(QString &parts)> pickParts;
};
void installEquipmentListDialogs(EquipmentListDialogs dialogs);

// The pages of the unit's services, meter readings and parts; nullptr for the other lists.
std::unique_ptr<EquipmentListPage>
createEquipmentListPage(EquipmentLists::Kind kind, EquipmentScreenHost &host, QWidget *parent);

// Delete on one of the unit's lists: without a focused row "Deletion not allowed." is reported
// under `procedure`; else true when the user answers Yes to `question` (No is the default).
bool confirmListDeletion(
    int focusedRow,
    const QString &procedure,
    const QString &question = QStringLiteral("Are you sure you want to Delete this record?"),
    Prompter::Icon icon = Prompter::Icon::None);
