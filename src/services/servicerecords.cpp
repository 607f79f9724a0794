/*
 * Holds the service screen's rule helpers and the record source and writer for either a library
 * service (tblServices) or a unit's copy (tblServiceUsed). fields() maps each control to its
 * column, and the writer's validate runs the ordered checks and questions before SaveRecord fills
 * a fresh clsServices through SetObjectValues and hands it to clsServicesManager. The source and
 * writer share one Target. The writer sets its key when a new row is prepared and again after a
 * save. The source reads the row of that key and refreshes the copy's equipment id from it. Only a
 * library service's save runs inside a TransactionScope opened here, so its job number carry and
 * its row commit together.
 */
#include "services/servicerecords.h"
#include "core/shownformats.h"

#include "core/errorhandler.h"
#include "core/options.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "core/transaction.h"
#include "masterdata/moneytext.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"

#include <cmath>
#include <limits>
#include <optional>

namespace Services {
namespace {

using S = clsServices;
using Flag = void (clsServices::*)(qint16);

// Module name given to HandleError by the mismatch reports and the save's transaction errors.
const QString kModule = QStringLiteral("frmServices");
// Upper bound shared by interval() and stepInterval(); the lower bound is 1.
constexpr qint32 kMaxInterval = 99999;

// Pairs a pattern box with the clsServices setter for its flag, so SetObjectValues can write all
// 24 flags by walking the tables instead of naming each box.
struct FlagColumn
{
    PatternBox box;
    Flag set;
};

// The boxes of each group in the order the screen lists them under their caption, with the
// column and the record's property each one fills.
// clang-format off
const QList<FlagColumn> kDays = {
    {{"chkSun", "Sun", "Sun"}, &S::setSunday}, {{"chkMon", "Mon", "Mon"}, &S::setMonday},
    {{"chkTue", "Tue", "Tue"}, &S::setTuesday}, {{"chkWed", "Wed", "Wed"}, &S::setWednesday},
    {{"chkThu", "Thu", "Thu"}, &S::setThursday}, {{"chkFri", "Fri", "Fri"}, &S::setFriday},
    {{"chkSat", "Sat", "Sat"}, &S::setSaturday}};
const QList<FlagColumn> kWeeks = {
    {{"chkFirst", "FirstW", "First"}, &S::setFirstWeek}, {{"chkSecond", "SecondW", "Second"}, &S::setSecondWeek},
    {{"chkThird", "ThirdW", "Third"}, &S::setThirdWeek}, {{"chkFourth", "ForthW", "Fourth"}, &S::setFourthWeek},
    {{"chkLast", "LastW", "Last"}, &S::setLastWeek}};
const QList<FlagColumn> kMonths = {
    {{"chkJan", "Jan", "Jan"}, &S::setJanuary}, {{"chkFeb", "Feb", "Feb"}, &S::setFebruary},
    {{"chkMar", "Mar", "Mar"}, &S::setMarch}, {{"chkApr", "Apr", "Apr"}, &S::setApril},
    {{"chkMay", "May", "May"}, &S::setMay}, {{"chkJun", "Jun", "Jun"}, &S::setJune},
    {{"chkJul", "Jul", "Jul"}, &S::setJuly}, {{"chkAug", "Aug", "Aug"}, &S::setAugust},
    {{"chkSep", "Sep", "Sep"}, &S::setSeptember}, {{"chkOct", "Oct", "Oct"}, &S::setOctober},
    {{"chkNov", "Nov", "Nov"}, &S::setNovember}, {{"chkDec", "Dece", "Dec"}, &S::setDecember}};
// Index i here pairs with index i of dayLists(); SetObjectValues walks both by the same index, so
// both must stay five long and in the same order.
const QList<void (clsServices::*)(qint16)> kDaySetters = {
    &S::setDOM1, &S::setDOM2, &S::setDOM3, &S::setDOM4, &S::setDOM5};
// clang-format on

const QList<FlagColumn> &groupColumns(Group group)
{
    // MonthsOfYear breaks out to the final return, which also catches any value outside the enum,
    // so every call returns a list.
    switch (group) {
    case Group::DaysOfWeek:
        return kDays;
    case Group::WeeksOfMonth:
        return kWeeks;
    case Group::MonthsOfYear:
        break;
    }
    return kMonths;
}

// The order in which fields() appends and SetObjectValues writes the groups: days, then weeks,
// then months.
const QList<Group> kGroups = {Group::DaysOfWeek, Group::WeeksOfMonth, Group::MonthsOfYear};

RecordField field(const char *name,
                  const char *column,
                  RecordField::Kind kind,
                  std::optional<QString> newValue = std::nullopt)
{
    RecordField f;
    f.name = QLatin1String(name);
    f.column = QLatin1String(column);
    f.kind = kind;
    f.newValue = std::move(newValue);
    return f;
}

// The interval: a whole number from 1 to 99999; anything else (empty, pasted text) is 1.
qint32 interval(const QString &text)
{
    // Trimmed before parsing, so " 42 " gives 42, while "0", "100000", "" and "abc" all give 1.
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    return ok && value >= 1 && value <= kMaxInterval ? value : 1;
}

bool reportMismatch(const QString &label, const QString &text)
{
    // Always returns false, so a caller can return its result straight away and drop the
    // half-filled record.
    int number = 13;
    HandleError(kModule,
                QStringLiteral("SetObjectValues"),
                number,
                QStringLiteral("Type mismatch: %1 \"%2\"").arg(label, text));
    return false;
}

// The checks of a rule before it is saved, in their order: the first failing one is told.
struct Check
{
    // Passed to requiredFieldMessage; focus is the control name the check hands back with the
    // message.
    const char *message;
    const char *focus; // nullptr: the focus stays
    bool (*fails)(const RecordValues &v);
};
bool blankValue(const RecordValues &v, const char *name)
{
    // A lookup left on its blank entry holds "0", so "0" fails the same as empty; e.g. cboCrew at
    // "0" gives "Select one Crew".
    const QString value = v.value(QLatin1String(name)).trimmed();
    return value.isEmpty() || value == QLatin1String("0");
}
bool patternRule(const RecordValues &v)
{
    // The pattern boxes are required only when the basis is not "D", the period is a calendar one
    // and "Use Day of the Month" is not ticked.
    return v.value(QLatin1String(kBasis)) != QLatin1String("D") &&
           isCalendarPeriod(v.value(QLatin1String(kPeriod))) &&
           v.value(QLatin1String(kUseDayOfMonth)) != QLatin1String("1");
}
bool noneTicked(const RecordValues &v, Group group)
{
    // A control name missing from the values reads as empty and counts as unticked.
    for (const FlagColumn &c : groupColumns(group)) {
        if (v.value(QLatin1String(c.box.control)) == QLatin1String("1"))
            return false;
    }
    return true;
}
// validate walks this array in order and stops at the first failure, so the order sets which
// message the user sees first.
const Check kChecks[] = {
    {"Name should not be blank",
     "txtName",
     [](const RecordValues &v) {
         return v.value(QStringLiteral("txtName")).trimmed().isEmpty();
     }},
    {"Select one Cost Center",
     "cboCostCenter",
     [](const RecordValues &v) {
         return blankValue(v, "cboCostCenter");
     }},
    {"Select one Crew",
     "cboCrew",
     [](const RecordValues &v) {
         return blankValue(v, "cboCrew");
     }},
    {"User Should fill at least one day of the month",
     "cboDOM1",
     [](const RecordValues &v) {
         // Only applies when "Use Day of the Month" is ticked, and looks only at the first day
         // list.
         return v.value(QLatin1String(kUseDayOfMonth)) == QLatin1String("1") &&
                blankValue(v, "cboDOM1");
     }},
    {"At least select one day of week.",
     nullptr,
     [](const RecordValues &v) {
         return patternRule(v) && noneTicked(v, Group::DaysOfWeek);
     }},
    {"At least select one week of month.",
     nullptr,
     [](const RecordValues &v) {
         return patternRule(v) && noneTicked(v, Group::WeeksOfMonth);
     }},
    {"At least select one month of year.",
     nullptr,
     [](const RecordValues &v) {
         return patternRule(v) && noneTicked(v, Group::MonthsOfYear);
     }},
};

// %1 appears twice and is filled with "date" or "count" by validate.
const QString kOnWorkOrder = QStringLiteral(
    "This service is already assigned to a work order. Changing this %1 will not remove "
    "it from the work order. If you are using the \"Reschedule Based on Service Original "
    "Scheduled\" changing the %1 will change when the service on the work order will be "
    "rescheduled. Are you sure you want to do this?");

// Built from the typed name and job number in both validate and SaveRecord, so the answer recorded
// for validate's question is found again by answeredYes at save time.
QString jobNoQuestion(const RecordValues &typed)
{
    return QStringLiteral(
               "Do you want to change Job No of \"%1\" to \"%2\" for all existing services?")
        .arg(typed.value(QStringLiteral("txtName")), typed.value(QStringLiteral("txtJobNo")));
}

} // namespace

QString Target::table() const
{
    return unitsCopy ? QStringLiteral("tblServiceUsed") : QStringLiteral("tblServices");
}

QString Target::keyColumn() const
{
    return unitsCopy ? QStringLiteral("ServiceUsedID") : QStringLiteral("ServiceID");
}

// Copies the boxes in screen order, the same order fields() uses for their columns.
QList<PatternBox> patternBoxes(Group group)
{
    QList<PatternBox> boxes;
    for (const FlagColumn &c : groupColumns(group))
        boxes << c.box;
    return boxes;
}

QStringList dayLists()
{
    return {QStringLiteral("cboDOM1"),
            QStringLiteral("cboDOM2"),
            QStringLiteral("cboDOM3"),
            QStringLiteral("cboDOM4"),
            QStringLiteral("cboDOM5")};
}

// E.g. chosen "29" gives the blank entry plus "30" and "31"; "31" gives only the blank entry; text
// that is no number parses as 0 and also gives only the blank entry.
LookupMap daysAfter(const QString &chosen)
{
    LookupMap items{{QStringLiteral("0"), QString()}};
    const int day = chosen.toInt();
    if (day < 1)
        return items;
    for (int d = day + 1; d <= 31; ++d)
        items.insert(QString::number(d), QString::number(d));
    return items;
}

LookupMap allDays()
{
    LookupMap items{{QStringLiteral("0"), QString()}};
    for (int d = 1; d <= 31; ++d)
        items.insert(QString::number(d), QString::number(d));
    return items;
}

// Rows are tried in order and the first match wins, so inactive overrides everything and "Don't
// Schedule Again" overrides the period. The last row matches any input, so the trailing empty
// return is never reached. E.g. a calendar period with day of month ticked gives dayOfMonth and
// basis live, pattern and interval not.
LiveControls
liveControls(bool inactive, bool dontScheduleAgain, const QString &periodLetter, bool useDayOfMonth)
{
    struct Row
    {
        bool (*matches)(bool inactive, bool dsa, bool calendar, bool dom);
        LiveControls live;
    };
    // pattern, day of month, interval and period, basis and next date or count
    static const Row kRows[] = {
        {[](bool off, bool, bool, bool) { return off; }, {false, false, false, false}},
        {[](bool, bool dsa, bool, bool) { return dsa; }, {false, false, false, true}},
        {[](bool, bool, bool calendar, bool dom) { return calendar && dom; },
         {false, true, false, true}},
        {[](bool, bool, bool calendar, bool) { return calendar; }, {true, true, true, true}},
        {[](bool, bool, bool, bool) { return true; }, {false, false, true, true}},
    };
    const bool calendar = isCalendarPeriod(periodLetter);
    for (const Row &row : kRows) {
        if (row.matches(inactive, dontScheduleAgain, calendar, useDayOfMonth))
            return row.live;
    }
    return {};
}

LiveControls liveControls(const RecordValues &values)
{
    // A basis letter of "D" is what counts as "Don't Schedule Again" here and in patternRule.
    return liveControls(values.value(QLatin1String(kInactive)) == QLatin1String("1"),
                        values.value(QLatin1String(kBasis)) == QLatin1String("D"),
                        values.value(QLatin1String(kPeriod)),
                        values.value(QLatin1String(kUseDayOfMonth)) == QLatin1String("1"));
}

RecordValues dayOfMonthRule()
{
    return {{QLatin1String(kInterval), QStringLiteral("1")},
            {QLatin1String(kPeriod), QStringLiteral("D")},
            {QLatin1String(kBasis), QStringLiteral("W")}};
}

// Values at the ends stay put: "99999" up stays "99999" and "1" down stays "1". Any other parsed
// value is returned as a bare number, so " 7 " up gives "8".
QString stepInterval(const QString &text, bool up)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("1");
    if (up && value < kMaxInterval)
        return QString::number(value + 1);
    if (!up && value > 1)
        return QString::number(value - 1);
    return QString::number(value);
}

