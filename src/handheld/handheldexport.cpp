/*
 * Builds the handheld export document. readSections runs the latest-readings query once, then each
 * section query in sectionQueries' order, and turns every row into (attribute, text) pairs through
 * valueText. document then serialises the non-empty sections as XML, and exportFile ties these
 * together, writing with QSaveFile so that Data.xml is replaced only by a complete file. The
 * tblEquipmentCount section has no fixed SQL: its cut-off is taken from the CountReadingDelay
 * option each time it is read. statements returns the same SQL in run order, and
 * IsServiceIsCountType is a separate lookup on one work order's lines.
 */
#include "handheld/handheldexport.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/options.h"
#include "core/paths.h"
#include "schedules/schedulerule.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace HandheldExport {

namespace {

// One attribute of a section's records: the query column it shows (none for a constant), how
// its value becomes text, and the text for a NULL (or the constant).
struct Attribute
{
    // The attribute name written in the document.
    const char *name;
    // The result column read, or nullptr for an attribute that always writes ifNull; kLastReading
    // is not read from the row but filled from the latest readings.
    const char *column;
    ValueForm form;
    // Text written when the value is NULL, when the column is nullptr, or when no latest reading
    // is found.
    const char *ifNull;
};

// A section's element name, its SQL (nullptr only for tblEquipmentCount, which readSection runs
// with a cut-off) and its attributes in output order.
struct SectionQuery
{
    const char *name;
    const char *sql;
    QList<Attribute> attributes;
};

// Marks the attribute that readSection fills from LatestReadings, keyed by the row's EquipmentID
// and the meter word of its Period.
constexpr const char *kLastReading = "LastReading";

// The nine sections in the document's order. Rows are ordered by their keys so that two exports
// of the same data are the same file.
const QList<SectionQuery> &sectionQueries()
{
    using F = ValueForm;
    // Built once on first use and shared afterwards; readSections and statements walk it in the
    // same order, and tblEquipment writes its CrewID column twice, as CrewID and LastCrewID.
    static const QList<SectionQuery> queries{
        {"tblEquipment",
         "SELECT EquipmentID, UnitNo, EquipmentName, CrewID, Bar_Code FROM tblEquipment "
         "ORDER BY EquipmentID",
         {{"EquipmentID", "EquipmentID", F::Number, ""},
          {"UnitNo", "UnitNo", F::Text, ""},
          {"EquipmentName", "EquipmentName", F::Text, ""},
          {"CrewID", "CrewID", F::Number, ""},
          {"Equip_BarCode", "Bar_Code", F::Text, ""},
          {"LastCrewID", "CrewID", F::Number, ""}}},
        {"tblCrew",
         "SELECT CrewID, CrewNumber, Description FROM tblCrew ORDER BY CrewID",
         {{"CrewID", "CrewID", F::Number, ""},
          {"CrewNumber", "CrewNumber", F::Text, ""},
          {"Description", "Description", F::Text, ""}}},
        {"tblEquipmentCount",
         nullptr, // readingsDueQuery()
         {{"EquipmentID", "EquipmentID", F::Number, ""},
          {"ChangeDate", "ChangeDate", F::Date, ""},
          {"CountType", "CountType", F::Text, ""},
          {"LastCount", "LastCount", F::Number, ""},
          {"CurrentCount", nullptr, F::Text, "0"}}},
        {"tblWorkorder",
         "SELECT DISTINCT tblWorkorder.WorkorderNo, tblWorkorder.EquipmentID FROM tblWorkorder "
         "INNER JOIN tblWoServiceUsed ON tblWorkorder.WorkorderNo = tblWoServiceUsed.WorkOrderNo "
         "WHERE tblWorkorder.Complete = 0 ORDER BY tblWorkorder.WorkorderNo",
         {{"WorkorderNo", "WorkorderNo", F::Number, ""},
          {"EquipmentID", "EquipmentID", F::Number, ""},
          {"Complete", nullptr, F::Text, "N"},
          {"CompletedDate", nullptr, F::Text, ""}}},
        {"tblServiceUsed",
         "SELECT tblWoServiceUsed.NServiceUsedID, tblWoServiceUsed.EquipmentID, "
         "tblWoServiceUsed.ServiceID, tblWoServiceUsed.Name, tblWoServiceUsed.WorkOrderNo, "
         "tblWoServiceUsed.StartTime, tblWoServiceUsed.EndTime, tblWoServiceUsed.Note, "
         "tblServiceUsed.LaborEstimate AS Mhrs, tblWoServiceUsed.Period, "
         "tblWoServiceUsed.CrewID, tblWoServiceUsed.JobNo "
         "FROM tblWorkorder INNER JOIN tblWoServiceUsed "
         "ON tblWorkorder.WorkorderNo = tblWoServiceUsed.WorkOrderNo "
         "LEFT JOIN tblServiceUsed ON tblWoServiceUsed.ServiceUsedID = "
         "tblServiceUsed.ServiceUsedID "
         "WHERE tblWoServiceUsed.Completed = 0 AND tblWorkorder.Complete = 0 "
         "ORDER BY tblWoServiceUsed.NServiceUsedID",
         {{"ServiceUsedID", "NServiceUsedID", F::Number, ""},
          {"EquipmentID", "EquipmentID", F::Number, ""},
          {"ServiceID", "ServiceID", F::Number, ""},
          {"Name", "Name", F::Text, ""},
          {"WorkOrderNo", "WorkOrderNo", F::Number, ""},
          {"Completed", nullptr, F::Text, "N"},
          {"StartTime", "StartTime", F::Text, ""},
          {"EndTime", "EndTime", F::Text, ""},
          {"Notes", "Note", F::Text, ""},
          {"Mhrs", "Mhrs", F::Number, ""},
          {"Period", "Period", F::Text, ""},
          {"CrewID", "CrewID", F::Number, ""},
          {"JobNO", "JobNo", F::Number, ""},
          {kLastReading, kLastReading, F::Number, "0"}}},
        {"tblServiceUsedPart",
         "SELECT tblWoServiceUsed.NServiceUsedID, tblWoPartUsed.PartID, "
         "tblWoPartUsed.QuantityRequired, tblWoPartUsed.Price, tblWoPartUsed.Used, "
         "tblWoPartUsed.QuantityUsed FROM tblWoServiceUsed "
         "INNER JOIN tblWoPartUsed ON tblWoServiceUsed.NServiceUsedID = "
         "tblWoPartUsed.ServiceUsedID "
         "INNER JOIN tblPart ON tblWoPartUsed.PartID = tblPart.PartID "
         "WHERE tblWoServiceUsed.WorkOrderNo IN "
         "(SELECT WorkorderNo FROM tblWorkorder WHERE Complete = 0) "
         "ORDER BY tblWoServiceUsed.NServiceUsedID, tblWoPartUsed.PartID, "
         "tblWoPartUsed.WoPartUsedID",
         {{"ServiceUsedID", "NServiceUsedID", F::Number, ""},
          {"PartID", "PartID", F::Text, ""},
          {"QtyReq", "QuantityRequired", F::Number, ""},
          {"Price", "Price", F::Number, ""},
          {"Used", "Used", F::YesNo, ""},
          {"QtyUsed", "QuantityUsed", F::Number, ""}}},
        {"tblPart",
         "SELECT PartID, Description, Quantity, Bar_Code, Price FROM tblPart ORDER BY PartID",
         {{"PartID", "PartID", F::Text, ""},
          {"Description", "Description", F::Text, ""},
          {"QtyOnHand", "Quantity", F::Number, ""},
          {"Part_BarCode", "Bar_Code", F::Text, ""},
          {"QtyReceived", nullptr, F::Text, "0"},
          {"Price", "Price", F::Number, ""}}},
        {"tblService",
         "SELECT ServiceID, Name, CrewID, CostCenterID, Period, CostEstimate, LaborEstimate, "
         "Note, JobNo FROM tblServices ORDER BY ServiceID",
         {{"ServiceID", "ServiceID", F::Number, ""},
          {"Name", "Name", F::Text, ""},
          {"CrewID", "CrewID", F::Number, "0"},
          {"CostCenterID", "CostCenterID", F::Number, "0"},
          {"Period", "Period", F::Text, ""},
          {"CostEstimate", "CostEstimate", F::Number, "0"},
          {"Mhr", "LaborEstimate", F::Number, "0"},
          {"Note", "Note", F::Text, ""},
          {"JobNo", "JobNo", F::Number, "0"}}},
        {"tblServicePart",
         "SELECT PartID, ServiceID, QuantityRequired, Price, SupplierID FROM tblServicesPart "
         "ORDER BY ServiceID, PartID",
         {{"PartID", "PartID", F::Text, ""},
          {"ServiceUsedID", "ServiceID", F::Number, ""},
          {"QtyReq", "QuantityRequired", F::Number, "0"},
          {"Price", "Price", F::Number, "0"},
          // The companion reads the row's supplier under this name.
          {"QtyUsed", "SupplierID", F::Number, "0"}}},
    };
    return queries;
}

// Units with a meter service that stands on no work-order line, and for each of their meter
// words the latest reading when it is older than the cut-off, with the highest value read on
// that day.
const char *const kReadingsDueSql =
    "SELECT due.EquipmentID, due.CountType, due.ChangeDate, "
    "Max(tblEquipmentCount.CountValue) AS LastCount FROM "
    "(SELECT tblEquipmentCount.EquipmentID, tblEquipmentCount.CountType, "
    "Max(tblEquipmentCount.ChangeDate) AS ChangeDate "
    "FROM tblServiceUsed "
    "INNER JOIN tblEquipmentCount ON tblServiceUsed.EquipmentID = tblEquipmentCount.EquipmentID "
    "INNER JOIN tblEquipment ON tblServiceUsed.EquipmentID = tblEquipment.EquipmentID "
    "WHERE tblServiceUsed.Period IN ('C', 'H', 'K', 'I') "
    "AND tblServiceUsed.ServiceUsedID NOT IN "
    "(SELECT ServiceUsedID FROM tblWoServiceUsed WHERE ServiceUsedID IS NOT NULL) "
    "AND tblEquipment.Inactive = '0' "
    "GROUP BY tblEquipmentCount.EquipmentID, tblEquipmentCount.CountType "
    "HAVING Max(tblEquipmentCount.ChangeDate) < ?) due "
    "INNER JOIN tblEquipmentCount ON due.EquipmentID = tblEquipmentCount.EquipmentID "
    "AND due.CountType = tblEquipmentCount.CountType "
    "AND due.ChangeDate = tblEquipmentCount.ChangeDate "
    "GROUP BY due.EquipmentID, due.CountType, due.ChangeDate "
    "ORDER BY due.EquipmentID, due.CountType";

// The latest reading of every unit and meter word (the highest value on the latest day), as
// latestMeterReading answers for one; keyed by unit and lower-case word.
const char *const kLatestReadingsSql =
    "SELECT tblEquipmentCount.EquipmentID, tblEquipmentCount.CountType, "
    "Max(tblEquipmentCount.CountValue) FROM tblEquipmentCount INNER JOIN "
    "(SELECT EquipmentID, CountType, Max(ChangeDate) AS LastDate FROM tblEquipmentCount "
    "GROUP BY EquipmentID, CountType) latest "
    "ON tblEquipmentCount.EquipmentID = latest.EquipmentID "
    "AND tblEquipmentCount.CountType = latest.CountType "
    "AND tblEquipmentCount.ChangeDate = latest.LastDate "
    "GROUP BY tblEquipmentCount.EquipmentID, tblEquipmentCount.CountType";

using LatestReadings = QHash<std::pair<qint64, QString>, qint64>;

// Runs once per export so the tblServiceUsed rows need no query of their own. Each word is
// lower-cased, so lookups ignore case, and two words that differ only in case share one key, with
// the later row replacing the earlier.
Result<LatestReadings> latestReadings()
{
    auto rows = Sql::select(gcnMain.db(), QLatin1String(kLatestReadingsSql));
    if (!rows)
        return rows.error();
    LatestReadings out;
    for (const QVariantList &row : rows.value().rows())
        out.insert({row.at(0).toLongLong(), row.at(1).toString().toLower()},
                   row.at(2).toLongLong());
    return out;
}

// The cut-off of the readings due: now less the option's whole days (empty is 0).
Result<QString> readingsCutOff()
{
    // A blank or missing option counts as 0 days, so the cut-off is the current time.
    const QString delayText =
        GetOption(QLatin1String(OptionKey::CountReadingDelay), false).trimmed();
    bool ok = true;
    const int days = delayText.isEmpty() ? 0 : delayText.toInt(&ok);
    // "7" gives 7 days, while "7.5" or "seven" fails the export with this message.
    if (!ok)
        return SqlError{13,
                        QStringLiteral("The reading delay \"%1\" is not a whole number of days.")
                            .arg(delayText),
                        {}};
    // Formatted as yyyy-MM-dd HH:mm:ss for the text comparison in the HAVING clause of
    // kReadingsDueSql.
    return Clock::now().addDays(-days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Replaces each character below 0x20 (tab, CR and LF included), DEL, U+FFFE and U+FFFF with a
// blank and keeps the length, so no line break or character that XML 1.0 forbids reaches an
// attribute.
QString blanksForControls(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0xfffe ||
            c.unicode() == 0xffff)
            c = QLatin1Char(' ');
    }
    return text;
}

Result<Section> readSection(const SectionQuery &query, const LatestReadings &readings)
{
    // Starts as an empty set so that either query below can be assigned to it.
    Result<RowSet> rows = RowSet();
    if (query.sql) {
        rows = Sql::select(gcnMain.db(), QLatin1String(query.sql));
    } else {
        // Only this section reads the option, so a bad delay fails the export when
        // tblEquipmentCount is reached, after tblEquipment and tblCrew have been read.
        auto cutOff = readingsCutOff();
        if (!cutOff)
            return cutOff.error();
        rows = Sql::select(gcnMain.db(), QLatin1String(kReadingsDueSql), {cutOff.value()});
    }
    if (!rows)
        return rows.error();
    const RowSet &set = rows.value();
    QList<int> columns;
    // Column positions are looked up once per section rather than per row; a nullptr column gets
    // -1 and falls through to ifNull.
    for (const Attribute &a : query.attributes)
        columns << (a.column ? set.columnIndex(QLatin1String(a.column)) : -1);
    Section section{QLatin1String(query.name), {}};
    section.records.reserve(set.count());
    for (const QVariantList &row : set.rows()) {
        QList<std::pair<QString, QString>> record;
        record.reserve(query.attributes.size());
        for (int i = 0; i < query.attributes.size(); ++i) {
            const Attribute &a = query.attributes.at(i);
            QVariant value;
            // For a line of unit 12 whose Period maps to the word w, this finds readings[{12,
            // lower(w)}]; a missing key leaves the value NULL, so "0" is written.
            if (a.column && qstrcmp(a.column, kLastReading) == 0) {
                const QString word =
                    meterWordOfPeriod(row.at(set.columnIndex(QStringLiteral("Period"))).toString());
                const qint64 equipment =
                    row.at(set.columnIndex(QStringLiteral("EquipmentID"))).toLongLong();
                const auto found = readings.constFind({equipment, word.toLower()});
                if (found != readings.cend())
                    value = *found;
            } else if (columns.at(i) >= 0) {
                value = row.at(columns.at(i));
            }
            // Every NULL, including an absent column, becomes ifNull here, so valueText is only
            // ever called with a non-null value from this loop.
            const QString text =
                value.isNull() ? QLatin1String(a.ifNull) : valueText(value, a.form);
            record.append({QLatin1String(a.name), text});
        }
        section.records.append(std::move(record));
    }
    return section;
}

} // namespace

