#include "core/heldelsewhere.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/result.h"

#include <QDir>

namespace HeldElsewhere {

QString message(const QString &nothingDone)
{
    return QStringLiteral("Another workstation was changing some of the same records at the same "
                          "moment. ") +
           nothingDone;
}

// The server's lock time-out, which the database layer reports with SQLite's busy number and its
// own words before the server's (5 is also the number of an invalid argument elsewhere, so the
// words decide; a caller may have put the place of the failure before them), and a deadlock the
// server broke. SQLite's own busy file (another program holding the write lock past the busy
// time-out) is no wait the server broke: it is reported as before.
bool heldByAnother(int number, const QString &description)
{
    if (number == SqlError::kDeadlock)
        return true;
    return number == 5 && description.contains(QLatin1String("Database is in use."));
}

bool heldByAnother(const SqlError &error)
{
    return heldByAnother(error.number, error.description);
}

std::optional<Words> messageFor(int number, const QString &description)
{
    if (heldByAnother(number, description))
        return Words{message(QStringLiteral("Nothing was saved; please try again."))};
    if (number != SqlError::kMissingParent)
        return std::nullopt;
    if (Sql::isServer(gcnMain.db()))
        return Words{QStringLiteral("Another workstation posted or removed the work order or line "
                                    "this change belongs to, or added to it, at the same moment. "
                                    "Nothing was saved; please look at the work order again.")};
    return Words{QStringLiteral("Nothing was saved: Harvenlode tried to store a work-order line "
                                "or part line without the work order or line it belongs to, or "
                                "to remove one before what belongs to it. This is a fault of the "
                                "program, not of anything you did; it was written to the error "
                                "log (%1). Please tell whoever looks after Harvenlode.")
                     .arg(QDir::toNativeSeparators(errorLogPath())),
                 true};
}

} // namespace HeldElsewhere
