// The write phase of an import run: the checked files applied in one transaction.

#include "handheld/handheldimportinternal.h"

#include "core/clock.h"
#include "core/schema/schema.h"
#include "core/transaction.h"
#include "records/claims.h"
#include "records/openwork.h"

namespace HandheldImport::Internal {

namespace {

// Notes the file as imported in the run's transaction. Two workstations may import one file at
// the same moment: the name and content are the table's key, so a file that another
// workstation's import noted first stops this run, which then writes nothing. A file without
// records changed nothing and is not noted: the handheld may send the same empty file every time.
Step noteImported(const CheckedFile &file)
{
    if (file.records.isEmpty())
        return std::nullopt;
    const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const Result<int> noted =
        Sql::execute(gcnMain.db(),
                     QStringLiteral("INSERT INTO tblHandheldImport (FileName, ContentHash, "
                                    "ImportedOn) VALUES (?, ?, ?)"),
                     {file.file.name, file.records.contentHash(), now});
    if (noted && noted.value() > 0)
        return std::nullopt;
    if (!noted && !noted.error().isPrimaryKeyConflict())
        return error(noted.error());
    return fileNotMeant(file.file.name,
                        QStringLiteral("it was imported on another workstation while this "
                                       "import read it"));
}

// The id map belongs to one run: emptied as the run begins and again before it commits, so that
// its rows are never committed. Another workstation's import, which reads the map inside its own
// transaction, would otherwise take them for ids of its own run.
Status emptyIdMap(const Routine &routine)
{
    if (routine.fixedFolder)
        return success();
    auto emptied = Sql::execute(gcnMain.db(), QStringLiteral("DELETE FROM tblWotemp"));
    if (!emptied)
        return emptied.error();
    return success();
}

// Claims the rows of the database the files change or add under before any record is applied,
// in the order every writer takes them: the work orders (with those of the lines named), the
// lines, the meter services that the readings may date, the parts, then the units, each kind in
// ascending number (OpenWork::claimWorkOrdersAndLines, claimMeterServices, claimStocks,
// claimUnits). The work orders and lines with the lock the records' updates take: Record Work's
// tick of a work order, which changes it and then its lines, waits at the work order instead of
// taking it between the run's change of a line and of its work order. So neither the run nor a
// posting, a generation, a date roll-forward, a booking of receipts or Record Work waits for a row
// the other holds while holding one that other wants. The records change them in file order
// afterwards.
Step holdRowsNamed(const QList<CheckedFile> &files, const Routine &routine)
{
    const RowsNamed named = rowsNamedBy(files, routine);
    if (Status held = OpenWork::claimWorkOrdersAndLines(named.workOrders, named.lines); !held)
        return error(held.error());
    if (Status claimed = claimMeterServices(named.readingUnits); !claimed)
        return error(claimed.error());
    const Result<QHash<QString, QString>> claimed = claimStocks(named.parts);
    if (!claimed)
        return error(claimed.error());
    if (Status units = claimUnits(named.units); !units)
        return error(units.error());
    return std::nullopt;
}

} // namespace

// Applies every checked file in one transaction. `began`: whether this run's scope began the
// transaction (and so really committed it).
Step applyFiles(const QList<CheckedFile> &files,
                bool &began,
                const Routine &routine,
                QList<InProcessNotice> &notices)
{
    if (!routine.fixedFolder) {
        if (Status s = Schema::ensureWotempTable(gcnMain.db()); !s)
            return error(s.error());
    }
    TransactionScope scope;
    if (!scope.started())
        return error(scope.started().error());
    if (Status s = emptyIdMap(routine); !s)
        return error(s.error());
    if (auto stop = holdRowsNamed(files, routine))
        return stop;
    KnownUnits units; // read again inside the transaction
    for (const CheckedFile &file : files) {
        if (auto stop = handleRecords(file, routine, units, &notices))
            return stop;
        if (auto stop = noteImported(file))
            return stop;
    }
    if (Status s = emptyIdMap(routine); !s)
        return error(s.error());
    if (Status s = scope.commit(); !s)
        return error(s.error());
    began = scope.beganTransaction();
    return std::nullopt;
}

} // namespace HandheldImport::Internal
