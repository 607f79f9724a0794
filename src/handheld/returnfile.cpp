#include "handheld/returnfile.h"

#include "core/safefiles.h"
#include "handheld/attributebound.h"
#include "handheld/xmlencoding.h"

#include <QCryptographicHash>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

namespace {

SqlError readError(qint64 line, const QString &reason)
{
    return SqlError{31, QStringLiteral("line %1: %2").arg(line).arg(reason), {}};
}

// Hands the file to the XML reader as the reader asks for it, hashing every byte that passes,
// and ends the file (a read error for the reader) once more than `maxBytes` came, bytes cannot be
// decoded or a start tag holds more attributes than the bound, before the reader meets them: the
// file is read once and never whole, and its hash is of exactly the bytes that were parsed.
class HashingSource final : public QIODevice
{
public:
    HashingSource(QIODevice &file, qint64 maxBytes)
        : m_file(file)
        , m_maxBytes(maxBytes)
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    // The reader reads on while bytes are said to be there: until the file has ended, one is.
    bool atEnd() const override { return m_ended && QIODevice::bytesAvailable() == 0; }
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + (m_ended ? 0 : 1);
    }
    // What ended the file before its end: too many bytes, or a failed read.
    std::optional<SqlError> failure() const { return m_failure; }
    QString hashHex() const { return QString::fromLatin1(m_hash.result().toHex()); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_ended)
            return -1;
        if (maxSize <= 0)
            return 0;
        const qint64 n = m_file.read(data, std::min(maxSize, m_maxBytes + 1 - m_read));
        if (n < 0)
            return end(SqlError{SafeFiles::kFileRefused, m_file.errorString(), {}});
        if (n == 0) {
            if (!m_encoding.finish())
                return end(readError(m_encoding.line(), m_encoding.reason()));
            m_ended = true;
            return 0;
        }
        m_read += n;
        if (m_read > m_maxBytes)
            return end(SqlError{SafeFiles::kFileTooLarge,
                                QStringLiteral("it is larger than %1 bytes").arg(m_maxBytes),
                                {}});
        if (!m_encoding.feed(QByteArrayView(data, n)))
            return end(readError(m_encoding.line(), m_encoding.reason()));
        if (!m_attributes.feed(QByteArrayView(data, n)))
            return end(readError(m_attributes.line(), AttributeBound::reason()));
        m_hash.addData(QByteArrayView(data, n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 end(const SqlError &failure)
    {
        m_ended = true;
        m_failure = failure;
        return -1;
    }

    QIODevice &m_file;
    qint64 m_maxBytes;
    qint64 m_read = 0;
    bool m_ended = false;
    std::optional<SqlError> m_failure;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    XmlEncodingCheck m_encoding;
    AttributeBound m_attributes;
};

} // namespace

// Collects the record whose element is open: its fields so far (the field being read, a child
// element and everything below it, is written into them as its text comes) and blank-or-not text
// standing directly in the record. A record never stands inside another (a handheld writes its
// records one after another, each field a text), so every character of the file is kept once at
// most. A closed record moves its fields into the file's one text buffer and its buffers are kept
// for the next record: a file has many thousands of records and fields.
class RecordCollector
{
public:
    explicit RecordCollector(ReturnRecords &out)
        : m_out(out)
    {
    }

    Result<bool> take(QXmlStreamReader &xml);
    void setContentHash(const QString &hash) { m_out.m_contentHash = hash; }

private:
    struct Open
    {
        int kind = 0;
        qsizetype slot = 0; // its place among the records of its kind
        int depth = 0;      // of the record's element; 0 while no record is open
        int fieldDepth = 0; // of the child element being read; 0 when none
        qint64 line = 0;
        QByteArray text;    // the fields read so far (and the one being read), one after the other
        QList<qint32> ends; // where each finished field ends in `text`
        QString looseText;
    };

    // A node standing directly in the record (not inside one of its child elements) is a field.
    bool atFieldLevel() const
    {
        return m_record.depth > 0 && m_record.fieldDepth == 0 && m_record.depth == m_depth;
    }
    // Writes UTF-8 straight into the record's text.
    void appendText(QStringView value)
    {
        QByteArray &text = m_record.text;
        const qsizetype at = text.size();
        text.resize(at + 3 * value.size()); // UTF-8 takes at most 3 bytes a QChar
        text.truncate(m_utf8.appendToBuffer(text.data() + at, value) - text.constData());
    }
    void addField(QStringView value)
    {
        appendText(value);
        m_record.ends.append(qint32(m_record.text.size()));
    }
    void flushLooseText()
    {
        if (!m_record.looseText.isEmpty() && !QStringView(m_record.looseText).trimmed().isEmpty())
            addField(m_record.looseText);
        m_record.looseText.resize(0);
    }
    Result<bool> start(QXmlStreamReader &xml);
    void end();

