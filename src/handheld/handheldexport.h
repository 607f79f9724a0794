#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The export file for the handheld companion: every unit, crew and part, the readings that are
// due, the open work orders with their open lines and part lines, and the service library. One
// document, sections in a fixed order, each present only with rows (handheld.md).
namespace HandheldExport {

inline constexpr const char *kFileName = "Data.xml";
inline constexpr const char *kNothingToExportMessage = "There is no data for exporting";
// "Harvenlode records have been exported successfully." and the cradle hint, as one message.
QString successMessage();

// How a column's value becomes attribute text. Every form is locale-free: numbers with "."
// decimals, no thousands separator and no trailing zeros; yes/no as "True"/"False"; dates as
// "MM/dd/yyyy", followed by " HH:mm:ss" when the value has a time. Line breaks and other control
// characters become blanks.
enum class ValueForm { Text, Number, YesNo, Date };
QString valueText(const QVariant &value, ValueForm form);

// One section of the document: its name and its records, each a list of (attribute, text) in
// the fixed attribute order.
struct Section
{
    QString name;
    QList<QList<std::pair<QString, QString>>> records;
};

// Reads the nine sections from gcnMain; sections without rows are left out. A failed query (or
// a reading delay option that is not a whole number) fails the whole export.
Result<QList<Section>> readSections();

// The statements the export runs, in order: the latest readings, then the nine sections (the
// readings-due statement takes the cut-off date-time as its one value). For the benchmark.
QStringList statements();

// The document's bytes: UTF-8, root "tables", one empty "record" element per row.
QByteArray document(const QList<Section> &sections);

// One export: reads the sections and, when any has rows, replaces Data.xml in the data root's
// export folder by the complete new file (a read-only file is refused and kept). Tells nothing.
// NotWritten: the file or its folder could not be written (read-only, held by another program,
// a full disk), which the user can mend; Failed: the data could not be read.
enum class Outcome { Written, NothingToExport, NotWritten, Failed };
struct Run
{
    Outcome outcome = Outcome::Failed;
    SqlError error; // when NotWritten or Failed
};
Run exportFile();
// Data.xml in the data root's export folder.
QString exportPath();

// Whether a line of the work order has a meter period (C, H, K or I), and in `countType` the
// period of its first such line by line number: the meter word with `fullCountType`, else the
// letter. The answer never depends on the order of the lines; `countType` is left alone when the
// work order has no meter line.
Result<bool>
IsServiceIsCountType(qint32 workOrderNo, bool fullCountType, QString *countType = nullptr);

} // namespace HandheldExport
