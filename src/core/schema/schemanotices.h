#pragma once

#include "core/result.h"
#include "core/schema/schema.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

struct sqlite3;

// What the office is told of what the schema steps kept aside or found (Schema::KeptAside), line
// by line: kept in the database it is of (tblSchemaNotice, data/schema/tblschemanotice.sql) in the
// step's own transaction, and told once by the program's next update of the database, marked
// told once shown. So a program stopped between a step and its message, or a step that
// harvenlode-setup ran on the server, still tells the office at the next start.
namespace Schema {

// One line of it.
struct Notice
{
    QString kind;    // what it tells of (a table set aside, a key, ...), which says its heading
    QString subject; // what it is of: a later line of the same kind and subject replaces it (a key
                     // two steps of one update found is told as the later step left it)
    QString said;
};
QList<Notice> noticesOf(const KeptAside &kept);
// The message of the lines, each kind under its heading.
QString noticesMessage(const QList<Notice> &notices);

// Writes the lines into the file of `handle`, in the transaction the caller holds (the table made
// where it is missing).
Status recordNotices(sqlite3 *handle, const QList<Notice> &notices);
// The same on the server, each statement run by `run` with its values bound, in the caller's
// transaction.
using ServerRun = std::function<Status(const QString &sql, const QVariantList &values)>;
Status recordNotices(const ServerRun &run, const QList<Notice> &notices);

// What the live database holds that the office was not told of, told once through the prompter
// (after any write under way) and marked told once shown; read through gcnMain (and gcnIndicator
// for the indicator file's). A failure is written to the error log: the next update tells them.
void tellNotices();

} // namespace Schema
