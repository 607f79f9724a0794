#include "handheld/tablesimport.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datevalue.h"
#include "core/listreads.h"
#include "core/paths.h"
#include "core/transaction.h"
#include "handheld/attributebound.h"
#include "handheld/xmlencoding.h"
#include "parts/receiving.h"
#include "records/claims.h"
#include "records/clspart.h"
#include "records/openwork.h"
#include "schedules/schedulerule.h"
#include "schedules/servicehelpers.h"
#include "services/meterreading.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace TablesImport {

namespace {

constexpr int kRefused = 3001;
constexpr int kTypeMismatch = 13;
const QString kEol = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("        ");

bool named(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// A failure that rolls the file back, naming the record.
SqlError recordError(const char *section,
                     const Record &record,
                     const QString &why,
                     int number = kTypeMismatch)
{
    return SqlError{number,
                    QStringLiteral("%1 record at line %2: %3")
                        .arg(QLatin1String(section))
                        .arg(record.line)
                        .arg(why),
                    {}};
}

// A whole number of the record; empty is 0.
Result<qint64> number(const char *section,
                      const Record &record,
                      const char *attribute,
                      qint64 min = std::numeric_limits<qint32>::min(),
                      qint64 max = std::numeric_limits<qint32>::max())
{
    const QString text = record.value(QLatin1String(attribute)).trimmed();
    if (text.isEmpty())
        return qint64(0);
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min || v > max)
        return recordError(section,
                           record,
                           QStringLiteral("%1 \"%2\" is not a whole number")
                               .arg(QLatin1String(attribute), text.left(40)));
    return v;
}

Result<double> decimal(const char *section, const Record &record, const char *attribute)
{
    const QString text = record.value(QLatin1String(attribute)).trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return recordError(section,
                           record,
                           QStringLiteral("%1 \"%2\" is not a number")
                               .arg(QLatin1String(attribute), text.left(40)));
    return v;
}

// A part's quantity of the record, received or used: no amount beyond what a part may hold,
// either way.
Result<double> quantity(const char *section, const Record &record, const char *attribute)
{
    auto v = decimal(section, record, attribute);
    if (v && std::abs(v.value()) > clsPart::kMaxStock)
        return recordError(section,
                           record,
                           QStringLiteral("%1 \"%2\" is not a quantity from -%3 to %3")
                               .arg(QLatin1String(attribute),
                                    record.value(QLatin1String(attribute)).trimmed().left(40))
                               .arg(qint64(clsPart::kMaxStock)));
    return v;
}

Result<QString> date(const char *section, const Record &record, const char *attribute)
{
    const QString text = record.value(QLatin1String(attribute));
    const auto value = parseDateValue(text);
    if (!value)
        return recordError(
            section,
            record,
            QStringLiteral("%1 \"%2\" is not a date").arg(QLatin1String(attribute), text.left(40)));
    return value->isoText();
}

// "HH:mm" of a time the handheld wrote: "H:mm", "H:mm:ss", either with AM/PM, or a date and time;
// a plain number counts hours of the day ("1.5" is "01:30"), to the nearest minute but never
// past the day's last minute (23.9917 is "23:59", not "24:00").
std::optional<QString> clockText(const QString &raw)
{
    const QString text = raw.trimmed();
    for (const char *format : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP", "h:mmAP", "h:mm:ssAP"}) {
        const QTime t = QLocale::c().toTime(text, QLatin1String(format));
        if (t.isValid())
            return t.toString(QStringLiteral("HH:mm"));
    }
    if (const auto d = parseDateValue(text); d && d->time)
        return d->time->toString(QStringLiteral("HH:mm"));
    bool ok = false;
    const double hours = QLocale::c().toDouble(text, &ok);
    if (ok && hours >= 0 && hours < 24) {
        const int minutes = std::min(int(std::lround(hours * 60)), 24 * 60 - 1);
        return QStringLiteral("%1:%2")
            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return std::nullopt;
}

Status execute(const QString &sql, const QVariantList &binds)
{
    auto r = Sql::execute(gcnMain.db(), sql, binds);
    if (!r)
        return r.error();
    return success();
}

Result<bool> exists(const QString &sql, const QVariantList &binds)
{
    auto r = Sql::selectValue(gcnMain.db(), sql, binds);
    if (!r)
        return r.error();
    return !r.value().isNull();
}

Result<bool> unitExists(qint64 unit)
{
    return exists(QStringLiteral("SELECT 1 FROM tblEquipment WHERE EquipmentID = ?"), {unit});
}

// Before a unit or part takes a bar code, every other row of its table gives it up.
Status Update_Barcode(bool unit, const QVariant &key, const QString &barCode)
{
    // Written from the file, not from a copy a person saw: the version is counted up, not tested.
    return execute(
        unit ? QStringLiteral("UPDATE tblEquipment SET Bar_Code = '', RowVersion = RowVersion + 1 "
                              "WHERE EquipmentID <> ? AND Bar_Code = ?")
             : QStringLiteral("UPDATE tblPart SET Bar_Code = '', RowVersion = RowVersion + 1 "
                              "WHERE PartID <> ? AND Bar_Code = ?"),
        {key, barCode});
}

// One file's run: the walk's state, the log, the applied-record bookkeeping.
class Run
{
public:
    Run(const Document &document, const QString &fileName)
        : m_document(document)
        , m_fileName(fileName)
    {
    }

    Status walk();
    // What the run did, its log listing the failed records in the order the walk met their
    // sections.
    Outcome outcome() const;

private:
    using Updater = Status (Run::*)(const Record &);
    // A record that could not be applied, as the log tells it.
    struct Failure
    {
        ImportLog::Kind kind;
        QStringList lines;
        QString reason;
    };
    Status applyRecords(const char *section, const Section &s, Updater updater);
    Status applyOnce(const Record &record, const QString &key, Updater updater);
    const QString &appliedOn();
    Status rememberApplied();
    const std::optional<QString> &clockOf(const QString &text);
    bool hasWorkOrderSection() const;
    const Section *firstSection(const char *name) const;
    Status claimRows();
    Status claimWorkOrdersAndLines();
    Status claimParts(const Section &s);
    Status claimUnits(const Section &s);
    Status applyParts(const Section &s);
    Status serviceLines();
    void failed(ImportLog::Kind kind, const QStringList &lines, const QString &reason);

    Status Update_Crew(const Record &r);
    Status Update_EquipmentCount(const Record &r);
    Status Update_Workorder(const Record &r);
    Status Update_ServiceUsed(const Record &r);
    Status Update_ServiceUsedPart(qint64 line);
    Status Update_Part(const Record &r);
    Result<bool> Check_WorkOrder(qint64 workOrder);
    Result<bool> unitToApply(qint64 unit, ImportLog::Kind kind, const char *what);

    const Document &m_document;
    QString m_fileName;
    Outcome m_outcome;
    QList<Failure> m_failures;     // in the order the walk met their sections
    qsizetype m_partsLogPlace = 0; // where the parts' failures stand among them
    bool m_logged = false;         // the record being applied was logged as failed
    QHash<qint64, QList<const Record *>> m_partLines;
    QSet<QString> m_applied; // keys of the file's records applied by earlier imports
    QList<std::pair<QString, QString>> m_appliedNow; // key and time of each record applied
    QString m_appliedOn;
    std::pair<QDate, int> m_appliedOnSecond;
    QHash<QString, std::optional<QString>> m_clocks; // the file's times, each read once
};

// A record's attributes as its key reads them: names without regard to case, in the record's
// order.
QByteArray attributeText(const Record &record)
{
    qsizetype size = 0;
    for (const auto &[name, value] : record.attributes)
        size += 2 + 3 * (name.size() + value.size()); // UTF-8 takes at most 3 bytes a QChar
    QByteArray text(size, Qt::Uninitialized);
    char *out = text.data();
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    for (const auto &[name, value] : record.attributes) {
        *out++ = '\n';
        out = utf8.appendToBuffer(out, name.toLower());
        *out++ = '=';
        out = utf8.appendToBuffer(out, value);
    }
    text.truncate(out - text.constData());
    return text;
}

// What the applied-record table remembers of the section's record: its attributes and how many
// identical ones came before it in the section.
QString recordKey(const char *section, const QByteArray &attributes, int occurrence)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(section));
    hash.addData("\n");
    hash.addData(QByteArray::number(occurrence));
    hash.addData(attributes);
    return QString::fromLatin1(hash.result().toHex());
}

