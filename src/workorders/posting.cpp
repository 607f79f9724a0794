#include "workorders/posting.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/transaction.h"
#include "records/clspart.h"
#include "reports/reportprocedures.h"
#include "schedules/nextscheduleddate.h"
#include "schedules/schedulerule.h"

#include <cmath>
#include <optional>
#include <utility>

namespace WorkOrderPosting {

namespace {

const QString kModule = QStringLiteral("Workorder");

// Access's "Invalid use of Null" and "duplicate value": the numbers the user knows.
constexpr int kInvalidUseOfNull = 94;
constexpr int kDuplicateValue = 3022;
// A posting the stored data refuses (a quantity used past the stock's bound): the whole posting is
// undone and the user told why in a plain message, not in an error report.
constexpr int kRefused = 3001;

// The completed or skipped lines of one work order, in line order. The first 26 columns are the
// history row's values in its column order; the last is the attached service (0 or NULL: none).
const QString kLines = QStringLiteral(
    "SELECT l.WorkOrderNo, l.NServiceUsedID, l.EquipmentID, l.ServiceID, l.Name, tblCrew.CrewID, "
    "tblCrew.CrewNumber, "
    "l.LastDateScheduled, l.LastDatePerformed, l.NextScheduledDate, tblCostCenter.Description, "
    "l.SeparateWo, "
    "l.LaborEstimate, l.CostEstimate, l.Note, l.Period, l.JobNo, l.CountValue, "
    "CASE WHEN l.Skip <> 0 THEN 1 ELSE 0 END, l.StartTime, l.EndTime, l.Workhrs, "
    "tblSupplier.SupplierID, "
    "tblSupplier.Name, tblWorkorder.WoDate, tblWorkorder.CompletedDate, l.ServiceUsedID "
    "FROM (((tblWoServiceUsed AS l LEFT JOIN tblWorkorder ON l.WorkOrderNo = "
    "tblWorkorder.WorkorderNo) "
    "LEFT JOIN tblCrew ON l.CrewID = tblCrew.CrewID) "
    "LEFT JOIN tblSupplier ON l.SupplierID = tblSupplier.SupplierID) "
    "LEFT JOIN tblCostCenter ON l.CostCenterID = tblCostCenter.CostCenterID "
    "WHERE l.WorkOrderNo = ? AND (l.Skip <> 0 OR l.Completed <> 0) ORDER BY l.NServiceUsedID");

enum LineColumn {
    cWorkOrder = 0,
    cLine = 1,
    cEquipment = 2,
    cNextDate = 9,
    cPeriod = 15,
    cCount = 17,
    cSkip = 18,
    cCompletedDate = 25,
    cService = 26,
    kHistoryColumns = 26,
};

const QString kHistoryRow =
    QStringLiteral("INSERT INTO tblWOServiceUsedHistory (WorkorderNo, ServiceUsedID, EquipmentID, "
                   "ServiceID, ServiceName, CrewID, "
                   "CrewNumber, LastDateScheduled, LastDatePerformed, NextScheduleddate, "
                   "CostCenterID, SeparateWo, LaborEstimate, "
                   "CostEstimate, Note, Period, jobNo, CountValue, Skip, StartTime, EndTime, "
                   "Workhrs, SupplierID, SupplierName, "
                   "StartDate, CompleteDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The posting owns the lines it posts: it claims each by deleting it, and the claim of a line that
// another posting took first changes no row (on the server it waits until that posting has ended).
const QString kClaimLine = QStringLiteral("DELETE FROM tblWoServiceUsed WHERE NServiceUsedID = ?");
// A work order that is gone but whose lines history holds was posted.
const QString kPostedBefore =
    QStringLiteral("SELECT 1 FROM tblWOServiceUsedHistory WHERE WorkorderNo = ? LIMIT 1");

const QString kLastDates = QStringLiteral("UPDATE tblServiceUsed SET LastDateScheduled = ?, "
                                          "LastDatePerformed = ?, RowVersion = RowVersion + 1 "
                                          "WHERE ServiceUsedID = ?");
const QString kLastDatesRetired = QStringLiteral(
    "UPDATE tblServiceUsed SET LastDateScheduled = ?, LastDatePerformed = ?, Inactive = 1, "
    "RowVersion = RowVersion + 1 WHERE ServiceUsedID = ?");
const QString kNextDate = QStringLiteral("UPDATE tblServiceUsed SET NextScheduledDate = ?, "
                                         "RowVersion = RowVersion + 1 WHERE ServiceUsedID = ?");
const QString kReading = QStringLiteral("INSERT INTO tblEquipmentCount (EquipmentID, ChangeDate, "
                                        "CountType, CountValue) VALUES (?, ?, ?, ?)");

// The part lines of a posted line.
const QString kPartLines =
    QStringLiteral("SELECT p.PartID, tblPart.Description, tblIndicator.ItemName, p.Price, "
                   "tblSupplier.Name, p.QuantityRequired, p.QuantityUsed, p.Used "
                   "FROM ((tblWoPartUsed AS p LEFT JOIN tblPart ON p.PartID = tblPart.PartID) "
                   "LEFT JOIN tblSupplier ON p.SupplierID = tblSupplier.SupplierID) "
                   "LEFT JOIN tblIndicator ON tblPart.PartCategoryID = tblIndicator.ItemID "
                   "WHERE p.ServiceUsedID = ? ORDER BY p.PartID");
const QString kPartHistoryRow =
    QStringLiteral("INSERT INTO tblWoPartHistory (ServiceusedID, PartID, Description, "
                   "PartCategoryID, Price, SupplierID, "
                   "QuantityRequired, QuantityUsed) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
// Relative, so two lines using one part each take their own quantity; no stock counts as 0. The
// statement holds the stock's bound itself, on the stock as it is when it runs: what a posting on
// another workstation took meanwhile counts.
const QString kLowerStock = QStringLiteral(
    "UPDATE tblPart SET Quantity = COALESCE(Quantity, 0) - ?, RowVersion = RowVersion + 1 "
    "WHERE PartID = ? AND COALESCE(Quantity, 0) - ? >= ?");

NextDateConfirmation &nextDateConfirmation()
{
    static NextDateConfirmation confirm;
    return confirm;
}

// Runs a change; its error as a Status.
Status change(const QString &sql, const QVariantList &binds)
{
    const Result<int> r = Sql::execute(gcnMain.db(), sql, binds);
    if (!r)
        return r.error();
    return success();
}

QVariantList placeholders(const QList<qint64> &numbers, QString &marks)
{
    QVariantList binds;
    QStringList m;
    for (const qint64 n : numbers) {
        m << QStringLiteral("?");
        binds << n;
    }
    marks = m.join(QLatin1Char(','));
    return binds;
}

// The history row of a line. History holds a line of a work order once (its key): a line it
// holds already fails the posting.
Status writeHistoryRow(const QVariantList &line)
{
    const Result<int> written =
        Sql::execute(gcnMain.db(), kHistoryRow, line.mid(0, kHistoryColumns));
    if (written)
        return success();
    if (!written.error().isUniqueConflict())
        return written.error();
    return SqlError{kDuplicateValue,
                    QStringLiteral("Line %1 of work order %2 is already in the service history.")
                        .arg(line.at(cLine).toLongLong())
                        .arg(line.at(cWorkOrder).toLongLong()),
                    kHistoryRow};
}

// Claims the lines of one work order for this posting, all or none: false when another posting
// took one of them first, which then posted the work order.
Result<bool> claimLines(const RowSet &lines)
{
    TransactionScope claim;
    if (!claim.started())
        return claim.started().error();
    for (const QVariantList &line : lines.rows()) {
        const Result<int> taken = Sql::execute(gcnMain.db(), kClaimLine, {line.at(cLine)});
        if (!taken)
            return taken.error();
        if (taken.value() == 0)
            return false; // the scope gives back the lines claimed before
    }
    if (Status s = claim.commit(); !s)
        return s.error();
    return true;
}

// A next date that could not be had: a rule or a dialog that gives no date keeps the stored
// date (no value); a statement that failed underneath, already reported there, fails the posting
// (number 0, which HandleError does not report a second time).
Result<std::optional<QDate>> keepOrFail(const SqlError &error)
{
    if (error.sql.isEmpty())
        return std::optional<QDate>();
    SqlError reported = error;
    reported.number = 0;
    return reported;
}

// The next due date after the last dates were written: none for a meter line, the rule's date
// for a calendar line, the user's answer when it lies before the completed date. No value: keep
// the stored date (also for now, when the question is still to be asked).
Result<std::optional<QDate>>
nextDate(qint32 service, bool meter, const QDate &completed, NextDateAnswers &answers)
{
    if (meter)
        return std::optional<QDate>(QDate());
    const Result<QDate> next = GetNextScheduledDate(service);
    if (!next)
        return keepOrFail(next.error());
    if (!next.value().isValid() || !completed.isValid() || next.value() >= completed)
        return std::optional<QDate>(next.value());
    if (const auto chosen = answers.chosen.constFind(service); chosen != answers.chosen.cend())
        return *chosen;
    answers.unanswered.append({service, completed, next.value()});
    return std::optional<QDate>();
}

// Asks, with no transaction open, about the next dates a posting met without an answer: the
// notice, then the confirmation window (without one the rule's date stands). A failed statement
// underneath, already reported there, fails the posting.
Status askNextDates(NextDateAnswers &answers)
{
    for (const NextDateAnswers::Question &q : std::exchange(answers.unanswered, {})) {
        prompter().inform(
            QStringLiteral(
                "You have chosen to reschedule this service based on the scheduled date \n"
                "rather than on the completed date and the new date is already older than\n"
                "the completed date."),
            Prompter::Icon::None);
        const NextDateConfirmation &confirm = nextDateConfirmation();
        if (!confirm) {
            answers.chosen.insert(q.service, q.ruleDate);
            continue;
        }
        const Result<QDate> chosen = confirm(q.completed, q.service);
        if (chosen) {
            answers.chosen.insert(q.service, chosen.value());
            continue;
        }
        const Result<std::optional<QDate>> kept = keepOrFail(chosen.error());
        if (!kept)
            return kept.error();
        answers.chosen.insert(q.service, std::nullopt);
    }
    return success();
}

// The attached service of a posted line moves on.
Status moveServiceOn(const QVariantList &line, qint64 service, NextDateAnswers &answers)
{
    const Result<bool> again = IsServiceScheduleAgain(service);
    if (!again)
        return again.error();
    const QDate completed = line.at(cCompletedDate).toDate();
    if (Status s = change(again.value() ? kLastDates : kLastDatesRetired,
                          {line.at(cNextDate).toDate(), completed, service});
        !s)
        return s;
    const QString meterWord = meterWordOfPeriod(line.at(cPeriod).toString());
    const bool meter = !meterWord.isEmpty();
    if (meter) {
        if (line.at(cCount).isNull())
            return SqlError{kInvalidUseOfNull,
                            QStringLiteral("Invalid use of Null (CountValue of line %1)")
                                .arg(line.at(cLine).toLongLong())};
        if (Status s =
                change(kReading, {line.at(cEquipment), completed, meterWord, line.at(cCount)});
            !s)
            return s;
        if (Status s = ServiceCountUpdate(service, wholeCount(line.at(cCount).toDouble())); !s)
            return s;
    }
    if (!again.value())
        return success();
    const Result<std::optional<QDate>> next = nextDate(qint32(service), meter, completed, answers);
    if (!next)
        return next.error();
    if (!next.value())
        return success();
    return change(kNextDate, {*next.value(), service});
}

// A meter line tied to no service leaves its count as a reading, once.
Status logUntiedReading(const QVariantList &line)
{
    const QString meterWord = meterWordOfPeriod(line.at(cPeriod).toString());
    if (meterWord.isEmpty() || line.at(cCount).isNull())
        return success();
    const QDate completed = line.at(cCompletedDate).toDate();
    const qint64 unit = line.at(cEquipment).toLongLong();
    const Result<bool> known =
        IsCountAvailable(unit, completed, meterWord, line.at(cCount).toLongLong());
    if (!known)
        return known.error();
    if (known.value())
        return success();
    return change(kReading, {line.at(cEquipment), completed, meterWord, line.at(cCount)});
}

Status postLine(const QVariantList &line, NextDateAnswers &answers)
{
    if (Status s = writeHistoryRow(line); !s)
        return s;
    const qint64 service = line.at(cService).toLongLong();
    if (service != 0)
        return moveServiceOn(line, service, answers);
    return logUntiedReading(line);
}

// Takes a quantity used from a tracked part's stock, never past what a part may hold: such an
// amount is a typing or transfer fault, and the posting is refused, naming the line and the part
// (the stock is read only to tell why). A part that is gone has no stock to lower.
Status lowerStock(qint64 line, const QVariant &partId, const QVariant &used)
{
    const Result<int> lowered =
        Sql::execute(gcnMain.db(), kLowerStock, {used, partId, used, -clsPart::kMaxStock});
    if (!lowered)
        return lowered.error();
    if (lowered.value() > 0)
        return success();
    const Result<QVariant> stock = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral("SELECT COALESCE(Quantity, 0) FROM tblPart WHERE PartID = ?"),
        {partId});
    if (!stock)
        return stock.error();
    if (stock.value().isNull())
        return success();
    return SqlError{kRefused,
                    QStringLiteral("Line %1 uses %2 of the part %3: its stock of %4 would fall "
                                   "below -%5.")
                        .arg(line)
                        .arg(QString::number(used.toDouble(), 'g', 12),
                             partId.toString().left(40),
                             QString::number(stock.value().toDouble(), 'g', 12))
                        .arg(qint64(clsPart::kMaxStock))};
}

// A skipped line's work was not done, so none of its parts was used, whatever a part line's mark
// says (a handheld's return file may mark both).
Status postParts(qint64 line, bool skipped)
{
    const Result<RowSet> parts = Sql::select(gcnMain.db(), kPartLines, {line});
    if (!parts)
        return parts.error();
    for (const QVariantList &p : parts.value().rows()) {
        const QVariant &partId = p.at(0);
        const QVariant &quantityUsed = p.at(6);
        const bool used = !skipped && p.at(7).toInt() != 0;
        const QVariant historyUsed = used ? quantityUsed : QVariant(0);
        if (Status s =
                change(kPartHistoryRow,
                       {line, partId, p.at(1), p.at(2), p.at(3), p.at(4), p.at(5), historyUsed});
            !s)
            return s;
        if (!used || quantityUsed.isNull() || quantityUsed.toDouble() <= 0)
            continue;
        const Result<bool> untracked = IsPartInInventory(partId.toString());
        if (!untracked)
            return untracked.error();
        if (untracked.value())
            continue;
        if (Status s = lowerStock(line, partId, quantityUsed); !s)
            return s;
    }
    return success();
}

void reportFailure(const QString &procedure, const SqlError &error)
{
    HandleError(kModule, procedure, error);
}

} // namespace

void setNextDateConfirmation(NextDateConfirmation confirm)
{
    nextDateConfirmation() = std::move(confirm);
}

Result<bool> IsServiceScheduleAgain(qint64 serviceUsedId)
{
    const Result<RowSet> rows =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT RenewalOn FROM tblServiceUsed WHERE ServiceUsedID = ?"),
                    {serviceUsedId});
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return true;
    return rows.value().rows().at(0).at(0).toString().compare(QLatin1String("D"),
                                                              Qt::CaseInsensitive) != 0;
}

qint64 wholeCount(double count)
{
    return qint64(std::nearbyint(count));
}

Status ServiceCountUpdate(qint64 serviceUsedId, qint64 count)
{
    const Result<RowSet> rows =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT RenewalOn, NextScheduledCount, EInterval FROM "
                                   "tblServiceUsed WHERE ServiceUsedID = ?"),
                    {serviceUsedId});
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return success();
    const QVariantList &row = rows.value().rows().at(0);
    const bool fromCount =
        row.at(0).toString().compare(QLatin1String("W"), Qt::CaseInsensitive) == 0;
    const QVariant &interval = row.at(2);
    const QVariant &stored = row.at(1);
    if (interval.isNull() || (!fromCount && stored.isNull()))
        return SqlError{kInvalidUseOfNull,
                        QStringLiteral("Invalid use of Null (%1 of the service %2)")
                            .arg(interval.isNull() ? QStringLiteral("EInterval")
                                                   : QStringLiteral("NextScheduledCount"))
                            .arg(serviceUsedId)};
    const double base = fromCount ? double(count) : stored.toDouble();
    const qint64 next = wholeCount(base + interval.toDouble());
    return change(
        QStringLiteral(
            "UPDATE tblServiceUsed SET NextScheduledCount = ?, RowVersion = RowVersion + 1 "
            "WHERE ServiceUsedID = ?"),
        {next, serviceUsedId});
}