    ReturnRecords &m_out;
    Open m_record;
    int m_depth = 0;
    QStringEncoder m_utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

Result<bool> RecordCollector::start(QXmlStreamReader &xml)
{
    ++m_depth;
    const qsizetype kind = m_out.m_kinds.indexOf(xml.name());
    if (m_record.depth > 0) {
        if (kind >= 0)
            return readError(xml.lineNumber(),
                             QStringLiteral("a %1 record stands inside the %2 record of line %3; "
                                            "a record's fields hold text, never another record")
                                 .arg(xml.name(), m_out.m_kinds.at(m_record.kind))
                                 .arg(m_record.line));
        if (m_record.fieldDepth == 0)
            m_record.fieldDepth = m_depth;
        return true;
    }
    if (kind < 0)
        return true;
    QList<ReturnRecords::Compact> &list = m_out.m_byKind[kind];
    m_record.kind = int(kind);
    m_record.slot = list.size();
    m_record.depth = m_depth;
    m_record.line = xml.lineNumber();
    list.append(ReturnRecords::Compact{});
    return true;
}

void RecordCollector::end()
{
    if (m_record.fieldDepth == m_depth) {
        m_record.ends.append(qint32(m_record.text.size()));
        m_record.fieldDepth = 0;
    } else if (m_record.depth == m_depth) {
        const qint32 base = qint32(m_out.m_text.size());
        m_out.m_byKind[m_record.kind][m_record.slot] = {
            m_record.line, qint32(m_out.m_fieldEnds.size()), qint32(m_record.ends.size())};
        m_out.m_text += m_record.text;
        for (qint32 fieldEnd : m_record.ends)
            m_out.m_fieldEnds.append(base + fieldEnd);
        m_record.depth = 0;
        m_record.text.resize(0);
        m_record.ends.resize(0);
    }
    --m_depth;
}

Result<bool> RecordCollector::take(QXmlStreamReader &xml)
{
    const auto token = xml.readNext();
    if (token != QXmlStreamReader::Characters && atFieldLevel())
        flushLooseText();
    switch (token) {
    case QXmlStreamReader::DTD:
        return readError(xml.lineNumber(),
                         QStringLiteral("a document type declaration is not accepted"));
    case QXmlStreamReader::EntityReference:
        return readError(xml.lineNumber(),
                         QStringLiteral("the entity \"%1\" is unknown").arg(xml.name()));
    case QXmlStreamReader::StartElement:
        if (m_depth >= ReturnFile::kMaxDepth)
            return readError(xml.lineNumber(), QStringLiteral("elements are nested too deeply"));
        return start(xml);
    case QXmlStreamReader::EndElement:
        end();
        break;
    case QXmlStreamReader::Characters:
        if (m_record.fieldDepth > 0) {
            if (!xml.isWhitespace()) // as blank text anywhere, it does not count
                appendText(xml.text());
        } else if (atFieldLevel()) {
            m_record.looseText += xml.text();
        }
        break;
    case QXmlStreamReader::Comment:
        if (atFieldLevel())
            addField(xml.text());
        break;
    case QXmlStreamReader::ProcessingInstruction:
        if (atFieldLevel())
            addField(xml.processingInstructionData());
        break;
    default:
        break;
    }
    return true;
}

ReturnRecords::ReturnRecords(const QStringList &kinds)
    : m_kinds(kinds)
    , m_byKind(kinds.size())
{
}

qsizetype ReturnRecords::count(const QString &kind) const
{
    const qsizetype k = m_kinds.indexOf(kind);
    return k < 0 ? 0 : m_byKind.at(k).size();
}

bool ReturnRecords::isEmpty() const
{
    return std::all_of(
        m_byKind.cbegin(), m_byKind.cend(), [](const QList<Compact> &l) { return l.isEmpty(); });
}

ReturnRecord ReturnRecords::record(const QString &kind, qsizetype index) const
{
    const Compact &c = m_byKind.at(m_kinds.indexOf(kind)).at(index);
    ReturnRecord out{kind, int(index) + 1, c.line, {}};
    out.fields.reserve(c.fieldCount);
    for (qint32 f = c.firstField; f < c.firstField + c.fieldCount; ++f) {
        const qint32 begin = f == 0 ? 0 : m_fieldEnds.at(f - 1);
        out.fields.append(QString::fromUtf8(m_text.constData() + begin, m_fieldEnds.at(f) - begin));
    }
    return out;
}

namespace ReturnFile {

const QStringList &workKinds()
{
    static const QStringList kinds{"NewWorkOrder",
                                   "NewService",
                                   "NewServicePart",
                                   "RecordCrew",
                                   "RecordScanEquipment",
                                   "Record",
                                   "RecordPart",
                                   "RecordTwoID"};
    return kinds;
}

const QStringList &countKinds()
{
    static const QStringList kinds{"CountReading"};
    return kinds;
}

// One pass over the document as it streams in; nothing but the records themselves is kept.
Result<ReturnRecords> read(QIODevice &in, const QStringList &kinds, qint64 maxBytes)
{
    HashingSource source(in, maxBytes);
    QXmlStreamReader xml(&source);
    ReturnRecords out(kinds);
    RecordCollector collector(out);
    while (!xml.atEnd()) {
        auto taken = collector.take(xml);
        if (!taken)
            return taken.error();
    }
    if (const std::optional<SqlError> failure = source.failure())
        return *failure;
    if (xml.hasError())
        return readError(xml.lineNumber(), xml.errorString());
    collector.setContentHash(source.hashHex());
    return out;
}

} // namespace ReturnFile
