/*
 * Migrates the main and then the indicator connection, stopping at the first failure.
 */
#include "core/schemaupdate.h"

#include "core/database.h"
#include "core/prompter.h"
#include "core/schema.h"

bool UpdateDatabase(bool showMessages)
{
    // When the main file fails, the indicator file is not migrated.
    for (const Connection *c : {&gcnMain, &gcnIndicator}) {
        const Status s = Schema::migrate(*c);
        if (!s.ok()) {
            if (showMessages)
                prompter().inform(QStringLiteral("The database could not be updated.\n%1")
                                      .arg(s.error().description),
                                  Prompter::Icon::Critical);
            // True reports the failure.
            return true;
        }
    }
    return false;
}