QString successMessage()
{
    return QStringLiteral("Harvenlode records have been exported successfully.\r\n"
                          "Put the Windows Mobile device into the cradle.");
}

QString valueText(const QVariant &value, ValueForm form)
{
    if (value.isNull())
        return {};
    switch (form) {
    // A value that does not convert to a number is kept as blanked text.
    case ValueForm::Number: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return blanksForControls(value.toString());
        // Integer values are printed exactly through toLongLong, since a double loses digits above
        // 2^53; other numbers use the shortest C-locale form, e.g. 2.50 becomes "2.5" and 1234.5
        // is written without a separator.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return QString::number(value.toLongLong());
        return QLocale::c().toString(d, 'f', QLocale::FloatingPointShortest);
    }
    case ValueForm::YesNo:
        // True for any non-zero number or the text "true" in any case; "1" gives True, while "yes"
        // gives False.
        return value.toLongLong() != 0 ||
                       value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("True")
                   : QStringLiteral("False");
    case ValueForm::Date: {
        const QString text = value.toString();
        // Date-time text with trailing fractions or a zone is cut to its first 19 characters;
        // date-only text falls to the second parse, and anything else is written as blanked text.
        const QDateTime withTime =
            QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (withTime.isValid())
            return withTime.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy"))
                              : blanksForControls(text);
    }
    case ValueForm::Text:
        break;
    }
    return blanksForControls(value.toString());
}