Result<bool>
IsCountAvailable(qint64 equipmentId, const QDate &date, const QString &meterWord, qint64 count)
{
    const Result<QVariant> n = Sql::selectValue(
        gcnMain.db(),
        QStringLiteral(
            "SELECT count(*) FROM tblEquipmentCount WHERE EquipmentID = ? AND ChangeDate = ? "
            "AND CountType = ? AND CountValue = ?"),
        {equipmentId, date, meterWord, count});
    if (!n)
        return n.error();
    return n.value().toLongLong() > 0;
}

Result<bool> IsPartInInventory(const QString &partId)
{
    const Result<RowSet> rows =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT TrackInventory FROM tblPart WHERE PartID = ?"),
                    {partId});
    if (!rows)
        return rows.error();
    return !rows.value().isEmpty() && rows.value().rows().at(0).at(0).toInt() != 0;
}

Result<QList<qint64>> AddServiceHistoryRecord(const QList<qint64> &workOrders,
                                              NextDateAnswers &answers,
                                              QList<qint64> &postedElsewhere)
{
    QList<std::pair<qint64, bool>> posted; // each line with whether it was skipped
    for (const qint64 workOrder : workOrders) {
        const Result<RowSet> lines = Sql::select(gcnMain.db(), kLines, {workOrder});
        if (!lines)
            return lines.error();
        const Result<bool> owned = claimLines(lines.value());
        if (!owned)
            return owned.error();
        if (!owned.value()) {
            postedElsewhere << workOrder;
            continue;
        }
        for (const QVariantList &line : lines.value().rows()) {
            if (Status s = postLine(line, answers); !s)
                return s.error();
            posted.append({line.at(cLine).toLongLong(), line.at(cSkip).toInt() != 0});
        }
    }
    QList<qint64> numbers;
    for (const auto &[line, skipped] : posted) {
        if (Status s = postParts(line, skipped); !s)
            return s.error();
        numbers << line;
    }
    return numbers;
}

