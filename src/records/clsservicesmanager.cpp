#include "records/clsservicesmanager.h"

#include "core/clock.h"
#include "core/rowclaims.h"
#include "core/tableaccess.h"
#include "records/managersupport.h"
#include "schedules/nextscheduleddate.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"

#include <limits>

using namespace ManagerSupport;

namespace {

const QString kSaveModule = QStringLiteral("clsServicesManager");
const QString kModule = QStringLiteral("Class service manager");
const QString kLibraryTable = QStringLiteral("tblServices");
const QString kCopyTable = QStringLiteral("tblServiceUsed");
constexpr int kOverflow = 6;

FirstReadingPrompt &firstReadingPrompt()
{
    static FirstReadingPrompt prompt;
    return prompt;
}

struct Column
{
    const char *name;
    QVariant value;
};

// The rule, crew, cost and note columns that both tables share. Flags go into their text
// columns as "0" or "1"; the day numbers stay numbers. A text never set is bound as an empty
// text, never as NULL (which the date computation refuses in a rule column).
QList<Column> sharedColumns(const clsServices &s)
{
    const auto flag = [](qint16 value) {
        return QVariant(QString::number(value));
    };
    return {{"Name", s.Name()},
            {"CrewID", s.Crew()},
            {"CostCenterID", s.CostCenter()},
            {"Period", s.RenewalPeriod()},
            {"EInterval", s.RenewalInterval()},
            {"RenewalOn", s.RenewalBasedOn()},
            {"Mon", flag(s.Monday())},
            {"Tue", flag(s.Tuesday())},
            {"Wed", flag(s.Wednesday())},
            {"Thu", flag(s.Thursday())},
            {"Fri", flag(s.Friday())},
            {"Sat", flag(s.Saturday())},
            {"Sun", flag(s.Sunday())},
            {"FirstW", flag(s.FirstWeek())},
            {"SecondW", flag(s.SecondWeek())},
            {"ThirdW", flag(s.ThirdWeek())},
            {"ForthW", flag(s.FourthWeek())},
            {"LastW", flag(s.LastWeek())},
            {"DOM1", s.DOM1()},
            {"DOM2", s.DOM2()},
            {"DOM3", s.DOM3()},
            {"DOM4", s.DOM4()},
            {"DOM5", s.DOM5()},
            {"Jan", flag(s.January())},
            {"Feb", flag(s.February())},
            {"Mar", flag(s.March())},
            {"Apr", flag(s.April())},
            {"May", flag(s.May())},
            {"Jun", flag(s.June())},
            {"Jul", flag(s.July())},
            {"Aug", flag(s.August())},
            {"Sep", flag(s.September())},
            {"Oct", flag(s.October())},
            {"Nov", flag(s.November())},
            {"Dece", flag(s.December())},
            {"SeparateWo", s.SeparateWorkOrder()},
            {"LaborEstimate", s.BudgetedLabor()},
            {"CostEstimate", s.BudgetedCost()},
            {"Note", s.Notes()},
            {"DOM", flag(s.DayOfMonth())}};
}

Status insertLibraryService(const clsServices &s)
{
    QList<Column> columns = sharedColumns(s);
    columns.prepend({"ServiceID", s.ServiceID()});
    columns.append({"JobNo", s.JobNo()});
    QStringList names;
    QVariantList values;
    for (const Column &c : columns) {
        names << QLatin1String(c.name);
        values << c.value;
    }
    return executeAny(gcnMain.db(),
                      QStringLiteral("INSERT INTO tblServices (%1) VALUES (%2)")
                          .arg(names.join(QStringLiteral(", ")),
                               QStringLiteral("?, ").repeated(names.size()).chopped(2)),
                      values);
}

// A new library service's time-stamp key or its job number may have been taken meanwhile (by a
// service stamped in the same second of another year, or saved from another workstation, in
// the same second too): the service then takes a new stamp and the next free job number, once.
Status insertWithNewKeysWhenTaken(clsServices &s)
{
    Status first = [&] {
        const Sql::Survivable conflictRetried(gcnMain.db());
        return insertLibraryService(s);
    }();
    if (first || !(first.error().isPrimaryKeyConflict() || first.error().isUniqueConflict()))
        return first;
    const qint32 jobNo = GenerateID(kLibraryTable, QStringLiteral("JobNO"));
    if (jobNo == 0)
        return first;
    s.setServiceID(newStamp(s.ServiceID()));
    s.setJobNo(jobNo);
    return insertLibraryService(s);
}

Status updateService(const clsServices &s,
                     bool unitsCopy,
                     const QDate &nextScheduledDate,
                     qint32 count,
                     quint8 inactive)
{
    QList<Column> columns = sharedColumns(s);
    if (unitsCopy)
        columns.append({"NextScheduledDate", nextScheduledDate});
    columns.append({"JobNo", s.JobNo()});
    if (unitsCopy) {
        columns.append({"Inactive", inactive});
        columns.append({"NextScheduledCount", count});
    }
    QStringList assignments;
    QVariantList values;
    for (const Column &c : columns) {
        assignments << QLatin1String(c.name) + QStringLiteral(" = ?");
        values << c.value;
    }
    return updateLoaded(gcnMain.db(),
                        unitsCopy ? kCopyTable : kLibraryTable,
                        unitsCopy ? QStringLiteral("ServiceUsedID") : QStringLiteral("ServiceID"),
                        s.ServiceID(),
                        assignments.join(QStringLiteral(", ")),
                        values,
                        s.RowVersion());
}

// Completes a unit's meter service: a reading to count from, the next count, and, when the
// caller gave no next date, the date its rule gives now. A service that was just performed at
// its first reading is not due at that reading, so the date is the rule's answer for the final
// count, none included, also where the reading dialog dated it against the count saved before.
// `reported` tells that the failure has already been reported.
Status scheduleMeterService(const clsServices &s,
                            qint32 equipmentId,
                            const QDate &nextScheduledDate,
                            bool firstReadingTaken,
                            bool &reported)
{
    QString meterWord = meterWordOfPeriod(s.RenewalPeriod());
    if (meterWord.isEmpty())
        return success();
    const QSqlDatabase db = gcnMain.db();
    auto latest = latestMeterReading(equipmentId, meterWord);
    if (!latest)
        return latest.error();
    if (!latest.value() || firstReadingTaken) {
        if (!latest.value()) {
            if (Status st = takeFirstMeterReading(equipmentId, s.ServiceID(), s.Name(), meterWord);
                !st)
                return st;
        }
        latest = latestMeterReading(equipmentId, meterWord);
        if (!latest)
            return latest.error();
        const qint64 nextCount =
            qint64(latest.value() ? latest.value()->value : 0) + s.RenewalInterval();
        if (nextCount > std::numeric_limits<qint32>::max() ||
            nextCount < std::numeric_limits<qint32>::min())
            return SqlError{kOverflow, QStringLiteral("Overflow"), {}};
        // The same save's update just tested the copy's version and holds the row until this
        // transaction ends: no other workstation's change can come between, so the version is
        // counted up, not tested again.
        Status counted = changeExactlyOneRow(
            db,
            QStringLiteral("UPDATE tblServiceUsed "
                           "SET NextScheduledCount = ?, RowVersion = RowVersion + 1 "
                           "WHERE ServiceUsedID = ?"),
            {qint32(nextCount), s.ServiceID()});
        if (!counted)
            return counted;
    }
    if (nextScheduledDate.isValid())
        return success();
    auto due = GetNextScheduledDate(s.ServiceID());
    if (!due) {
        reported = true;
        return due.error();
    }
    // As above: the row is held by this save's own tested update, so the version is counted up.
    return changeExactlyOneRow(
        db,
        QStringLiteral("UPDATE tblServiceUsed SET NextScheduledDate = ?, "
                       "RowVersion = RowVersion + 1 WHERE ServiceUsedID = ?"),
        {due.value(), s.ServiceID()});
}

// What the first reading wrote is the screen's own edit: it may have counted the copy's version
// (a meter switched in the dialog, a meter service given its date). When nobody else has saved
// the copy since it was read (its version as committed is still the one read), the save goes on
// over the version the edit holds now; otherwise the save's own test refuses it.
Status followOwnWrites(clsServices &s)
{
    if (!s.RowVersion())
        return success();
    const QString sql =
        QStringLiteral("SELECT RowVersion FROM tblServiceUsed WHERE ServiceUsedID = ?");
    // The other connection sees only what is committed, never the edit under way.
    auto committed = Sql::selectValue(gcnIndicator.db(), sql, {s.ServiceID()});
    if (!committed)
        return committed.error();
    if (committed.value().isNull() || committed.value().toLongLong() != *s.RowVersion())
        return success();
    auto own = Sql::selectValue(gcnMain.db(), sql, {s.ServiceID()});
    if (!own)
        return own.error();
    if (!own.value().isNull())
        s.setRowVersion(own.value().toLongLong());
    return success();
}

// A unit's meter service whose unit has no reading of the meter: the first reading is asked for
// before the save's transaction begins, so that nothing waits for the user while the save holds
// the write lock; a meter the user switched to in the dialog is the one saved. True when a first
// reading was taken: the save counts from it.
Result<bool> takeFirstReadingBeforeSave(clsServices &s, qint32 equipmentId)
{
    QString meterWord = meterWordOfPeriod(s.RenewalPeriod());
    if (meterWord.isEmpty())
        return false;
    const auto latest = latestMeterReading(equipmentId, meterWord);
    if (!latest)
        return latest.error();
    if (latest.value())
        return false;
    const QString asked = meterWord;
    if (Status st = takeFirstMeterReading(equipmentId, s.ServiceID(), s.Name(), meterWord); !st)
        return st.error();
    if (meterWord != asked)
        s.setRenewalPeriod(periodOfMeterWord(meterWord));
    if (Status st = followOwnWrites(s); !st)
        return st.error();
    return true;
}

RowSet selectRows(const QString &procedure, const QString &sql, const QVariantList &binds = {})
{
    auto r = Sql::select(gcnMain.db(), sql, binds);
    if (!r) {
        report(kModule, procedure, r.error());
        return {};
    }
    return r.value();
}

} // namespace

