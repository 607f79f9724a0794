/*
 * Reads and writes a unit's crew for the crew re-assignment window. loadUnitCrew and crewChoices
 * give the window its unit and its crew list, both formatted by crewDisplayText. assignUnitCrew
 * first reads the chosen crew's number and description, then, in one transaction, logs the change
 * through ChangeCrew and sets the unit's CrewID against the row version it was read at. Failures
 * are reported through ManagerSupport::report, except a crew-history failure, which ChangeCrew
 * reports itself.
 */
#include "finders/crewassignment.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/transaction.h"
#include "records/managersupport.h"
#include "schedules/servicehelpers.h"

QString crewDisplayText(const QVariant &crewNumber, const QVariant &description)
{
    // A null crew number, from a unit the left join found no crew for, gives two blanks instead of
    // "   " followed by an empty description.
    if (crewNumber.isNull())
        return QStringLiteral("  ");
    return crewNumber.toString() + QStringLiteral("   ") + description.toString();
}

Result<UnitCrew> loadUnitCrew(qint32 equipmentId)
{
    // The join leaves out CrewID 0, so a zero crew id reads like a missing crew row: null crew
    // columns, which become a crew id of 0 and two blanks.
    auto r = Sql::select(
        gcnMain.db(),
        QStringLiteral("SELECT tblEquipment.UnitNo, tblEquipment.EquipmentName, "
                       "tblEquipment.RowVersion, tblCrew.CrewID, tblCrew.CrewNumber, "
                       "tblCrew.Description "
                       "FROM tblEquipment LEFT JOIN tblCrew "
                       "ON tblEquipment.CrewID = tblCrew.CrewID AND tblCrew.CrewID <> 0 "
                       "WHERE tblEquipment.EquipmentID = ?"),
        {equipmentId});
    if (!r)
        return r.error();
    const RowSet &rows = r.value();
    // An id that matches no row is an error, not an empty UnitCrew.
    if (rows.isEmpty())
        return SqlError{3021, QStringLiteral("No unit has the id %1.").arg(equipmentId)};
    return UnitCrew{rows.valueAt(0, QStringLiteral("UnitNo")).toString(),
                    rows.valueAt(0, QStringLiteral("EquipmentName")).toString(),
                    crewDisplayText(rows.valueAt(0, QStringLiteral("CrewNumber")),
                                    rows.valueAt(0, QStringLiteral("Description"))),
                    rows.valueAt(0, QStringLiteral("CrewID")).toLongLong(),
                    rows.valueAt(0, QStringLiteral("RowVersion")).toLongLong()};
}

Result<RowSet> crewChoices()
{
    // Ordering by CrewID after CrewNumber keeps crews that share a number in a fixed order. Each
    // row is rebuilt as just the id and its display text.
    auto r = Sql::select(gcnIndicator.db(),
                         QStringLiteral("SELECT CrewID, CrewNumber, Description FROM tblCrew "
                                        "ORDER BY CrewNumber, CrewID"));
    if (!r)
        return r.error();
    QList<QVariantList> rows;
    for (const QVariantList &row : r.value().rows())
        rows << QVariantList{row.value(0), crewDisplayText(row.value(1), row.value(2))};
    return RowSet({QStringLiteral("CrewID"), QStringLiteral("CrewText")}, rows);
}

static Status
writeCrew(qint32 equipmentId, qint64 crewId, std::optional<qint64> loaded, bool &historyFailed)
{
    QString number, description;
    // Crew 0 skips the lookup, so the history gets an empty number and description.
    if (crewId != 0) {
        auto crew = Sql::select(gcnMain.db(),
                                QStringLiteral("SELECT CrewNumber, Description FROM tblCrew "
                                               "WHERE CrewID = ?"),
                                {crewId});
        if (!crew)
            return crew.error();
        // A crew deleted since the list was loaded is refused here, before the transaction starts
        // and before anything is written.
        if (crew.value().isEmpty())
            return SqlError{ManagerSupport::kRecordNotFound,
                            QStringLiteral("The crew chosen no longer exists; it may have been "
                                           "deleted on another workstation.")};
        number = crew.value().valueAt(0, QStringLiteral("CrewNumber")).toString();
        description = crew.value().valueAt(0, QStringLiteral("Description")).toString();
    }
    // The history entry and the CrewID update are committed together only at scope.commit(); each
    // earlier return leaves before that commit.
    TransactionScope scope;
    if (!scope.started().ok())
        return scope.started();
    if (!ChangeCrew(equipmentId, number, description)) {
        // Setting historyFailed tells assignUnitCrew not to report the failure a second time.
        historyFailed = true; // ChangeCrew has reported it
        return SqlError{-1, QStringLiteral("The crew history could not be written.")};
    }
    // With `loaded` set, a unit whose row changed since it was read is refused here and the update
    // is not made.
    if (Status updated = ManagerSupport::updateLoaded(gcnMain.db(),
                                                      QStringLiteral("tblEquipment"),
                                                      QStringLiteral("EquipmentID"),
                                                      equipmentId,
                                                      QStringLiteral("CrewID = ?"),
                                                      {crewId},
                                                      loaded);
        !updated)
        return updated;
    return scope.commit();
}

bool assignUnitCrew(qint32 equipmentId, qint64 crewId, std::optional<qint64> loaded)
{
    bool historyFailed = false;
    const Status s = writeCrew(equipmentId, crewId, loaded, historyFailed);
    // Every failure except the crew-history one is reported here, under the window's module and
    // button names.
    if (!s.ok() && !historyFailed)
        ManagerSupport::report(
            QStringLiteral("Assign Crew"), QStringLiteral("cmdUpdate_Click"), s.error());
    return s.ok();
}
