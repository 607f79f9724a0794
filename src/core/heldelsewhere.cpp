#include "core/heldelsewhere.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/result.h"
#include "core/schema/programschema.h"
#include "core/schema/schema.h"
#include "core/schema/stepkeys.h"

#include <QDir>
#include <QRegularExpression>

namespace HeldElsewhere {
namespace {

const Schema::ProgramSchema &programSchema()
{
    return Schema::ProgramSchema::of(DbFile::Main, Schema::latestVersion(DbFile::Main));
}

// The keys of the office's own that may have refused a change: on the server the one whose
// constraint its words name, unless it is the program's; on SQLite, whose words name none, every
// key of the office's the main file declares. A read that fails names none.
QStringList officeKeysBehind(const QString &description)
{
    const QSqlDatabase db = gcnMain.db();
    if (Sql::isServer(db)) {
        static const QRegularExpression named(
            QStringLiteral("foreign key constraint \"((?:[^\"]|\"\")+)\""));
        const QString constraint = named.match(description)
                                       .captured(1)
                                       .replace(QLatin1String("\"\""), QLatin1String("\""));
        if (constraint.isEmpty())
            return {};
        const auto key = Schema::serverOfficeKey(db, constraint, programSchema());
        return key && key.value() ? QStringList{*key.value()} : QStringList();
    }
    sqlite3 *handle = Sql::nativeHandle(db);
    return handle ? Schema::officeKeys(handle, programSchema()).valueOr({}) : QStringList();
}

// The words for a refusal by a key of the office's own: certain on the server, which names it;
// on SQLite one of them, or else the program's own fault.
Words officeKeysWords(const QStringList &keys, bool certain)
{
    if (certain)
        return Words{QStringLiteral("Nothing was saved: a key of your own in the database refused "
                                    "the change, which would leave rows naming a row that is not "
                                    "there:\n%1\n\nChange or remove the rows of yours that name "
                                    "the rows of this change first, or change the key: Harvenlode "
                                    "holds to every key the database declares.")
                         .arg(keys.join(QLatin1Char('\n')))};
    return Words{
        QStringLiteral("Nothing was saved: a key of the database refused the change, which "
                       "would leave a row naming a row that is not there. Beside "
                       "Harvenlode's own, the database declares keys of your own, which "
                       "Harvenlode holds to as well:\n%1\n\nIf one of them names the rows "
                       "of this change, change or remove the rows of yours that name them "
                       "first, or change the key. Otherwise this is a fault of the "
                       "program, not of anything you did; it was written to the error "
                       "log (%2). Please tell whoever looks after Harvenlode.")
            .arg(keys.join(QLatin1Char('\n')), QDir::toNativeSeparators(errorLogPath())),
        true};
}

} // namespace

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
    if (const QStringList keys = officeKeysBehind(description); !keys.isEmpty())
        return officeKeysWords(keys, Sql::isServer(gcnMain.db()));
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