Status Run::applyOnce(const Record &record, const QString &key, Updater updater)
{
    if (m_applied.contains(key)) {
        ++m_outcome.alreadyApplied;
        return success();
    }
    m_logged = false;
    if (Status s = (this->*updater)(record); !s)
        return s;
    if (m_logged)
        return success(); // tried again by the next import of the kept file
    ++m_outcome.applied;
    m_appliedNow.append({key, appliedOn()});
    return success();
}

// The keys are hashes: written in the order the records were applied, every one would land on
// another page of the table's key index. Written in key order at the end of the walk, in the
// same transaction, they fill its pages one after another.
Status Run::rememberApplied()
{
    std::sort(m_appliedNow.begin(), m_appliedNow.end());
    for (const auto &[key, appliedOn] : std::as_const(m_appliedNow)) {
        if (Status s =
                execute(QStringLiteral("INSERT INTO tblHandheldAppliedRecord (FileName, RecordKey, "
                                       "AppliedOn) VALUES (?, ?, ?)"),
                        {m_fileName, key, appliedOn});
            !s)
            return s;
    }
    return success();
}

// The clock's time as the applied-record table holds it, written out once a second (the day
// and the time of day as the text shows them).
const QString &Run::appliedOn()
{
    const QDateTime now = Clock::now();
    const std::pair<QDate, int> second{now.date(), now.time().msecsSinceStartOfDay() / 1000};
    if (m_appliedOn.isNull() || second != m_appliedOnSecond) {
        m_appliedOn = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m_appliedOnSecond = second;
    }
    return m_appliedOn;
}

