#include "handheld/returnfile.h"

#include <QXmlStreamReader>

namespace ReturnFile {

namespace {

// A node of the parsed document that can stand at a field position.
struct Node
{
    enum class Kind { Element, Text, Comment };
    Kind kind = Kind::Element;
    QString name;
    QString text;
    qint64 line = 0;
    QList<int> children;
};

SqlError readError(qint64 line, const QString &reason)
{
    return SqlError{31, QStringLiteral("line %1: %2").arg(line).arg(reason), {}};
}

// The element's text: the text of every text node below it, in order.
QString textOf(const QList<Node> &nodes, int index)
{
    const Node &node = nodes.at(index);
    if (node.kind != Node::Kind::Element)
        return node.text;
    QString out;
    QList<int> stack{index};
    while (!stack.isEmpty()) {
        const Node &n = nodes.at(stack.takeLast());
        if (n.kind == Node::Kind::Text)
            out += n.text;
        if (n.kind == Node::Kind::Element) {
            for (auto it = n.children.crbegin(); it != n.children.crend(); ++it)
                stack.append(*it);
        }
    }
    return out;
}

Result<QList<Node>> parse(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    QList<Node> nodes;
    QList<int> open;
    QString pending;
    qint64 pendingLine = 0;
    auto append = [&](Node node) {
        if (open.isEmpty())
            return;
        nodes.append(std::move(node));
        nodes[open.last()].children.append(int(nodes.size() - 1));
    };
    auto flushText = [&] {
        if (!pending.trimmed().isEmpty())
            append(Node{Node::Kind::Text, {}, pending, pendingLine, {}});
        pending.clear();
    };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::Characters)
            flushText();
        switch (token) {
        case QXmlStreamReader::DTD:
            return readError(xml.lineNumber(), QStringLiteral("a document type declaration is not accepted"));
        case QXmlStreamReader::EntityReference:
            return readError(xml.lineNumber(), QStringLiteral("the entity \"%1\" is unknown").arg(xml.name()));
        case QXmlStreamReader::StartElement: {
            if (open.size() >= kMaxDepth)
                return readError(xml.lineNumber(), QStringLiteral("elements are nested too deeply"));
            Node element{Node::Kind::Element, xml.name().toString(), {}, xml.lineNumber(), {}};
            if (open.isEmpty()) {
                nodes.append(std::move(element));
            } else {
                append(std::move(element));
            }
            open.append(int(nodes.size() - 1));
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (pending.isEmpty())
                pendingLine = xml.lineNumber();
            pending += xml.text();
            break;
        case QXmlStreamReader::Comment:
            append(Node{Node::Kind::Comment, {}, xml.text().toString(), xml.lineNumber(), {}});
            break;
        case QXmlStreamReader::ProcessingInstruction:
            append(Node{Node::Kind::Comment, {}, xml.processingInstructionData().toString(),
                        xml.lineNumber(), {}});
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return readError(xml.lineNumber(), xml.errorString());
    return nodes;
}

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

Result<QHash<QString, QList<ReturnRecord>>> read(const QByteArray &bytes, const QStringList &kinds)
{
    auto nodes = parse(bytes);
    if (!nodes)
        return nodes.error();
    const QList<Node> &all = nodes.value();
    QHash<QString, QList<ReturnRecord>> out;
    for (const Node &node : all) {
        if (node.kind != Node::Kind::Element || !kinds.contains(node.name))
            continue;
        QList<ReturnRecord> &list = out[node.name];
        ReturnRecord record{node.name, int(list.size()) + 1, node.line, {}};
        for (int child : node.children)
            record.fields.append(textOf(all, child));
        list.append(std::move(record));
    }
    return out;
}

} // namespace ReturnFile
