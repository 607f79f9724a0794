#include "handheld/xmlencoding.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The declaration stands at the very start of a document and is short: a start this long without
// its end is read in the encoding its first bytes show.
constexpr qsizetype kLongestStart = 4096;
// Bytes decoded at a time, fewer where a line feed's byte ends a piece.
constexpr qsizetype kPiece = 4096;

// The encoding of the byte-order mark the document starts with; empty when it has none.
QString markOf(QByteArrayView start)
{
    const struct
    {
        const char *bytes;
        qsizetype size;
        const char *encoding;
    } marks[] = {{"\xff\xfe\0\0", 4, "UTF-32"},
                 {"\0\0\xfe\xff", 4, "UTF-32"},
                 {"\xef\xbb\xbf", 3, "UTF-8"},
                 {"\xff\xfe", 2, "UTF-16"},
                 {"\xfe\xff", 2, "UTF-16"}};
    for (const auto &m : marks) {
        if (start.startsWith(QByteArrayView(m.bytes, m.size)))
            return QLatin1String(m.encoding);
    }
    return {};
}

QString decoded(QStringDecoder decoder, QByteArrayView bytes)
{
    return decoder(bytes);
}

} // namespace

bool XmlEncodingCheck::feed(QByteArrayView bytes)
{
    if (!m_reason.isEmpty())
        return false;
    if (!m_decided) {
        const qsizetype taken = std::min(bytes.size(), kLongestStart - m_start.size());
        m_start += bytes.first(taken);
        bytes = bytes.sliced(taken);
        if (!decide(false))
            return false;
        if (!m_decided)
            return true; // the start goes on; every byte given is held
    }
    return check(bytes);
}

bool XmlEncodingCheck::finish()
{
    if (!m_reason.isEmpty())
        return false;
    return m_decided || decide(true);
}

// Once the start shows the encoding (the declaration read, or none there), checks the start in
// it; until then holds the start.
bool XmlEncodingCheck::decide(bool ended)
{
    if (m_start.size() < 4 && !ended)
        return true;
    const QStringConverter::Encoding shown =
        QStringConverter::encodingForData(m_start, u'<').value_or(QStringConverter::Utf8);
    const QString text = decoded(QStringDecoder(shown), m_start);
    const bool opens =
        text.startsWith(QLatin1String("<?xml")) && text.size() > 5 && text.at(5).isSpace();
    const qsizetype close = opens ? text.indexOf(QLatin1String("?>")) : -1;
    if (opens && close < 0 && !ended && m_start.size() < kLongestStart)
        return true;
    m_decided = true;
    static const QRegularExpression encodingName(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QString declared =
        close < 0 ? QString() : encodingName.match(QStringView(text).first(close)).captured(2);
    if (declared.isEmpty()) {
        m_decoder = QStringDecoder(shown, QStringDecoder::Flag::ConvertInvalidToNull);
        m_encoding = QLatin1String(QStringConverter::nameForEncoding(shown));
    } else {
        const QByteArray name = declared.toLatin1();
        m_decoder = QStringDecoder(name.constData(), QStringDecoder::Flag::ConvertInvalidToNull);
        if (!m_decoder.isValid()) {
            m_start.clear();
            return true; // the reader refuses an encoding it does not know
        }
        // The reader decodes the start again in the declared encoding and reads on from where the
        // declaration ended: both must read the declaration alike.
        if (!decoded(QStringDecoder(name.constData()), m_start)
                 .startsWith(QStringView(text).first(close + 2))) {
            const QString mark = markOf(m_start);
            return refuse(mark.isEmpty()
                              ? QStringLiteral("the file declares encoding %1 but its "
                                               "declaration is not written in it")
                                    .arg(declared)
                              : QStringLiteral("the file starts with a %1 byte-order mark but "
                                               "declares encoding %2")
                                    .arg(mark, declared));
        }
        m_encoding = declared;
    }
    return check(std::exchange(m_start, {}));
}

// A piece ends at the first line-feed byte it holds. So what it decodes to holds at most the line
// feed that ends it and, in UTF-16 and UTF-32, whose line feed's last bytes come in the next
// piece, the one that ended the line before at its beginning: the line feeds before a sequence
// that cannot be decoded (decoded as U+0000, which XML never holds) are counted exactly.
bool XmlEncodingCheck::check(QByteArrayView bytes)
{
    if (!m_decoder.isValid())
        return true;
    while (!bytes.isEmpty()) {
        qsizetype size = std::min(bytes.size(), kPiece);
        if (const void *feed = std::memchr(bytes.data(), '\n', size))
            size = static_cast<const char *>(feed) - bytes.data() + 1;
        const QByteArrayView piece = bytes.first(size);
        bytes = bytes.sliced(size);
        // Room for what the decoder holds from the piece before too.
        const qsizetype room = m_decoder.requiredSpace(size) + 4;
        if (m_decoded.size() < room)
            m_decoded.resize(room);
        const QStringView text(m_decoded.data(), m_decoder.appendToBuffer(m_decoded.data(), piece));
        if (m_decoder.hasError()) {
            const qsizetype bad = text.indexOf(QChar(u'\0'));
            m_line += text.first(bad < 0 ? text.size() : bad).count(u'\n');
            return refuse(QStringLiteral("the file is not valid %1").arg(m_encoding));
        }
        m_line += text.count(u'\n');
    }
    return true;
}

bool XmlEncodingCheck::refuse(const QString &reason)
{
    m_reason = reason;
    return false;
}
