/*
 * Backs the two date roll-forward windows with plain functions that all take one of two fixed
 * descriptions from rollForwardKind. loadRollForwardRows reads the units in a date range together
 * with each row's RowVersion. newDateRefusal and oneYearLater check and propose new dates between
 * the load and the save. saveRollForward writes the chosen dates back against the RowVersion each
 * row had when read, inside one transaction. printRollForward prints the same range, and
 * rollButtons turns the window's clean or changed state into what its buttons show.
 */
#include "reportfilters/rollforward.h"

#include "core/database.h"
#include "core/options.h"
#include "core/transaction.h"
#include "records/claims.h"
#include "records/managersupport.h"
#include "reports/reportprocedures.h"

// Both descriptions are function-local statics built on first use, so the reference returned stays
// valid for the program's life; any value other than Inspection gets the licence description.
const RollForwardKind &rollForwardKind(RollDate date)
{
    static const RollForwardKind inspection{
        RollDate::Inspection,
        "frmInspectionDateReading",
        "Inspection Date Reading",
        "Inspection Date From",
        "InspectionDate",
        "Old Inspection Date",
        "New Inspection Date",
        "New Inspection date should be greater than old Inspection Date(",
        OptionKey::InspectionDateFrom,
        OptionKey::InspectionDateTo,
        "InspectionReading",
        "Inspection Reading"};
    static const RollForwardKind license{
        RollDate::License,
        "frmLicenseDateReading",
        "License Date Reading",
        "License Renewal Date From",
        "LicenseRenewalDate",
        "Old License Renewal Date",
        "New License Renewal Date",
        "New License Renewal Date should be greater than Old License Renewal Date(",
        OptionKey::LicenseDateFrom,
        OptionKey::LicenseDateTo,
        "LicenseReading",
        "License Reading"};
    return date == RollDate::Inspection ? inspection : license;
}

Result<PackedRows>
loadRollForwardRows(const RollForwardKind &kind, const QDate &from, const QDate &to)
{
    // The column name comes from the table above, never from input.
    const QString column = QLatin1String(kind.column);
    // %1 is the kind's date column, compared with both bound parameters inclusively; %2 names the
    // old-date column by its caption, and %3 puts kAddOneYear into every row's "Select" column as
    // a literal.
    const QString sql =
        QStringLiteral(
            "SELECT EquipmentID AS EquipmentID, UnitNo AS \"Unit #\", EquipmentName AS "
            "\"Equipment Name\", %1 AS \"%2\", '%3' AS \"Select\", RowVersion AS RowVersion "
            "FROM tblEquipment WHERE %1 >= ? AND %1 <= ?")
            .arg(column, QLatin1String(kind.oldCaption), QLatin1String(kAddOneYear));
    return Sql::selectPacked(gcnMain.db(), sql, {Sql::toSqlValue(from), Sql::toSqlValue(to)});
}

QDate oneYearLater(const QDate &oldDate)
{
    return oldDate.addYears(1);
}

QString newDateRefusal(const RollForwardKind &kind, const QDate &oldDate, const QDate &newDate)
{
    // A refusal needs both dates present and the old one on or after the new one, so an equal date
    // is refused as not later.
    if (!newDate.isValid() || !oldDate.isValid() || oldDate < newDate)
        return {};
    // The old date follows the kind's message as MM/dd/yyyy, closing the parenthesis the message
    // opened.
    return QLatin1String(kind.dateMessage) + oldDate.toString(QStringLiteral("MM/dd/yyyy")) +
           QStringLiteral(").");
}

Result<QList<qint64>> saveRollForward(const RollForwardKind &kind, const QList<NewDate> &dates)
{
    TransactionScope scope;
    // A transaction that cannot start returns its error before anything is claimed or written.
    if (!scope.started())
        return scope.started().error();
    // The units are claimed first, in key order, as a generation claims them: the grid's order
    // (any sorting a user chose) would take them in another one.
    QList<qint64> units;
    for (const NewDate &d : dates)
        units << d.equipmentId;
    // A failed claim returns before any row is written.
    if (Status claimed = claimUnits(units); !claimed)
        return claimed.error();
    const QString table = QStringLiteral("tblEquipment");
    const QString key = QStringLiteral("EquipmentID");
    const QString assignment = QLatin1String(kind.column) + QStringLiteral(" = ?");
    QList<qint64> refused;
    for (const NewDate &d : dates) {
        // updateLoaded is given the RowVersion read with the grid, so a row changed or deleted
        // since then reports kRecordChanged or kRecordNotFound instead of being overwritten.
        const Status done = ManagerSupport::updateLoaded(gcnMain.db(),
                                                         table,
                                                         key,
                                                         d.equipmentId,
                                                         assignment,
                                                         {Sql::toSqlValue(d.date)},
                                                         d.rowVersion);
        if (done)
            continue;
        const int number = done.error().number;
        // Any other error returns at once, before the commit is reached.
        if (number != ManagerSupport::kRecordChanged && number != ManagerSupport::kRecordNotFound)
            return done.error();
        // A refused unit does not stop the loop: the remaining dates are still written, and the
        // refused keys go back to the caller.
        refused << d.equipmentId;
    }
    if (Status committed = scope.commit(); !committed)
        return committed.error();
    return refused;
}

bool printRollForward(const RollForwardKind &kind, const QDate &from, const QDate &to)
{
    const ReportFilter filter =
        ReportFilter().between(QStringLiteral("tblEquipment.") + QLatin1String(kind.column),
                               from,
                               to,
                               ReportFilter::Kind::Date);
    return kind.date == RollDate::Inspection ? ReportPreview::ShowEquipmentInspectionReport(filter)
                                             : ReportPreview::ShowEquipmentLicenseReport(filter);
}

RollButtons rollButtons(RollState state)
{
    // Clean: refresh, print and return are available and closing is allowed. Changed: only save
    // and revert show, and closing is not allowed.
    if (state == RollState::Clean)
        return {true, true, false, true, false, true};
    return {false, false, true, false, true, false};
}