QString servicesPickedGone(qsizetype gone, const QString &notDone)
{
    return gone == 1
               ? QStringLiteral("A service picked no longer exists: it was deleted or detached on "
                                "another workstation since the list was shown. It was not %1.")
                     .arg(notDone)
               : QStringLiteral("%1 services picked no longer exist: they were deleted or "
                                "detached on another workstation since the list was shown. They "
                                "were not %2.")
                     .arg(gone)
                     .arg(notDone);
}

void setFirstReadingPrompt(FirstReadingPrompt prompt)
{
    firstReadingPrompt() = std::move(prompt);
}

Status takeFirstMeterReading(qint32 equipmentId,
                             qint32 serviceUsedId,
                             const QString &serviceName,
                             QString &meterWord)
{
    const FirstReadingPrompt &prompt = firstReadingPrompt();
    if (prompt && prompt(equipmentId, serviceUsedId, serviceName, meterWord))
        return success();
    return executeAny(gcnMain.db(),
                      QStringLiteral("INSERT INTO tblEquipmentCount "
                                     "(EquipmentID, ChangeDate, CountType, CountValue) "
                                     "VALUES (?, ?, ?, 0)"),
                      {equipmentId, Clock::today(), meterWord});
}

bool clsServicesManager::SaveRecord(clsServices &objServices,
                                    const QString &mode,
                                    const QString &strTableName,
                                    const QDate &nextScheduledDate,
                                    qint32 lngEquipmentID,
                                    qint32 lngCount,
                                    quint8 bytInactive)
{
    bool reported = false;
    const auto m = parseMode(mode);
    const bool library = strTableName.compare(kLibraryTable, Qt::CaseInsensitive) == 0;
    const bool unitsCopy = strTableName.compare(kCopyTable, Qt::CaseInsensitive) == 0;
    Result<bool> firstReading = false;
    if (m && m.value() == Mode::Modify && unitsCopy)
        firstReading = takeFirstReadingBeforeSave(objServices, lngEquipmentID);
    Status s = inTransaction([&]() -> Status {
        if (!m)
            return m.error();
        if (!firstReading)
            return firstReading.error();
        // A new service is always a library service, whatever table the caller names.
        if (m.value() == Mode::Add)
            return insertWithNewKeysWhenTaken(objServices);
        if (!library && !unitsCopy)
            return SqlError{kUnknownMode,
                            QStringLiteral("Unknown table \"%1\": a service is saved in "
                                           "tblServices or tblServiceUsed.")
                                .arg(strTableName)};
        Status updated =
            updateService(objServices, unitsCopy, nextScheduledDate, lngCount, bytInactive);
        if (!updated || library)
            return updated;
        return scheduleMeterService(
            objServices, lngEquipmentID, nextScheduledDate, firstReading.value(), reported);
    });
    if (!s && !reported)
        report(kSaveModule, QStringLiteral("SaveRecord"), s.error());
    return s.ok();
}

