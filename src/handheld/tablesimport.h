#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The second import's files (handheld.md, "Tables files"): a `tables` root whose child elements
// are sections, whose child elements are records, whose attributes are the values. Sections and
// attributes are named without regard to case. A file is applied in one transaction of its own;
// records that fail for a missing unit, work order or part are written to the log text and
// skipped, the others are applied and remembered, so a retry of the kept file applies only what
// was not applied before.
namespace TablesImport {

inline constexpr const char *kAllImportedText = "All Records are Imported succesfully";
inline constexpr const char *kImportedMessage = "Harvenlode data has been imported.";
inline constexpr const char *kLogFileName = "TMLog.txt";

struct Record
{
    qint64 line = 0;
    QList<std::pair<QString, QString>> attributes; // in the record's order

    // The value of the attribute (the later one when a record holds it twice); empty when the
    // record lacks it.
    QString value(const QString &name) const;
};

struct Section
{
    QString name;
    QList<Record> records;
};

struct Document
{
    QList<Section> sections;
};

// Why a file could not be read: the reader's reason, the line and that line's text.
struct ParseError
{
    QString reason;
    qint64 line = 0;
    QString source;

    // "reason", two line breaks, "LINE: n  source", a line break, "Data Import process Failed ".
    QString message() const;
};

// Reads a file: every child element of a `tables` element is a section (no DTD is accepted, so
// no entity is declared or expanded). Bytes that cannot be decoded are told with their own line
// (XmlEncodingCheck).
std::variant<Document, ParseError> parse(const QByteArray &bytes);

// The log of failed records, byte for byte as the office reads it: headings with one leading
// blank, lines with eight, "Reson:-", CR LF line breaks.
class ImportLog
{
public:
    enum class Kind { Equipment, EquipmentCount, WorkOrder, Part };
    void failed(Kind kind, const QStringList &lines, const QString &reason);
    const QString &text() const { return m_text; }
    bool anyFailed() const { return m_failed; }

private:
    QString m_text;
    bool m_failed = false;
};

// The outcome of one file: its log, or the error that rolled it back.
struct Outcome
{
    ImportLog log;
    std::optional<SqlError> error;
    int applied = 0;        // records applied now
    int alreadyApplied = 0; // records passed over because an earlier run applied them
};

// Applies the document's sections in the walk's order (units, work orders, then readings,
// service lines with their part lines, and the parts last) in one transaction that the call
// begins; an error rolls everything back. Before any record is applied the work orders the file
// names are held, and before the parts are changed they are claimed, each kind in ascending
// number, in the order a posting and a booking of receipts take theirs; a deadlock the server
// still breaks comes back as an error that isDeadlock(). `fileName` names the file's records in
// the applied-record table.
Outcome apply(const Document &document, const QString &fileName);

// Writes the log file (Log/TMLog.txt in the data root, UTF-8, replaced): the log text, or
// kAllImportedText when nothing failed.
Status writeLogFile(const ImportLog &log);
QString logFilePath();

} // namespace TablesImport