// A file repeats its times; reading one is slow.
const std::optional<QString> &Run::clockOf(const QString &text)
{
    auto it = m_clocks.constFind(text);
    if (it == m_clocks.constEnd())
        it = m_clocks.insert(text, clockText(text));
    return *it;
}

Status Run::applyRecords(const char *section, const Section &s, Updater updater)
{
    // Identical records of one section are told apart by their count, so a retry applies each
    // as often as the file holds it.
    QHash<QByteArray, int> seen;
    for (const Record &record : s.records) {
        const QByteArray attributes = attributeText(record);
        const QString key = recordKey(section, attributes, seen[attributes]++);
        if (Status st = applyOnce(record, key, updater); !st)
            return st;
    }
    return success();
}

bool Run::hasWorkOrderSection() const
{
    for (const Section &s : m_document.sections) {
        if (named(s.name.trimmed(), "tblWorkorder"))
            return true;
    }
    return false;
}

// The section's values of the attribute that are whole numbers (others name no row).
QList<qint64> wholeNumbers(const Section &s, const char *attribute)
{
    QList<qint64> numbers;
    for (const Record &record : s.records) {
        bool ok = false;
        const qint64 n = record.value(QLatin1String(attribute)).trimmed().toLongLong(&ok);
        if (ok)
            numbers.append(n);
    }
    return numbers;
}

// Claims the work orders the file names (those of its work orders and of its lines), then its
// lines, before any record is applied, in the order a posting takes them and with the lock the
// walk's updates take (OpenWork::claimWorkOrdersAndLines): the run and a posting of a work order
// it names, or Record Work's tick of it, never wait for a row the other holds while holding one
// the other wants.
Status Run::claimWorkOrdersAndLines()
{
    QList<qint64> workOrders, lines;
    for (const Section &s : m_document.sections) {
        if (named(s.name, "tblWorkorder")) {
            workOrders += wholeNumbers(s, "WorkorderNo");
        } else if (named(s.name, "tblServiceUsed")) {
            workOrders += wholeNumbers(s, "WorkOrderNo");
            lines += wholeNumbers(s, "ServiceUsedID");
        }
    }
    return OpenWork::claimWorkOrdersAndLines(workOrders, lines);
}

// The section's non-empty values of the attribute.
QStringList givenTexts(const Section &s, const char *attribute)
{
    QStringList texts;
    for (const Record &record : s.records) {
        const QString text = record.value(QLatin1String(attribute));
        if (!text.trimmed().isEmpty())
            texts << text;
    }
    return texts;
}

// The keys of the rows of `table` (tblPart or tblEquipment, named by the caller) that hold one of
// the bar codes: they give it up to the row the file gives it to.
Result<QVariantList> barCodeHolders(const char *table, const char *key, const QStringList &barCodes)
{
    QVariantList holders;
    if (barCodes.isEmpty())
        return holders;
    const QSqlDatabase db = gcnMain.db();
    const Sql::ListPart named = Sql::inList(db, QStringLiteral("Bar_Code"), barCodes);
    const Result<RowSet> found = Sql::select(
        db,
        QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(QLatin1String(key), QLatin1String(table)) +
            named.sql,
        named.binds);
    if (!found)
        return found.error();
    for (const QVariantList &row : found.value().rows())
        holders << row.at(0);
    return holders;
}

// Claims the parts whose rows the section changes (claimStocks: on the server locked in ascending
// part number, as a posting and a booking of receipts take theirs): the parts it names and those
// that hold a bar code it gives, which give it up.
Status Run::claimParts(const Section &s)
{
    QStringList parts = givenTexts(s, "PartID");
    const Result<QVariantList> holders =
        barCodeHolders("tblPart", "PartID", givenTexts(s, "Part_BarCode"));
    if (!holders)
        return holders.error();
    for (const QVariant &holder : holders.value())
        parts << holder.toString();
    parts.removeDuplicates();
    const Result<QHash<QString, QString>> claimed = claimStocks(parts);
    if (!claimed)
        return claimed.error();
    return success();
}

// Claims the units whose rows the section changes (::claimUnits, in ascending key order as a
// generation or a date roll-forward takes them): the units it names and those that hold a bar
// code it gives, which give it up.
Status Run::claimUnits(const Section &s)
{
    QList<qint64> units = wholeNumbers(s, "EquipmentID");
    const Result<QVariantList> holders =
        barCodeHolders("tblEquipment", "EquipmentID", givenTexts(s, "Equip_BarCode"));
    if (!holders)
        return holders.error();
    for (const QVariant &holder : holders.value())
        units << holder.toLongLong();
    return ::claimUnits(units);
}