RowSet clsServicesManager::GetCostCenterInfo()
{
    return selectRows(QStringLiteral("GetCostCenterInfo"),
                      QStringLiteral("SELECT * FROM tblCostCenter ORDER BY CostCenterID"));
}

bool clsServicesManager::UpdateJobNoForAllService(qint32 ServiceID, qint32 JobNo)
{
    // Every open line and unit's copy of the library service, in the order every writer takes
    // them: the lines' work orders, the lines, the services. None is a copy a person saw: the
    // versions are counted up, not tested.
    Status s = inTransaction([&]() -> Status {
        return Claims::changeLinesAndServices(
            QStringLiteral("JobNo = ?, RowVersion = RowVersion + 1"),
            {JobNo},
            {QStringLiteral("ServiceID = ?"), {ServiceID}});
    });
    if (!s)
        report(QStringLiteral("Services"), QStringLiteral("UpdateJobNoForAllService"), s.error());
    return s.ok();
}

std::optional<QString> clsServicesManager::CanDeleteServices(qint32 lngValue)
{
    static constexpr UseTest kUses[] = {{"tblServiceUsed", "ServiceID", "Service Used"}};
    return firstUse(kUses, QString::number(lngValue), QStringLiteral("N"));
}

bool clsServicesManager::DeleteRecord(qint32 lngID)
{
    Status s = inTransaction([&]() -> Status {
        const QSqlDatabase db = gcnMain.db();
        Status st = changeExactlyOneRow(
            db, QStringLiteral("DELETE FROM tblServices WHERE ServiceID = ?"), {lngID});
        if (!st)
            return st;
        return executeAny(
            db, QStringLiteral("DELETE FROM tblServicesPart WHERE ServiceID = ?"), {lngID});
    });
    if (!s)
        report(kModule, QStringLiteral("DeleteRecord "), s.error());
    return s.ok();
}

