#pragma once

#include "masterdata/recordmachine.h"
#include "records/clsservices.h"
#include "records/clsservicesmanager.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// The service screen's records: a library service (tblServices) or a unit's copy of one
// (tblServiceUsed), one row at a time, as the record machine shows and saves it. Nothing here
// holds a widget.
namespace Services {

// Which row the screen edits. The writer renews the key when a new library service is saved
// under another one; the source reads the row of the key.
struct Target
{
    bool unitsCopy = false; // tblServiceUsed, else tblServices
    qint32 key = 0;         // ServiceID or ServiceUsedID
    qint32 equipmentId = 0; // a copy's unit, as last read

    QString table() const;
    QString keyColumn() const;
};

// The field names (control names) the rules below refer to.
inline constexpr char kPeriod[] = "cboRenewalPeriod";
inline constexpr char kInterval[] = "RRSpin1";
inline constexpr char kBasis[] = "RenewalOn"; // the basis letter, shown by three option buttons
inline constexpr char kUseDayOfMonth[] = "chkUseDayoftheMonth";
inline constexpr char kInactive[] = "chkInactive";
inline constexpr char kNextDate[] = "datNextScheduledDate";
inline constexpr char kNextCount[] = "txtCount";

// The three pattern groups of a calendar rule, each with its boxes in the order the screen
// lists them (Sun .. Sat, First .. Last, Jan .. Dec).
enum class Group { DaysOfWeek, WeeksOfMonth, MonthsOfYear };
struct PatternBox
{
    const char *control;
    const char *column;
    const char *caption;
};
QList<PatternBox> patternBoxes(Group group);
// The five day-of-month lists, cboDOM1 .. cboDOM5.
QStringList dayLists();

// The items of a day list that follows a list where `chosen` is picked: the days after it up to
// 31 and the blank entry "0"; only the blank entry when nothing is picked there ("0" or "").
LookupMap daysAfter(const QString &chosen);
// The items of the first day list: the blank entry and 1 .. 31.
LookupMap allDays();

// Which groups of rule controls are live for the values of a rule.
struct LiveControls
{
    bool pattern = false;    // the 24 pattern boxes and their three buttons
    bool dayOfMonth = false; // "Use Day of the Month", the day lists and Clear All
    bool interval = false;   // interval, its arrows and the period list
    bool basis = false;      // the three basis options, the next date and the next count
    bool operator==(const LiveControls &) const = default;
};
// The first matching row of the table: inactive; "Don't Schedule Again"; a calendar period with
// the day-of-month rule; a calendar period without it; any other period.
LiveControls liveControls(bool inactive,
                          bool dontScheduleAgain,
                          const QString &periodLetter,
                          bool useDayOfMonth);
LiveControls liveControls(const RecordValues &values);

// The values ticking "Use Day of the Month" forces: interval 1, days, from work-order
// completion.
RecordValues dayOfMonthRule();

// One step of the interval (its keys, its arrows and their timers): up adds 1 below 99999, down
// takes 1 above 1; a field without a whole number (empty, pasted text) gets "1".
QString stepInterval(const QString &text, bool up);
// The interval as the focus leaves it: empty gives "1" (its box refuses a number below 1 before
// this is asked); otherwise the text as it stands.
QString leftInterval(const QString &text);

// What leaving the next count of a unit's copy does: a message (none when `message` is empty)
// and the text the field then holds. A blank count is told and stays blank; a count of 0 or less
// is told and becomes the unit's latest reading of the rule's meter plus 1.
struct CountLeave
{
    QString message;
    Prompter::Icon icon = Prompter::Icon::None;
    QString text;
};
CountLeave leftNextCount(const QString &text, qint64 latestReading);

// The next count a meter rule proposes for a unit's copy: the unit's latest reading of the
// meter plus the interval. Nothing, after a reported overflow naming the support contact, when
// that does not fit the count.
std::optional<qint32> proposedNextCount(qint64 latestReading, const QString &interval);

// The labour cost of the budgeted hours at the crew's rate, and the rate as the screen shows it
// ("$12.50").
QString laborCost(const QString &hours, double rate);
QString laborRateText(double rate);

// Why a library service's job number may not be left as typed: blank, or another library
// service's number (`shown` is the number last shown or given to the new service, which is
// never a duplicate). Nothing when it may.
std::optional<RecordMessage> jobNoRefusal(const QString &typed, const QString &shown);
// The question before a unit's copy takes another name than its stored one (any letter case and
// outer blanks aside); empty when the name is unchanged.
QString renameQuestion(const QString &typed, const QString &stored);

// Every field of the screen for the kind of row, in screen order.
QList<RecordField> fields(bool unitsCopy);

// Reads the one row of the target's key.
class ServiceSource : public RecordSource
{
public:
    explicit ServiceSource(std::shared_ptr<Target> target)
        : m_target(std::move(target))
    {
    }
    QString keyColumn() const override { return m_target->keyColumn(); }
    QList<RecordField> fields() const override { return Services::fields(m_target->unitsCopy); }
    RowSet readRows() override;

private:
    std::shared_ptr<Target> m_target;
};

// Saves the row through clsServicesManager, in the screen's edit transaction. A new library
// service gets its time-stamp key and the next job number when the add begins; the manager may
// renew both when they are taken meanwhile, and the row is then shown under the key it got.
// The screen has no Delete.
class ServiceWriter : public RecordWriter
{
public:
    explicit ServiceWriter(std::shared_ptr<Target> target)
        : m_target(std::move(target))
    {
    }
    void prepareNew(RecordValues &values) override;
    // Name, cost centre, crew, the first day of a day rule, and a day, a week and a month of a
    // pattern rule (not for "Don't Schedule Again"), in this order; the first missing is told.
    std::optional<RecordCheck>
    validate(RecordMode mode, const RecordValues &typed, const QStringList &confirmed) override;
    std::optional<QString> CanDelete(const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // Fills a fresh record from the typed values as the rule asks: always the period letter,
    // interval and basis; a calendar rule also the day-of-month flag and either its days or its
    // 24 pattern flags; a meter rule none of them, so an item the rule does not set is 0. An
    // interval that is no whole number from 1 to 99999 counts as 1. False, with the record not
    // to be stored, after a value that is no number of its kind has been reported.
    static bool SetObjectValues(const RecordValues &typed, clsServices &record);

private:
    std::shared_ptr<Target> m_target;
    clsServicesManager m_manager;
};

} // namespace Services
