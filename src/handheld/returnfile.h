#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A return file of the handheld, read into its records. Records are the elements named after a
// record kind, wherever they stand; a record's fields are its child nodes by position: a child
// element gives its text, a comment its own text, non-blank text itself; text of blanks only
// does not count. The reader loads no DTD (a document type declaration refuses the file, so no
// entity can be declared or expanded) and refuses nesting deeper than kMaxDepth.
struct ReturnRecord
{
    QString kind;
    int ordinal = 0; // 1 for the first record of its kind in the file
    qint64 line = 0;
    QStringList fields;
};

namespace ReturnFile {

inline constexpr int kMaxDepth = 64;
// Kinds of work files, in the order they are applied, and of count files.
const QStringList &workKinds();
const QStringList &countKinds();

// The file's records of the given kinds, by kind, each in document order. A file that is not
// well-formed fails with its line and the reader's reason.
Result<QHash<QString, QList<ReturnRecord>>> read(const QByteArray &bytes, const QStringList &kinds);

} // namespace ReturnFile
