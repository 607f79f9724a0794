#pragma once

// What the files of the handheld import (handheld/handheldimport*.cpp) share among themselves; no
// other file includes it.

#include "core/database.h"
#include "core/result.h"
#include "handheld/returnfile.h"
#include "records/clspart.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace HandheldImport::Internal {

// What sets the two import routines apart: the main window's (id map, "Sy" work files with every
// kind) and the second import screen's fixed-folder routine ("TM" work files with the generic
// kinds only, any of the four letters for both keys, no id map, readings stored without dating
// the meter services and without the in-process test).
struct Routine
{
    bool fixedFolder = false;
    QString module;
    QLatin1String workPrefix;
    QStringList workKinds;
};

constexpr int kIdWidth = 15;
constexpr int kRefused = 3001; // a record whose work could not be written
// What is wrong with a return file or with what it asks: a file that cannot be read or is not
// well-formed, a record the import does not accept (a column it may not change, an unknown type
// letter, a missing field), a value that does not convert, or one no office could mean (a unit
// that does not exist, a reading that runs backwards, stock that would go below nothing). The
// handheld delivers such files in everyday work: the user is told in a plain message naming
// file, record, line and field, not in an error report.
constexpr int kNotMeant = 3002;
constexpr double kMaxStock = clsPart::kMaxStock;

// How a value of a return file is converted before it is bound. Quantity: a part's stock, an
// amount added to it or a quantity used from it, bounded by kMaxStock either way.
enum class ColumnType { Integer, Real, Text, YesNo, Date, Quantity };

// What a generic record may do with a column.
enum Use { Set = 1, Add = 2, SetByTwoKeys = 4, MoveCrew = 8 };

struct KeyColumn
{
    const char *name;
    ColumnType type;
};

// The columns a return file may change: the unit's crew and bar code, a part's stock and bar
// code, a work order's completion, and what a work-order line and its part lines record. All
// live in the main file. Names reach SQL only from this table, never from a file.
struct Settable
{
    const char *table;
    KeyColumn key;
    KeyColumn secondKey; // name null: no second key
    const char *column;
    ColumnType type;
    int uses;
};

// Why the run stops: a problem the user is told in a message of its own, or an error report.
// `lasting`: the name of a file that can never be imported as it is (a record of it adds to a work
// order or line that is gone), which the user may set aside.
struct Stop
{
    QString problem;
    SqlError error;
    QString lasting = {};
};

using Step = std::optional<Stop>;

inline Stop problem(const char *message)
{
    return Stop{QLatin1String(message), {}};
}

inline Stop error(const SqlError &e)
{
    return Stop{{}, e};
}

// A reading stored while a meter line of its unit is on a work order: told after the commit.
struct InProcessNotice
{
    QString where;
    QString unit;
    QString meterWord;
    qint64 value = 0;
};

// The office's units, read once for all records of a phase (the check, the applying) instead of
// once for each record: an import adds and removes no unit.
class KnownUnits
{
public:
    Result<bool> contains(qint64 unit)
    {
        if (!m_units) {
            QSet<qint64> units;
            auto read = Sql::selectEach(gcnMain.db(),
                                        QStringLiteral("SELECT EquipmentID FROM tblEquipment"),
                                        {},
                                        [&units](QVariantList &&row) {
                                            units.insert(row.at(0).toLongLong());
                                            return true;
                                        });
            if (!read)
                return read.error();
            m_units = std::move(units);
        }
        return m_units->contains(unit);
    }

private:
    std::optional<QSet<qint64>> m_units;
};

// One record being checked (before the write transaction: every conversion and what can be
// checked against the stored rows, nothing written) or applied, for its fields and the messages
// that name it.
class RecordContext
{
public:
    // `earlier`: how many records of its kind before it in the file name the same row and column
    // (the same fields but the value).
    RecordContext(const Routine &routine,
                  const QString &file,
                  const ReturnRecord &record,
                  KnownUnits &units,
                  QList<InProcessNotice> *notices,
                  int earlier = 0)
        : m_routine(routine)
        , m_file(file)
        , m_record(record)
        , m_units(units)
        , m_notices(notices)
        , m_earlier(earlier)
    {
    }

    int earlierNamingTheSame() const { return m_earlier; }

    bool fixedFolder() const { return m_routine.fixedFolder; }
    // Null while the record is only checked.
    QList<InProcessNotice> *applying() const { return m_notices; }
    KnownUnits &units() const { return m_units; }