RowSet clsServicesManager::GetPartUsedInfo(qint32 lngID)
{
    return selectRows(QStringLiteral("GetPartUsedInfo"),
                      QStringLiteral("SELECT PartID, Description FROM tblPart WHERE PartID IN "
                                     "(SELECT partId FROM tblpartused WHERE serviceid = ?) "
                                     "ORDER BY PartID"),
                      {lngID});
}

bool clsServicesManager::SaveServiceUsedRecord(qint32 lngServiceUsedID,
                                               const QDate &lastDateScheduled,
                                               const QDate &lastDatePerformed,
                                               const QDate &nextScheduledDate)
{
    // No screen of the program calls it: it writes the dates it is given, from no copy a person
    // was shown, so the version is counted up, not tested.
    Status s = inTransaction([&] {
        return changeExactlyOneRow(
            gcnMain.db(),
            QStringLiteral("UPDATE tblServiceUsed SET LastDateScheduled = ?, "
                           "LastDatePerformed = ?, NextScheduledDate = ?, "
                           "RowVersion = RowVersion + 1 "
                           "WHERE ServiceUsedID = ?"),
            {lastDateScheduled, lastDatePerformed, nextScheduledDate, lngServiceUsedID});
    });
    if (!s)
        report(kSaveModule, QStringLiteral("SaveServiceUsedRecord"), s.error());
    return s.ok();
}
