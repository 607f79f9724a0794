/*
 * Runs the part-line clean-up and, on failure, reports its error number and description under
 * frmMainScreen and CleanUpParts.
 */
#include "shell/partcleanup.h"

#include "core/errorhandler.h"
#include "records/clspartmanager.h"

bool CleanUpParts()
{
    const Status cleaned = clsPartManager().RemoveLinesWithoutPartNumber();
    if (cleaned)
        return true;
    int number = cleaned.error().number;
    HandleError(QStringLiteral("frmMainScreen"),
                QStringLiteral("CleanUpParts"),
                number,
                cleaned.error().description);
    return false;
}