Result<QList<Section>> readSections()
{
    // The latest readings are read before any section, and any failure returns at once with no
    // partial list.
    auto readings = latestReadings();
    if (!readings)
        return readings.error();
    QList<Section> out;
    for (const SectionQuery &query : sectionQueries()) {
        auto section = readSection(query, readings.value());
        if (!section)
            return section.error();
        // Empty sections are dropped, so exportFile can tell when all nine came back empty.
        if (!section.value().records.isEmpty())
            out.append(std::move(section.value()));
    }
    return out;
}

QStringList statements()
{
    // Mirrors readSections: the latest-readings SQL first, then each section's SQL, with
    // kReadingsDueSql in the slot whose sql is nullptr, ten entries in all.
    QStringList out{QLatin1String(kLatestReadingsSql)};
    for (const SectionQuery &query : sectionQueries())
        out << QLatin1String(query.sql ? query.sql : kReadingsDueSql);
    return out;
}

QByteArray document(const QList<Section> &sections)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // The writer produces UTF-8 into bytes, and auto-formatting puts each element on its own
    // indented line.
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("tables"));
    for (const Section &section : sections) {
        xml.writeStartElement(section.name);
        for (const auto &record : section.records) {
            // Each record is an empty element, and its attributes must be written straight after
            // it, before anything else.
            xml.writeEmptyElement(QStringLiteral("record"));
            for (const auto &[name, text] : record)
                xml.writeAttribute(name, text);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QString exportPath()
{
    return QDir(DataRoot::path(DataRoot::kXmlOutFolder)).filePath(QLatin1String(kFileName));
}

Run exportFile()
{
    // The data is read before the folder is touched, so a failed query or an empty result leaves
    // any existing Data.xml as it was.
    auto sections = readSections();
    if (!sections)
        return {Outcome::Failed, sections.error()};
    if (sections.value().isEmpty())
        return {Outcome::NothingToExport, {}};
    const QString path = exportPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {Outcome::NotWritten,
                {75, QStringLiteral("The folder of %1 cannot be made.").arg(path), {}}};
    // A Data.xml without owner write permission is refused before writing starts and is kept as it
    // was.
    if (QFileInfo::exists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner))
        return {Outcome::NotWritten,
                {75, QStringLiteral("%1 is read-only and was not replaced.").arg(path), {}}};
    // QSaveFile writes to a temporary file, and commit renames it over Data.xml, so a failed or
    // short write leaves the old file in place.
    QSaveFile file(path);
    const QByteArray bytes = document(sections.value());
    // commit is reached only after a complete write, and errorString describes whichever step
    // failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {Outcome::NotWritten,
                {75, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()), {}}};
    return {Outcome::Written, {}};
}

Result<bool> IsServiceIsCountType(qint32 workOrderNo, bool fullCountType, QString *countType)
{
    // ORDER BY NServiceUsedID with LIMIT 1 picks the meter line with the lowest number, so the
    // answer does not depend on row order.
    auto period =
        Sql::selectValue(gcnMain.db(),
                         QStringLiteral("SELECT Period FROM tblWoServiceUsed WHERE WorkOrderNo = ? "
                                        "AND Period IN ('C', 'H', 'K', 'I') "
                                        "ORDER BY NServiceUsedID LIMIT 1"),
                         {workOrderNo});
    if (!period)
        return period.error();
    // A NULL value is answered false, and countType is left untouched.
    if (period.value().isNull())
        return false;
    // The letter is upper-cased before it is returned or mapped to its meter word.
    const QString letter = period.value().toString().toUpper();
    if (countType)
        *countType = fullCountType ? meterWordOfPeriod(letter) : letter;
    return true;
}

} // namespace HandheldExport
