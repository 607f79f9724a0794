#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

// A return file of the handheld, read into its records. Records are the elements named after a
// record kind, wherever they stand; a record's fields are its child nodes by position: a child
// element gives its text, a comment its own text, non-blank text itself; text of blanks only
// does not count. The reader loads no DTD (a document type declaration refuses the file, so no
// entity can be declared or expanded) and refuses nesting deeper than kMaxDepth, a record inside
// another and an element of more attributes than AttributeBound allows.
struct ReturnRecord
{
    QString kind;
    int ordinal = 0; // 1 for the first record of its kind in the file
    qint64 line = 0;
    QStringList fields;
};

// The records of one file, kept compact while the import checks every file before it writes:
// all field texts in one UTF-8 buffer, a record only its line and where its fields lie. A
// record is unpacked into a ReturnRecord when it is used.
class ReturnRecords
{
public:
    explicit ReturnRecords(const QStringList &kinds = {});

    qsizetype count(const QString &kind) const;
    // No record of any of the kinds.
    bool isEmpty() const;
    // The record at `index` (from 0) among those of its kind, in document order.
    ReturnRecord record(const QString &kind, qsizetype index) const;
    // SHA-256 of every byte of the file, hex.
    const QString &contentHash() const { return m_contentHash; }

private:
    friend class RecordCollector;
    struct Compact
    {
        qint64 line = 0;
        qint32 firstField = 0; // index in m_fieldEnds
        qint32 fieldCount = 0;
    };

    QStringList m_kinds;
    QList<QList<Compact>> m_byKind;
    QByteArray m_text;         // the field texts one after the other
    QList<qint32> m_fieldEnds; // where each field's text ends in m_text
    QString m_contentHash;
};

namespace ReturnFile {

inline constexpr int kMaxDepth = 64;
// Kinds of work files, in the order they are applied, and of count files.
const QStringList &workKinds();
const QStringList &countKinds();

// Reads the opened file as it streams in, never whole, into its records of the given kinds, by
// kind, each in document order; the hash is of exactly the bytes read. A file that is not
// well-formed fails with its line and the reader's reason, one whose bytes cannot be decoded with
// their line and why (XmlEncodingCheck); more than `maxBytes` bytes (a file
// that grew since it was looked at) fail with SafeFiles::kFileTooLarge, a read that fails with
// SafeFiles::kFileRefused.
Result<ReturnRecords> read(QIODevice &in, const QStringList &kinds, qint64 maxBytes);

} // namespace ReturnFile