const Section *Run::firstSection(const char *name) const
{
    for (const Section &s : m_document.sections) {
        if (named(s.name, name))
            return &s;
    }
    return nullptr;
}

// Takes the rows the file changes before any record is applied, in the order every writer takes
// them (records/claims.h): the work orders it names and its lines, the meter services its
// readings may date, the parts of its (first) parts section, then the units of its (first) units
// section, each kind in ascending key order. The walk then changes them in the file's order: no
// other workstation waits for a row the run holds while holding one the run wants.
Status Run::claimRows()
{
    if (Status held = claimWorkOrdersAndLines(); !held)
        return held;
    QList<qint64> readingUnits;
    for (const Section &s : m_document.sections) {
        if (named(s.name, "tblEquipmentCount"))
            readingUnits += wholeNumbers(s, "EquipmentID");
    }
    if (Status claimed = claimMeterServices(readingUnits); !claimed)
        return claimed;
    if (const Section *parts = firstSection("tblParts")) {
        if (Status claimed = claimParts(*parts); !claimed)
            return claimed;
    }
    if (const Section *units = firstSection("tblEquipment"))
        return claimUnits(*units);
    return success();
}

// The parts come last in the walk, as a posting changes its parts after its work orders and
// lines. The log still lists their failures where the walk met their section.
Status Run::applyParts(const Section &s)
{
    const qsizetype first = m_failures.size();
    const Status applied = applyRecords("tblParts", s, &Run::Update_Part);
    std::rotate(m_failures.begin() + m_partsLogPlace, m_failures.begin() + first, m_failures.end());
    return applied;
}

// A record that could not be applied: kept for the log, which is written as the walk ends.
void Run::failed(ImportLog::Kind kind, const QStringList &lines, const QString &reason)
{
    m_failures.append({kind, lines, reason});
    m_logged = true;
}

Outcome Run::outcome() const
{
    Outcome out = m_outcome;
    for (const Failure &f : m_failures)
        out.log.failed(f.kind, f.lines, f.reason);
    return out;
}

// The work orders and lines the file names claimed, then units, then (after the work orders, which
// start the walk again) readings and service lines, and the parts last; each section kind once,
// readings again only in a file without work orders.
Status Run::walk()
{
    auto applied = Sql::select(
        gcnMain.db(),
        QStringLiteral("SELECT RecordKey FROM tblHandheldAppliedRecord WHERE FileName = ?"),
        {m_fileName});
    if (!applied)
        return applied.error();
    for (const QVariantList &row : applied.value().rows())
        m_applied.insert(row.at(0).toString());
    if (Status claimed = claimRows(); !claimed)
        return claimed;
    bool units = false, readings = false, workOrders = false, lines = false;
    const Section *parts = nullptr;
    const QList<Section> &sections = m_document.sections;
    for (int i = 0; i < sections.size(); ++i) {
        const Section &s = sections.at(i);
        Status st = success();
        if (named(s.name, "tblEquipment") && !units) {
            st = applyRecords("tblEquipment", s, &Run::Update_Crew);
            units = true;
        } else if (named(s.name, "tblEquipmentCount")) {
            if ((!readings && workOrders) || !hasWorkOrderSection()) {
                st = applyRecords("tblEquipmentCount", s, &Run::Update_EquipmentCount);
                readings = true;
            }
        } else if (named(s.name, "tblWorkorder") && !workOrders) {
            st = applyRecords("tblWorkorder", s, &Run::Update_Workorder);
            workOrders = true;
            i = -1;
        } else if (named(s.name, "tblServiceUsed") && !lines) {
            st = serviceLines();
            lines = true;
        } else if (named(s.name, "tblParts") && !parts) {
            parts = &s;
            m_partsLogPlace = m_failures.size();
        }
        if (!st)
            return st;
    }
    if (parts) {
        if (Status st = applyParts(*parts); !st)
            return st;
    }
    return rememberApplied();
}

// Whether the record's unit exists; a missing one is logged.
Result<bool> Run::unitToApply(qint64 unit, ImportLog::Kind kind, const char *what)
{
    auto found = unitExists(unit);
    if (!found || found.value())
        return found;
    failed(kind,
           {QStringLiteral("Failed to Import %1 Record").arg(QLatin1String(what)),
            QStringLiteral("EquipmentID=%1").arg(unit)},
           QStringLiteral("Equipment has been deleted or modified"));
    return false;
}

