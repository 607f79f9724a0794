#pragma once

#include "equipment/equipmentlists.h"

#include <memory>

class EquipmentListPage;
class EquipmentScreenHost;
class QWidget;

// The pages that complete a unit's file: its pictures, documents and depreciation table;
// nullptr for the other lists.
std::unique_ptr<EquipmentListPage>
createEquipmentFilePage(EquipmentLists::Kind kind, EquipmentScreenHost &host, QWidget *parent);
