#include "shell/partcleanup.h"

#include "core/database.h"
#include "core/errorhandler.h"

namespace {
// In this order: the part table first, then the lines that name parts.
constexpr const char *kPartTables[] = {"tblPart",
                                       "tblEquipmentPart",
                                       "tblServicesPart",
                                       "tblServiceUsedPart",
                                       "tblWoPartUsed",
                                       "tblWoPartHistory"};
} // namespace

bool CleanUpParts()
{
    for (const char *table : kPartTables) {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE PartID IS NULL OR PartID = ?")
                                .arg(QLatin1String(table));
        // An empty text, not a null one: a null QString would be bound as NULL.
        const auto removed = Sql::execute(gcnMain.db(), sql, {QStringLiteral("")});
        if (!removed) {
            int number = removed.error().number;
            HandleError(QStringLiteral("frmMainScreen"),
                        QStringLiteral("CleanUpParts"),
                        number,
                        removed.error().description);
            return false;
        }
    }
    return true;
}