Status Run::Update_Crew(const Record &r)
{
    auto unit = number("tblEquipment", r, "EquipmentID");
    if (!unit)
        return unit.error();
    auto crew = number("tblEquipment",
                       r,
                       "CrewID",
                       std::numeric_limits<qint16>::min(),
                       std::numeric_limits<qint16>::max());
    if (!crew)
        return crew.error();
    const QString barCode = r.value(QStringLiteral("Equip_BarCode"));
    if (unit.value() == 0)
        return success();
    auto found = unitToApply(unit.value(), ImportLog::Kind::Equipment, "Equipment");
    if (!found || !found.value())
        return found ? success() : Status(found.error());
    auto crewRow =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT CrewNumber, Description FROM tblCrew WHERE CrewID = ?"),
                    {crew.value()});
    if (!crewRow)
        return crewRow.error();
    const RowSet &rows = crewRow.value();
    const QString crewNumber =
        rows.isEmpty()
            ? QStringLiteral("0")
            : QString::number(rows.valueAt(0, QStringLiteral("CrewNumber")).toLongLong());
    const QString description =
        rows.isEmpty() ? QString() : rows.valueAt(0, QStringLiteral("Description")).toString();
    if (!ChangeCrew(qint32(unit.value()), crewNumber, description))
        return recordError(
            "tblEquipment", r, QStringLiteral("the crew history could not be written"), kRefused);
    if (!barCode.trimmed().isEmpty()) {
        if (Status s = Update_Barcode(true, unit.value(), barCode); !s)
            return s;
    }
    // Written from the file, not from a copy a person saw: the version is counted up, not tested.
    return execute(QStringLiteral("UPDATE tblEquipment SET CrewID = ?, Bar_Code = ?, "
                                  "RowVersion = RowVersion + 1 WHERE EquipmentID = ?"),
                   {crew.value(), barCode, unit.value()});
}

Status Run::Update_EquipmentCount(const Record &r)
{
    const char *section = "tblEquipmentCount";
    auto unit = number(section, r, "EquipmentID");
    if (!unit)
        return unit.error();
    auto current = number(section, r, "CurrentCount");
    if (!current)
        return current.error();
    if (auto last = number(section, r, "LastCount"); !last)
        return last.error();
    if (unit.value() == 0)
        return success();
    auto found = unitToApply(unit.value(), ImportLog::Kind::EquipmentCount, "Equipment Count");
    if (!found || !found.value())
        return found ? success() : Status(found.error());
    const QString countType = r.value(QStringLiteral("CountType"));
    const QString letter = periodOfMeterWord(countType);
    if (letter.isEmpty() || meterWordOfPeriod(letter) != countType)
        return recordError(
            section,
            r,
            QStringLiteral("the count type \"%1\" is not Counts, Hours, Kilometers or Miles")
                .arg(countType.left(20)));
    // Check_LastCount: the highest reading of the unit's meter.
    auto highest = Sql::selectValue(gcnMain.db(),
                                    QStringLiteral("SELECT max(CountValue) FROM tblEquipmentCount "
                                                   "WHERE EquipmentID = ? AND CountType = ?"),
                                    {unit.value(), countType});
    if (!highest)
        return highest.error();
    if (current.value() == 0 || current.value() < highest.value().toLongLong())
        return success();
    const auto day = parseDateValue(r.value(QStringLiteral("ChangeDate")));
    if (!day)
        return recordError(section,
                           r,
                           QStringLiteral("ChangeDate \"%1\" is not a date")
                               .arg(r.value(QStringLiteral("ChangeDate")).left(40)));
    // A failure rolls the whole file back, so the reading needs no savepoint of its own.
    return writeCountReading({qint32(unit.value()), day->date, countType, current.value()}, 0);
}

Status Run::Update_Workorder(const Record &r)
{
    const char *section = "tblWorkorder";
    auto workOrder = number(section, r, "WorkorderNo");
    if (!workOrder)
        return workOrder.error();
    auto unit = number(section, r, "EquipmentID");
    if (!unit)
        return unit.error();
    auto found = unitExists(unit.value());
    if (!found)
        return found.error();
    auto open = exists(QStringLiteral("SELECT 1 FROM tblWorkorder WHERE WorkorderNo = ?"),
                       {workOrder.value()});
    if (!open)
        return open.error();
    if (!found.value() || !open.value()) {
        failed(ImportLog::Kind::WorkOrder,
               {QStringLiteral("Failed to Import Work Order Record"),
                QStringLiteral("Work Order No=%1").arg(workOrder.value()),
                QStringLiteral("EquipmentID=%1").arg(unit.value())},
               QStringLiteral("Either Work Order or Equipment has been deleted or modified"));
        return success();
    }
    auto completed = date(section, r, "CompletedDate");
    if (!completed)
        return completed.error();
    // Written from the file, not from a copy a person saw: the version is counted up, not tested.
    return execute(QStringLiteral("UPDATE tblWorkorder SET Complete = 1, CompletedDate = ?, "
                                  "RowVersion = RowVersion + 1 WHERE WorkorderNo = ?"),
                   {completed.value(), workOrder.value()});
}