// A valid value is returned as typed, outer blanks included; "0", "-3" and "abc" all give "1".
QString leftInterval(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    return ok && value >= 1 ? text : QStringLiteral("1");
}

// Blank text or text that is no whole number gives the required-field message and keeps the text.
// A count of 0 or less gets replaced; e.g. "0" with a latest reading of 500 becomes "501".
CountLeave leftNextCount(const QString &text, qint64 latestReading)
{
    const auto count = typedWholeNumber<qint64>(text);
    if (text.trimmed().isEmpty() || !count) {
        const RecordMessage required =
            requiredFieldMessage(QStringLiteral("Please enter the next schedule count"));
        return {required.text, required.icon, text};
    }
    if (*count <= 0)
        return {QStringLiteral("Count value shouldn't be less than or equal to 0"),
                Prompter::Icon::None,
                QString::number(latestReading + 1)};
    return {{}, Prompter::Icon::None, text};
}

// The sum is taken in 64 bits so it cannot wrap; e.g. 2147483640 plus an interval of 10 exceeds
// the qint32 maximum and is reported. Interval text that is no valid interval counts as 1.
std::optional<qint32> proposedNextCount(qint64 latestReading, const QString &intervalText)
{
    const qint64 next = latestReading + interval(intervalText);
    if (next <= std::numeric_limits<qint32>::max())
        return qint32(next);
    int number = 6;
    HandleError(QStringLiteral("Services"),
                QStringLiteral("CheckServiceChange"),
                number,
                QStringLiteral("Next service count is bigger than field size. please contact ") +
                    GetOption(QLatin1String(OptionKey::SupportContact), false));
    return std::nullopt;
}