    QString where() const
    {
        return QStringLiteral("File %1, %2 record %3 (line %4)")
            .arg(m_file, m_record.kind)
            .arg(m_record.ordinal)
            .arg(m_record.line);
    }
    Stop refuse(const QString &why) const
    {
        return error(SqlError{kNotMeant, where() + QStringLiteral(": ") + why, {}});
    }
    // A value no office could mean, in field `position`.
    Stop notMeant(int position, const QString &why) const
    {
        return error(
            SqlError{kNotMeant, where() + QStringLiteral(", field %1: ").arg(position) + why, {}});
    }
    // A record that adds to a work order or line another workstation posted or removed: no later
    // import can apply it, so the file is named as one that can never be imported as it is.
    Stop addsToGone(int position, const QString &why) const
    {
        Stop stop = notMeant(position, why);
        stop.lasting = m_file;
        return stop;
    }
    Stop failed(const SqlError &e) const
    {
        SqlError out = e;
        out.description = where() + QStringLiteral(": ") + e.description;
        return error(out);
    }
    bool has(int position) const { return position < m_record.fields.size(); }
    // The text at a position; a record without it stops the run (checked by need()).
    QString text(int position) const
    {
        return has(position) ? m_record.fields.at(position) : QString();
    }
    Step need(int lastPosition) const
    {
        if (has(lastPosition))
            return std::nullopt;
        return refuse(QStringLiteral("it has %1 fields, field %2 is missing")
                          .arg(m_record.fields.size())
                          .arg(lastPosition));
    }

    // The field converted for a column of that type; an empty field is NULL where `emptyIsNull`.
    Result<QVariant> value(int position, ColumnType type, bool emptyIsNull = false) const;

private:
    const Routine &m_routine;
    const QString &m_file;
    const ReturnRecord &m_record;
    KnownUnits &m_units;
    QList<InProcessNotice> *m_notices;
    int m_earlier;
};

// ---- one record's fields (handheldimportrecord.cpp) ---------------------------------------------

bool isWholeNumberText(const QString &text);
Step values(const RecordContext &r,
            std::initializer_list<std::pair<int, ColumnType>> fields,
            QVariantList &out,
            bool emptyIsNull);
Step run(const RecordContext &r, const QString &sql, const QVariantList &binds);
const Settable *findSettable(const QString &table,
                             const QString &key,
                             const QString &secondKey,
                             const QString &column,
                             Use use);
// The statement that sets the column by its key (and second key), made once for each column.
const QString &updateSql(const Settable &column);
Step refuseColumn(const RecordContext &r, const QString &table, const QString &column);
bool isTypeLetter(const QString &letter);
Step refuseLetter(const RecordContext &r, int position);

// ---- the files of a run -------------------------------------------------------------------------

enum class FileKind { Work, Count, Other };

struct ImportFile
{
    QString path;
    QString name;
    FileKind kind;
};

// A return file that an import committed: its name then and when.
struct EarlierImport
{
    QString name;
    QString importedOn; // as stored, "yyyy-MM-dd HH:mm:ss"
};

// A return file read and checked before the write transaction begins.
struct CheckedFile
{
    ImportFile file;
    ReturnRecords records;
};

// ---- the check (handheldimportcheck.cpp) --------------------------------------------------------

const QStringList &kindsOf(const ImportFile &file, const Routine &routine);
Stop fileNotMeant(const QString &name, const QString &why);
// Moves the file into the folder `into` of its own folder (made when missing), beside the files
// there (a name taken gets ".2", ".3", ...); where it went, or nothing when it could not be moved
// (one that another workstation's import moved a moment ago counts as moved there).
std::optional<QString> moveInto(const QString &path, const char *into);
// `checked`: the files to import; `notes`: what the user is to be told of the files left out
// (set aside, or not imported again).
Step checkFiles(const QList<ImportFile> &files,
                const Routine &routine,
                QList<CheckedFile> &checked,
                QStringList &notes);

// ---- the record kinds (handheldimporthandlers.cpp) ----------------------------------------------

Step handleRecords(const CheckedFile &checked,
                   const Routine &routine,
                   KnownUnits &units,
                   QList<InProcessNotice> *notices);
// The rows that were there before the run which the files' records change or add under, in the
// order the records are applied: the work orders and lines by their numbers, the parts by their
// numbers as the files give them, the units whose readings date their meter services, and the
// units whose rows the records change.
struct RowsNamed
{
    QList<qint64> workOrders;
    QList<qint64> lines;
    QStringList parts;
    QList<qint64> readingUnits;
    QList<qint64> units;
};
RowsNamed rowsNamedBy(const QList<CheckedFile> &files, const Routine &routine);

// ---- the applying (handheldimportapply.cpp) -----------------------------------------------------

Step applyFiles(const QList<CheckedFile> &files,
                bool &began,
                const Routine &routine,
                QList<InProcessNotice> &notices);

} // namespace HandheldImport::Internal