Result<bool> Run::Check_WorkOrder(qint64 workOrder)
{
    auto complete =
        Sql::select(gcnMain.db(),
                    QStringLiteral("SELECT Complete FROM tblWorkorder WHERE WorkorderNo = ?"),
                    {workOrder});
    if (!complete)
        return complete.error();
    if (complete.value().isEmpty()) {
        failed(ImportLog::Kind::WorkOrder,
               {QStringLiteral("Failed to Import Work Order Record"),
                QStringLiteral("Work Order No=%1").arg(workOrder)},
               QStringLiteral("Either Work Order or Equipment has been deleted or modified"));
        return false;
    }
    if (complete.value().valueAt(0, QStringLiteral("Complete")).toLongLong() == 0) {
        // Written from the file, not from a copy a person saw: the version is counted up, not
        // tested.
        Status s =
            execute(QStringLiteral("UPDATE tblWorkorder SET Complete = 1, CompletedDate = ?, "
                                   "RowVersion = RowVersion + 1 WHERE WorkorderNo = ?"),
                    {Clock::today(), workOrder});
        if (!s)
            return s.error();
    }
    return true;
}

// Every tblServiceUsed section of the file, each line with its part lines.
Status Run::serviceLines()
{
    m_partLines.clear();
    for (const Section &s : m_document.sections) {
        if (!named(s.name, "tblServiceUsedParts"))
            continue;
        for (const Record &part : s.records)
            m_partLines[part.value(QStringLiteral("ServiceUsedID")).trimmed().toLongLong()].append(
                &part);
    }
    for (const Section &s : m_document.sections) {
        if (named(s.name, "tblServiceUsed")) {
            if (Status st = applyRecords("tblServiceUsed", s, &Run::Update_ServiceUsed); !st)
                return st;
        }
    }
    return success();
}

Status Run::Update_ServiceUsed(const Record &r)
{
    const char *section = "tblServiceUsed";
    auto line = number(section, r, "ServiceUsedID");
    if (!line)
        return line.error();
    auto service = number(section, r, "ServiceID");
    if (!service)
        return service.error();
    auto workOrder = number(section, r, "WorkOrderNo");
    if (!workOrder)
        return workOrder.error();
    // Of the two spellings of the start time and of the note, the later one in the record wins.
    QString start, note;
    for (const auto &[name, value] : r.attributes) {
        if (named(name, "StartTime") || named(name, "StarTime"))
            start = value;
        if (named(name, "Notes") || named(name, "SkipeNotes"))
            note = value;
    }
    QStringList set;
    QVariantList binds;
    const QString completed = r.value(QStringLiteral("Completed"));
    if (completed == QLatin1String("Y"))
        set << QStringLiteral("Completed = 1");
    else if (completed == QLatin1String("S"))
        set << QStringLiteral("Skip = 1");
    const auto addTime =
        [&](const char *column, const QString &text, const char *attribute) -> Status {
        if (text.trimmed().isEmpty())
            return success();
        const auto &clock = clockOf(text);
        if (!clock)
            return recordError(section,
                               r,
                               QStringLiteral("%1 \"%2\" is not a time")
                                   .arg(QLatin1String(attribute), text.left(40)));
        set << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        binds << *clock;
        return success();
    };
    if (Status s = addTime("StartTime", start, "StartTime"); !s)
        return s;
    if (Status s = addTime("EndTime", r.value(QStringLiteral("EndTime")), "EndTime"); !s)
        return s;
    const QString hours = r.value(QStringLiteral("Mhrs"));
    if (hours.trimmed() != QLatin1String("0")) {
        if (Status s = addTime("Workhrs", hours, "Mhrs"); !s)
            return s;
    }
    if (!note.isEmpty()) {
        set << QStringLiteral("Note = ?");
        binds << note;
    }
    auto known = Check_WorkOrder(workOrder.value());
    if (!known)
        return known.error();
    if (!known.value())
        return success();
    if (!set.isEmpty()) {
        binds << workOrder.value() << line.value() << service.value();
        // Written from the file, not from a copy a person saw: the version is counted up, not
        // tested.
        if (Status s = execute(
                QStringLiteral("UPDATE tblWoServiceUsed SET %1, RowVersion = RowVersion + 1 "
                               "WHERE WorkOrderNo = ? AND NServiceUsedID = ? AND ServiceID = ?")
                    .arg(set.join(QStringLiteral(", "))),
                binds);
            !s)
            return s;
    }
    return Update_ServiceUsedPart(line.value());
}

