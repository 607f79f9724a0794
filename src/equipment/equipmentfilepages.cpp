/*
 * Maps a list kind to the page that shows it. Four kinds each get their own page, built over the
 * host and the parent widget; Services, Parts and Counts give nullptr.
 */
#include "equipment/equipmentfilepages.h"

#include "equipment/equipmentdepreciationpage.h"
#include "equipment/equipmentdocumentspage.h"
#include "equipment/equipmenthistorypage.h"
#include "equipment/equipmentpicturespage.h"

std::unique_ptr<EquipmentListPage>
createEquipmentFilePage(EquipmentLists::Kind kind, EquipmentScreenHost &host, QWidget *parent)
{
    using K = EquipmentLists::Kind;
    // Every kind is listed and there is no default, so a compiler can warn when a new kind is left
    // unhandled.
    switch (kind) {
    case K::Pictures:
        return std::make_unique<EquipmentPicturesPage>(host, parent);
    case K::Documents:
        return std::make_unique<EquipmentDocumentsPage>(host, parent);
    case K::Depreciation:
        return std::make_unique<EquipmentDepreciationPage>(host, parent);
    case K::ServiceHistory:
        return std::make_unique<EquipmentHistoryPage>(host, parent);
    case K::Services:
    case K::Parts:
    case K::Counts:
        break;
    }
    return nullptr;
}