// Hours that do not parse count as 0; e.g. "2.5" hours at a rate of 12 gives "30.00".
QString laborCost(const QString &hours, double rate)
{
    return QString::number(typedNumber(hours).value_or(0) * rate, 'f', 2);
}

QString laborRateText(double rate)
{
    return moneyText(rate);
}

// Only a definite KeyTest::Taken refuses; any other result lets the number through.
std::optional<RecordMessage> jobNoRefusal(const QString &typed, const QString &shown)
{
    if (isBlank(typed))
        return requiredFieldMessage(QStringLiteral("Service Job No should not be blank."));
    // A number that could not be tested (reported) is left to the save and the table's key.
    if (IsDuplicate(QStringLiteral("tblServices"), QStringLiteral("JobNO"), shown, typed, true) ==
        KeyTest::Taken)
        return RecordMessage{QStringLiteral(
            "Job Number you specified already exists. Please enter a different Job Number.")};
    return std::nullopt;
}

QString renameQuestion(const QString &typed, const QString &stored)
{
    // E.g. "Oil Change " against "oil change" is unchanged and gives an empty question.
    if (typed.trimmed().compare(stored.trimmed(), Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral(
        "You should not change the name of a service. If you need a new service add it "
        "using the \"Services\" navigator on the left side. Then add it to this piece of "
        "equipment. Are you sure you want to do this?");
}

QList<RecordField> fields(bool unitsCopy)
{
    using K = RecordField::Kind;
    QList<RecordField> list = {
        field("txtName", "Name", K::Text),
        field("txtJobNo", "JobNo", K::Text, QStringLiteral("0")),
        field("cboCrew", "CrewID", K::Lookup),
        field("cboCostCenter", "CostCenterID", K::Lookup),
        field("ChkSeparateWO", "SeparateWo", K::Flag),
        field("txtBudgetedlabor", "LaborEstimate", K::Money),
        field("txtLaborCost", "CostEstimate", K::Money),
        field(kInterval, "EInterval", K::Text, QStringLiteral("1")),
        // A letter the list lacks leaves the list showing it as stored.
        field(kPeriod, "Period", K::Lookup, QStringLiteral("D")),
        field(kBasis, "RenewalOn", K::Text, QStringLiteral("W")),
    };
    // At this point last() is the basis field and the one before it is the period field. These two
    // index lookups depend on the initializer order above, so reordering it moves the flags to
    // other fields.
    list.last().trimShown = true;
    list[list.size() - 2].anyStoredValue = true;
    for (Group group : kGroups) {
        for (const FlagColumn &c : groupColumns(group))
            list << field(c.box.control, c.box.column, K::Flag);
    }
    list << field(kUseDayOfMonth, "DOM", K::Flag);
    // Numbers the columns DOM1 .. DOM5 in step with cboDOM1 .. cboDOM5.
    int slot = 1;
    for (const QString &name : dayLists()) {
        // Built empty and then given its name and column, because field() takes only literals and
        // these names are built at run time.
        RecordField day = field("", "", K::Lookup);
        day.name = name;
        day.column = QStringLiteral("DOM%1").arg(slot++);
        // A stored day the cascade would not offer (a later day before an earlier one) is shown.
        day.anyStoredValue = true;
        list << day;
    }
    list << field("txtNotes", "Note", K::Text);
    // Only a unit's copy stores a next date, a next count and an inactive flag.
    if (unitsCopy) {
        list << field(kNextDate, "NextScheduledDate", K::OptionalDate)
             << field(kNextCount, "NextScheduledCount", K::Text, QStringLiteral("0"))
             << field(kInactive, "Inactive", K::Flag);
    }
    return list;
}

RowSet ServiceSource::readRows()
{
    // Filters on the target's key column with the key bound as the single parameter.
    RowSet rows = GetTableInfo(m_target->table(),
                               m_target->keyColumn(),
                               m_target->keyColumn() + QStringLiteral(" = ?"),
                               {m_target->key});
    // The copy's unit is taken from the first row read; a null EquipmentID becomes 0.
    if (m_target->unitsCopy && !rows.isEmpty())
        m_target->equipmentId =
            ReplaceNull(rows.valueAt(0, QStringLiteral("EquipmentID")), 0).toInt();
    return rows;
}

void ServiceWriter::prepareNew(RecordValues &values)
{
    // The key is set on the shared target before the save, so SaveRecord in Add mode writes the
    // row under it.
    m_target->key = GenrateUniqueID();
    values[QStringLiteral("txtJobNo")] =
        QString::number(GenerateID(QStringLiteral("tblServices"), QStringLiteral("JobNO")));
}

std::optional<RecordCheck>
ServiceWriter::validate(RecordMode mode, const RecordValues &typed, const QStringList &)
{
    for (const Check &check : kChecks) {
        if (check.fails(typed))
            return RecordCheck{requiredFieldMessage(QLatin1String(check.message)),
                               false,
                               check.focus ? QLatin1String(check.focus) : QString()};
    }
    // An Add ends after the required checks; the questions below are only for changes to a stored
    // row.
    if (mode != RecordMode::Modify)
        return std::nullopt;
    // A unit's copy on a work order: a changed next date or count is kept only when the user
    // agrees; No puts the stored one back and the save goes on.
    if (m_target->unitsCopy) {
        // Date first, then count; the first one needing the user's answer is returned alone, and
        // the other is checked on the next pass.
        for (const auto &[field, word] :
             {std::pair{kNextDate, "date"}, std::pair{kNextCount, "count"}}) {
            const QString name = QLatin1String(field);
            const QString question = kOnWorkOrder.arg(QLatin1String(word));
            // Skipped when the value is unchanged (outer blanks aside) or already answered Yes.
            // The work-order lookup runs last, so it is only queried for a real unanswered change.
            if (typed.value(name).trimmed() == shownValues().value(name).trimmed() ||
                answeredYes(question) || !ServiceInWorkOrder(m_target->key))
                continue;
            RecordCheck check{{question, Prompter::Icon::None}, true, name};
            check.noGoesOn = true;
            check.restoreOnNo = {{name, shownValues().value(name)}};
            return check;
        }
        return std::nullopt;
    }
    // A library service's new job number may go to its units' copies and open work-order lines.
    const QString jobNo = QStringLiteral("txtJobNo");
    const QString question = jobNoQuestion(typed);
    // Asked once per changed job number; after either answer validate passes. SaveRecord carries
    // the number to other services only on a Yes.
    if (typed.value(jobNo).trimmed() != shownValues().value(jobNo).trimmed() &&
        !answeredYes(question) && !answeredNo(question)) {
        RecordCheck check{{question, Prompter::Icon::None}, true, jobNo};
        check.noGoesOn = true;
        return check;
    }
    return std::nullopt;
}

std::optional<QString> ServiceWriter::CanDelete(const QVariant &key)
{
    // The manager decides whether the service may be deleted; this writer adds no rule of its own.
    return m_manager.CanDeleteServices(key.toInt());
}

bool ServiceWriter::DeleteRecord(const QVariant &)
{
    return false; // the screen has no Delete
}

bool ServiceWriter::SetObjectValues(const RecordValues &typed, clsServices &record)
{
    // Reads a typed value by its control name; a missing name gives an empty string.
    const auto text = [&](const char *name) {
        return typed.value(QLatin1String(name));
    };
    const auto flag = [&](const QString &name) {
        return qint16(typed.value(name) == QLatin1String("1") ? 1 : 0);
    };
    record.setName(text("txtName").trimmed());
    // The name is already set when a bad job number aborts, but the caller then discards the
    // record.
    const auto jobNo = typedWholeNumber<qint32>(text("txtJobNo"));
    if (!jobNo)
        return reportMismatch(QStringLiteral("Service No"), text("txtJobNo"));
    record.setJobNo(*jobNo);
    record.setCrew(text("cboCrew").toInt());
    record.setCostCenter(text("cboCostCenter").toInt());
    // Stored as the text "1" or "0", not as a number like the other flags.
    record.setSeparateWorkOrder(text("ChkSeparateWO") == QLatin1String("1") ? QStringLiteral("1")
                                                                            : QStringLiteral("0"));
    // Budgeted hours must parse as a number; the labour cost goes through moneyValue without such
    // a check.
    const auto hours = typedNumber(text("txtBudgetedlabor"));
    if (!hours)
        return reportMismatch(QStringLiteral("Budgeted Labor"), text("txtBudgetedlabor"));
    record.setBudgetedLabor(*hours);
    record.setBudgetedCost(moneyValue(text("txtLaborCost")));
    record.setNotes(text("txtNotes"));

    const QString period = text(kPeriod);
    record.setRenewalPeriod(period);
    record.setRenewalInterval(interval(text(kInterval)));
    record.setRenewalBasedOn(text(kBasis));
    // A period that is not a calendar one stops here, leaving the day-of-month flag, the days and
    // the pattern flags as the fresh record holds them.
    if (!isCalendarPeriod(period))
        return true;
    const bool useDays = flag(QLatin1String(kUseDayOfMonth)) == 1;
    record.setDayOfMonth(useDays ? 1 : 0);
    if (useDays) {
        const QStringList lists = dayLists();
        // A day list left blank holds "0" and stores day 0.
        for (int i = 0; i < lists.size(); ++i)
            (record.*kDaySetters.at(i))(qint16(typed.value(lists.at(i)).toInt()));
        return true;
    }
    // Reached only without the day-of-month rule, so a record carries either days or pattern
    // flags, never both.
    for (Group group : kGroups) {
        for (const FlagColumn &c : groupColumns(group))
            (record.*c.set)(flag(QLatin1String(c.box.control)));
    }
    return true;
}

std::optional<QVariant>
ServiceWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    // A fresh record each save, so nothing from an earlier attempt carries over.
    clsServices record;
    if (!SetObjectValues(typed, record))
        return std::nullopt;
    // An Add uses the key prepareNew put on the target; a Modify uses the key of the row being
    // edited.
    record.setServiceID(mode == RecordMode::Add ? m_target->key : key.toInt());
    // Carries the version of the row as loaded to the manager with the record.
    record.setRowVersion(loadedVersion());
    QDate nextDate;
    qint32 count = 0;
    quint8 inactive = 0;
    if (m_target->unitsCopy) {
        // An empty or non-ISO date gives an invalid QDate, which is passed on as it is.
        nextDate = QDate::fromString(typed.value(QLatin1String(kNextDate)), Qt::ISODate);
        const auto typedCount = typedWholeNumber<qint32>(typed.value(QLatin1String(kNextCount)));
        // Checked before any transaction starts, so a bad count aborts without opening one.
        if (!typedCount) {
            reportMismatch(QStringLiteral("Next Scheduled Count"),
                           typed.value(QLatin1String(kNextCount)));
            return std::nullopt;
        }
        count = *typedCount;
        inactive = typed.value(QLatin1String(kInactive)) == QLatin1String("1") ? 1 : 0;
    }
    // A library service's carried job number and its row are written together or not at all. A
    // unit's copy is the manager's one write, which asks for a first reading before its own
    // transaction: no scope of ours may hold the write lock while the user answers.
    std::optional<TransactionScope> scope;
    if (!m_target->unitsCopy) {
        scope.emplace();
        // If the transaction cannot start, the error is reported and nothing is written.
        if (!scope->started()) {
            HandleError(kModule, QStringLiteral("cmdUpdate_Click"), scope->started().error());
            return std::nullopt;
        }
    }
    // Only a Modify of a library service whose job number question was answered Yes carries the
    // number; if that fails, the save returns before commit.
    if (mode == RecordMode::Modify && !m_target->unitsCopy && answeredYes(jobNoQuestion(typed)) &&
        !m_manager.UpdateJobNoForAllService(key.toInt(), record.JobNo()))
        return std::nullopt;
    if (!m_manager.SaveRecord(record,
                              modeLetter(mode),
                              m_target->table(),
                              nextDate,
                              m_target->equipmentId,
                              count,
                              inactive))
        return std::nullopt;
    // A unit's copy has no scope here and counts as committed.
    if (const Status committed = scope ? scope->commit() : success(); !committed) {
        HandleError(kModule, QStringLiteral("cmdUpdate_Click"), committed.error());
        return std::nullopt;
    }
    // A new library service whose job number was taken meanwhile was given the next free one.
    const QString typedJobNo = typed.value(QStringLiteral("txtJobNo")).trimmed();
    // Compares against the record after the manager's save, which may hold another number; e.g.
    // typed "1041" and saved as 1042 tells the user both.
    if (mode == RecordMode::Add && typedJobNo != QString::number(record.JobNo())) {
        prompter().inform(
            QStringLiteral("Service no %1 is already being used; the new service number is %2.")
                .arg(typedJobNo)
                .arg(record.JobNo()));
    }
    // Stores the saved key on the shared target so the source reads the row back under the key it
    // got.
    m_target->key = record.ServiceID();
    return record.ServiceID();
}

} // namespace Services