// The part lines of one work-order line that were used: their quantity used. A line may hold one
// part more than once, and the file names a part line by its line and part only: each record
// changes one part line, the records of a part taking the line's part lines of that part one
// after the other in the order the export lists them (OpenWork::partLineNamed).
Status Run::Update_ServiceUsedPart(qint64 line)
{
    static const QStringList yes{"True", "1", "-1", "Y", "Yes"};
    static const QStringList no{"False", "0", "N", "No", ""};
    QHash<QString, int> earlier;
    for (const Record *part : m_partLines.value(line)) {
        const QString partId = part->value(QStringLiteral("PartID"));
        const int before = earlier[partId.toCaseFolded()]++;
        const QString used = part->value(QStringLiteral("Used")).trimmed();
        if (!yes.contains(used, Qt::CaseInsensitive)) {
            if (!no.contains(used, Qt::CaseInsensitive))
                return recordError(
                    "tblServiceUsedParts",
                    *part,
                    QStringLiteral("Used \"%1\" is not a yes/no value").arg(used.left(20)));
            continue;
        }
        auto amount = quantity("tblServiceUsedParts", *part, "QtyUsed");
        if (!amount)
            return amount.error();
        // Written from the file, not from a copy a person saw: the version is counted up, not
        // tested.
        const ManagerSupport::RowKey partLine = OpenWork::partLineNamed(line, partId, before);
        if (Status s =
                execute(QStringLiteral("UPDATE tblWoPartUsed SET Used = 1, QuantityUsed = ?, "
                                       "RowVersion = RowVersion + 1 WHERE ") +
                            partLine.condition,
                        QVariantList{amount.value()} + partLine.binds);
            !s)
            return s;
    }
    return success();
}

Status Run::Update_Part(const Record &r)
{
    const QString partId = r.value(QStringLiteral("PartID"));
    auto received = quantity("tblParts", r, "QtyReceived");
    if (!received)
        return received.error();
    const QString barCode = r.value(QStringLiteral("Part_BarCode"));
    if (partId.trimmed().isEmpty())
        return success();
    auto known = exists(QStringLiteral("SELECT 1 FROM tblPart WHERE PartID = ?"), {partId});
    if (!known)
        return known.error();
    if (!known.value()) {
        failed(ImportLog::Kind::Part,
               {QStringLiteral("Failed to Import Part Record"),
                QStringLiteral("Part No=%1").arg(partId)},
               QStringLiteral("Part has been deleted or modified"));
        return success();
    }
    if (!barCode.trimmed().isEmpty()) {
        if (Status s = Update_Barcode(false, partId, barCode); !s)
            return s;
    }
    // The same bounds as the handheld's return files: no part holds more than it may, and
    // taking stock away never leaves less than nothing. The statement adds to the stock as it is
    // when it runs and holds the bounds itself, so a receipt saved meanwhile by another
    // workstation is added to, never written over. Written from the file, not from a copy a
    // person saw: the version is counted up, not tested.
    const double amount = received.value();
    const QString bound = amount < 0 ? QStringLiteral("COALESCE(Quantity, 0) + ? >= 0")
                                     : QStringLiteral("COALESCE(Quantity, 0) + ? <= ?");
    QVariantList binds{amount, barCode, partId, amount};
    if (amount >= 0)
        binds.append(clsPart::kMaxStock);
    auto changed = Sql::execute(
        gcnMain.db(),
        QStringLiteral("UPDATE tblPart SET Quantity = COALESCE(Quantity, 0) + ?, Bar_Code = ?, "
                       "RowVersion = RowVersion + 1 WHERE PartID = ? AND ") +
            bound,
        binds);
    if (!changed)
        return changed.error();
    if (changed.value() > 0)
        return success();
    const auto found = stockAtRefusal(partId, amount);
    if (!found)
        return found.error();
    if (!found.value())
        return recordError(
            "tblParts", r, QStringLiteral("the part %1 no longer exists").arg(partId.left(40)));
    return recordError(
        "tblParts",
        r,
        QStringLiteral("QtyReceived \"%1\" would take the stock of the part %2 from %3 to %4")
            .arg(r.value(QStringLiteral("QtyReceived")).trimmed().left(40),
                 partId.left(40),
                 QString::number(found.value()->stock, 'g', 12),
                 QString::number(found.value()->wouldLeave, 'g', 12)));
}

// The first 200 characters of the line (from 1), blanks around it aside. A file may be one line
// of many megabytes: only the bytes of those characters are decoded, nothing is copied whole.
QString lineOf(const QByteArray &bytes, qint64 line)
{
    constexpr qsizetype kShown = 200;
    constexpr qsizetype kShownBytes = 3 * kShown; // UTF-8 takes at most 3 bytes a UTF-16 unit
    qsizetype start = 0;
    for (qint64 n = 1; n < line && start >= 0; ++n) {
        start = bytes.indexOf('\n', start);
        start = start < 0 ? -1 : start + 1;
    }
    if (line < 1 || start < 0)
        return {};
    const qsizetype end = bytes.indexOf('\n', start);
    QByteArrayView text =
        QByteArrayView(bytes).sliced(start, (end < 0 ? bytes.size() : end) - start);
    while (!text.isEmpty() && std::isspace(uchar(text.front())))
        text = text.sliced(1);
    const QString shown = QString::fromUtf8(text.first(std::min(text.size(), kShownBytes)));
    // Blanks at the end of what is decoded are the line's own only where the line ends there.
    return (text.size() <= kShownBytes ? shown.trimmed() : shown).left(kShown);
}