Result<HoldBack> splitHeldBack(const QList<qint64> &workOrders)
{
    HoldBack split;
    for (const qint64 workOrder : workOrders) {
        const Result<RowSet> uncounted = Sql::select(
            gcnMain.db(),
            QStringLiteral(
                "SELECT Period FROM tblWoServiceUsed WHERE WorkOrderNo = ? AND CountValue IS NULL "
                "AND (Completed <> 0 OR Skip <> 0)"),
            {workOrder});
        if (!uncounted)
            return uncounted.error();
        bool held = false;
        for (const QVariantList &row : uncounted.value().rows())
            held = held || !meterWordOfPeriod(row.at(0).toString()).isEmpty();
        (held ? split.held : split.posted) << workOrder;
    }
    return split;
}

namespace {

QString numberList(const QList<qint64> &numbers)
{
    QStringList texts;
    for (const qint64 n : numbers)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString heldBackMessage(const QList<qint64> &held)
{
    return QStringLiteral(
               "Following Work Orders (%1) aren't posted. Enter counts for these Work Orders.")
        .arg(numberList(held));
}

QString postedElsewhereMessage(const QList<qint64> &workOrders)
{
    return (workOrders.size() == 1
                ? QStringLiteral("Work order %1 was already posted on another workstation.")
                : QStringLiteral("Work orders %1 were already posted on another workstation."))
        .arg(numberList(workOrders));
}

namespace {

// The work orders of the list, in list order: those that exist, and those gone since the list was
// read whose lines history holds, which another workstation posted (one deleted is left out).
struct Listed
{
    QList<qint64> existing;
    QList<qint64> postedElsewhere;
};

Result<Listed> listed(const QList<qint64> &workOrders)
{
    Listed found;
    for (const qint64 n : workOrders) {
        if (found.existing.contains(n) || found.postedElsewhere.contains(n))
            continue;
        const Result<QVariant> v = Sql::selectValue(
            gcnMain.db(),
            QStringLiteral("SELECT WorkorderNo FROM tblWorkorder WHERE WorkorderNo = ?"),
            {n});
        if (!v)
            return v.error();
        if (!v.value().isNull()) {
            found.existing << n;
            continue;
        }
        const Result<QVariant> posted = Sql::selectValue(gcnMain.db(), kPostedBefore, {n});
        if (!posted)
            return posted.error();
        if (!posted.value().isNull())
            found.postedElsewhere << n;
    }
    return found;
}

// What was posted leaves the open work: the part lines of its lines (which the claims took), and
// the work orders left without lines; then no work order but the held ones stays complete.
Status removePosted(const QList<qint64> &lines, const HoldBack &split)
{
    for (const qint64 line : lines) {
        if (Status s =
                change(QStringLiteral("DELETE FROM tblWoPartUsed WHERE ServiceUsedID = ?"), {line});
            !s)
            return s;
    }
    for (const qint64 workOrder : split.posted) {
        if (Status s = change(
                QStringLiteral("DELETE FROM tblWorkorder WHERE WorkorderNo = ? AND NOT EXISTS "
                               "(SELECT 1 FROM tblWoServiceUsed WHERE WorkOrderNo = ?)"),
                {workOrder, workOrder});
            !s)
            return s;
    }
    QString clear = QStringLiteral(
        "UPDATE tblWorkorder SET Complete = 0, CompletedDate = NULL, RowVersion = RowVersion + 1 "
        "WHERE (Complete <> 0 OR CompletedDate IS NOT NULL)");
    QVariantList binds;
    if (!split.held.isEmpty()) {
        QString marks;
        binds = placeholders(split.held, marks);
        clear += QStringLiteral(" AND WorkorderNo NOT IN (%1)").arg(marks);
    }
    return change(clear, binds);
}

} // namespace

namespace {

// Tells which listed work orders another workstation posted; after the posting's scope ended.
void tellPostedElsewhere(const QList<qint64> &workOrders)
{
    if (!workOrders.isEmpty())
        prompter().inform(postedElsewhereMessage(workOrders), Prompter::Icon::Information);
}

// One pass of the posting in its own TransactionScope. No value: the pass met next dates to ask
// about; it was undone and nothing was reported.
std::optional<bool> postOnce(QList<qint64> &workOrders, NextDateAnswers &answers)
{
    TransactionScope scope;
    // Undoes the posting first, then tells or reports: nothing of it is held while the message
    // or the report is open.
    auto fail = [&](const QString &procedure, const SqlError &error) {
        scope.rollback();
        workOrders.clear();
        if (error.number == kRefused)
            prompter().inform(error.description + QStringLiteral(" Nothing was posted."),
                              Prompter::Icon::Warning);
        else
            reportFailure(procedure, error);
        return false;
    };
    // Nothing of the list is left to post here.
    auto none = [&](const QList<qint64> &postedElsewhere) {
        scope.rollback();
        workOrders.clear();
        tellPostedElsewhere(postedElsewhere);
        return false;
    };
    const QString self = QStringLiteral("PostWorkOrder");
    if (!scope.started())
        return fail(self, scope.started().error());
    const Result<Listed> found = listed(workOrders);
    if (!found)
        return fail(self, found.error());
    QList<qint64> postedElsewhere = found.value().postedElsewhere;
    if (found.value().existing.isEmpty())
        return none(postedElsewhere);
    const Result<HoldBack> held = splitHeldBack(found.value().existing);
    if (!held)
        return fail(self, held.error());
    HoldBack split = held.value();
    if (!split.posted.isEmpty()) {
        const Result<QList<qint64>> lines =
            AddServiceHistoryRecord(split.posted, answers, postedElsewhere);
        if (!lines)
            return fail(QStringLiteral("AddServiceHistoryRecord"), lines.error());
        if (!answers.unanswered.isEmpty())
            return std::nullopt;
        split.posted.removeIf([&](qint64 n) { return postedElsewhere.contains(n); });
        if (split.posted.isEmpty() && split.held.isEmpty())
            return none(postedElsewhere);
        if (Status s = removePosted(lines.value(), split); !s)
            return fail(self, s.error());
    }
    if (Status s = scope.commit(); !s)
        return fail(self, s.error());
    if (!split.held.isEmpty())
        prompter().inform(heldBackMessage(split.held), Prompter::Icon::None);
    tellPostedElsewhere(postedElsewhere);
    workOrders = split.posted;
    return true;
}

} // namespace

bool PostWorkOrder(QList<qint64> &workOrders)
{
    // Nothing waits for the user while the posting holds the write lock: a pass that meets next
    // dates to ask about is undone, the questions are asked, and the posting runs again with the
    // answers.
    NextDateAnswers answers;
    for (;;) {
        if (const std::optional<bool> posted = postOnce(workOrders, answers))
            return *posted;
        if (Status s = askNextDates(answers); !s) {
            workOrders.clear();
            reportFailure(QStringLiteral("AddServiceHistoryRecord"), s.error());
            return false;
        }
    }
}

PostedPrintouts::Outcome PostedPrintouts::Start()
{
    m_step = Step::ListQuestion;
    return {QStringLiteral("Do you want to print a list of Work Orders posted?"), {}};
}

PostedPrintouts::Outcome PostedPrintouts::Answer(bool yes)
{
    const Step asked = std::exchange(m_step, Step::Done);
    if (asked == Step::ListQuestion && yes) {
        m_step = Step::EachQuestion;
        return {QStringLiteral("Do you want to print out each individual Work Order"), {}};
    }
    if (asked != Step::EachQuestion)
        return {};
    if (yes)
        return {{}, {Report::Detail, Report::Summary}};
    return {{}, {Report::Summary}};
}

void showPostedReports(const QList<PostedPrintouts::Report> &reports, const QList<qint64> &posted)
{
    for (const PostedPrintouts::Report report : reports) {
        const bool summary = report == PostedPrintouts::Report::Summary;
        ReportPreview::ShowWorkorderHistoryReport(
            ReportPreview::workorderHistoryStatement(posted, summary), summary);
    }
}

} // namespace WorkOrderPosting
