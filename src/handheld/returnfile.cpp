#include "handheld/returnfile.h"

#include <QXmlStreamReader>
#include <functional>

namespace ReturnFile {

namespace {

SqlError readError(qint64 line, const QString &reason)
{
    return SqlError{31, QStringLiteral("line %1: %2").arg(line).arg(reason), {}};
}

// A record whose element is open: its fields so far, the field being read (a child element and
// everything below it) and blank-or-not text standing directly in the record.
struct OpenRecord
{
    ReturnRecord record;
    qsizetype slot = 0; // its place among the records of its kind
    int depth = 0;      // of the record's element
    int fieldDepth = 0; // of the child element being read; 0 when none
    QString field;
    QString looseText;

    void flushLooseText()
    {
        if (!looseText.trimmed().isEmpty())
            record.fields.append(looseText);
        looseText.clear();
    }
};

} // namespace

const QStringList &workKinds()
{
    static const QStringList kinds{"NewWorkOrder", "NewService",  "NewServicePart",
                                   "RecordCrew",   "RecordScanEquipment", "Record",
                                   "RecordPart",   "RecordTwoID"};
    return kinds;
}

const QStringList &countKinds()
{
    static const QStringList kinds{"CountReading"};
    return kinds;
}

// One pass over the document; records are collected while their elements are open, so nothing
// but the records themselves is kept.
Result<QHash<QString, QList<ReturnRecord>>> read(const QByteArray &bytes, const QStringList &kinds)
{
    QXmlStreamReader xml(bytes);
    QHash<QString, QList<ReturnRecord>> out;
    QList<OpenRecord> open;
    int depth = 0;
    // A node standing directly in a record (not inside one of its child elements) is a field.
    auto directFields = [&](const std::function<void(OpenRecord &)> &take) {
        for (OpenRecord &r : open) {
            if (r.fieldDepth == 0 && r.depth == depth)
                take(r);
        }
    };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::Characters)
            directFields([](OpenRecord &r) { r.flushLooseText(); });
        switch (token) {
        case QXmlStreamReader::DTD:
            return readError(xml.lineNumber(), QStringLiteral("a document type declaration is not accepted"));
        case QXmlStreamReader::EntityReference:
            return readError(xml.lineNumber(), QStringLiteral("the entity \"%1\" is unknown").arg(xml.name()));
        case QXmlStreamReader::StartElement: {
            if (depth >= kMaxDepth)
                return readError(xml.lineNumber(), QStringLiteral("elements are nested too deeply"));
            directFields([&](OpenRecord &r) {
                r.fieldDepth = depth + 1;
                r.field.clear();
            });
            ++depth;
            const QString name = xml.name().toString();
            if (kinds.contains(name)) {
                QList<ReturnRecord> &list = out[name];
                OpenRecord r;
                r.record = ReturnRecord{name, int(list.size()) + 1, xml.lineNumber(), {}};
                r.slot = list.size();
                r.depth = depth;
                list.append(ReturnRecord{});
                open.append(std::move(r));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            for (OpenRecord &r : open) {
                if (r.fieldDepth == depth) {
                    r.record.fields.append(r.field);
                    r.fieldDepth = 0;
                }
            }
            if (!open.isEmpty() && open.last().depth == depth) {
                OpenRecord done = open.takeLast();
                out[done.record.kind][done.slot] = std::move(done.record);
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            for (OpenRecord &r : open) {
                if (r.fieldDepth > 0) {
                    if (!xml.isWhitespace()) // as blank text anywhere, it does not count
                        r.field += xml.text();
                }
                else if (r.depth == depth)
                    r.looseText += xml.text();
            }
            break;
        case QXmlStreamReader::Comment:
            directFields([&](OpenRecord &r) { r.record.fields.append(xml.text().toString()); });
            break;
        case QXmlStreamReader::ProcessingInstruction:
            directFields([&](OpenRecord &r) { r.record.fields.append(xml.processingInstructionData().toString()); });
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return readError(xml.lineNumber(), xml.errorString());
    return out;
}

} // namespace ReturnFile