// A reason of a check as the first words of the message.
QString sentence(const QString &reason)
{
    return reason.first(1).toUpper() + reason.sliced(1) + QLatin1Char('.');
}

// The records of a section name their attributes alike: a name the record before spelled the
// same at that place is shared with it rather than copied.
QString attributeName(QStringView name, const QList<Record> &records, qsizetype place)
{
    if (!records.isEmpty() && place < records.last().attributes.size()) {
        const QString &before = records.last().attributes.at(place).first;
        if (before == name)
            return before;
    }
    return name.toString();
}

} // namespace

QString Record::value(const QString &name) const
{
    QString out;
    // Names that differ in length never match: case is folded one UTF-16 unit to one.
    for (const auto &[attribute, text] : attributes) {
        if (attribute.size() == name.size() && attribute.compare(name, Qt::CaseInsensitive) == 0)
            out = text;
    }
    return out;
}

QString ParseError::message() const
{
    return reason + kEol + kEol + QStringLiteral("LINE: ") + QString::number(line) +
           QStringLiteral("  ") + source + kEol + QStringLiteral("Data Import process Failed ");
}

std::variant<Document, ParseError> parse(const QByteArray &bytes)
{
    XmlEncodingCheck encoding;
    if (!encoding.feed(bytes) || !encoding.finish())
        return ParseError{
            sentence(encoding.reason()), encoding.line(), lineOf(bytes, encoding.line())};
    AttributeBound bound;
    if (!bound.feed(bytes))
        return ParseError{
            sentence(AttributeBound::reason()), bound.line(), lineOf(bytes, bound.line())};
    // Read from a device, the reader decodes a buffer at a time; given the bytes, it decoded
    // them whole into one text twice their size.
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&file);
    Document document;
    QStringList open; // names of the open elements
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            return ParseError{QStringLiteral("A document type declaration is not accepted."),
                              xml.lineNumber(),
                              lineOf(bytes, xml.lineNumber())};
        case QXmlStreamReader::StartElement: {
            const QString name = xml.name().toString();
            if (open.size() >= 64)
                return ParseError{QStringLiteral("Elements are nested too deeply."),
                                  xml.lineNumber(),
                                  lineOf(bytes, xml.lineNumber())};
            if (!open.isEmpty() && named(open.last(), "tables")) {
                document.sections.append({name, {}});
            } else if (open.size() >= 2 && named(open.at(open.size() - 2), "tables") &&
                       !document.sections.isEmpty()) {
                QList<Record> &records = document.sections.last().records;
                const QXmlStreamAttributes attributes = xml.attributes();
                Record record{xml.lineNumber(), {}};
                record.attributes.reserve(attributes.size());
                for (const QXmlStreamAttribute &a : attributes)
                    record.attributes.append(
                        {attributeName(a.name(), records, record.attributes.size()),
                         a.value().toString()});
                records.append(std::move(record));
            }
            open.append(name);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return ParseError{xml.errorString(), xml.lineNumber(), lineOf(bytes, xml.lineNumber())};
    return document;
}

void ImportLog::failed(Kind kind, const QStringList &lines, const QString &reason)
{
    static const char *const headings[] = {" Equipment", " Equipment Count", " WorkOrder", " Part"};
    const QString heading = QLatin1String(headings[int(kind)]);
    if (m_text.trimmed().isEmpty())
        m_text = heading;
    else if (kind != Kind::Equipment && !m_text.contains(heading, Qt::CaseInsensitive))
        m_text += kEol + heading;
    for (const QString &line : lines)
        m_text += kEol + kIndent + line;
    m_text += kEol + kIndent + QStringLiteral("Reson:- ") + reason + kEol;
    m_failed = true;
}

Outcome apply(const Document &document, const QString &fileName)
{
    Run run(document, fileName);
    TransactionScope scope;
    Status s = scope.started();
    if (s && !scope.beganTransaction())
        s = SqlError{
            kRefused,
            QStringLiteral("Another edit holds the data transaction; the file was not imported."),
            {}};
    if (s)
        s = run.walk();
    if (s)
        s = scope.commit();
    Outcome out = run.outcome();
    if (!s) {
        scope.rollback();
        SqlError e = s.error();
        e.description = QStringLiteral("File %1: %2").arg(fileName, e.description);
        out.error = e;
        out.applied = 0;
    }
    return out;
}

QString logFilePath()
{
    return QDir(DataRoot::path(DataRoot::kLogFolder)).filePath(QLatin1String(kLogFileName));
}

Status writeLogFile(const ImportLog &log)
{
    const QString path = logFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray bytes =
        (log.text().trimmed().isEmpty() ? QString::fromLatin1(kAllImportedText) : log.text())
            .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return SqlError{
            75, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()), {}};
    return success();
}

} // namespace TablesImport
