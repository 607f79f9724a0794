#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// Checks the bytes of an XML document against the encoding the XML reader reads them in, as they
// come and before the reader meets them, so that a file that cannot be decoded is told with the
// line its bad bytes stand on and why. Qt's reader decodes a whole buffer at a time and names the
// line it had reached (line 1 for a document given whole), and a document whose byte-order mark
// contradicts the encoding its declaration names it decodes again in the declared one, which it
// then tells as "Start tag expected.".
//
// The encoding is the reader's: the one the byte-order mark or the first "<" shows (else UTF-8),
// unless the XML declaration names one. The declaration must read alike in both; an encoding Qt
// does not know is left to the reader, which refuses it. Lines are counted by their line feeds.
class XmlEncodingCheck
{
public:
    // The next bytes of the document; false once they cannot be decoded (and from then on).
    bool feed(QByteArrayView bytes);
    // The document has ended: false when its start, held until then, cannot be decoded.
    bool finish();
    // Where and why the document cannot be decoded.
    qint64 line() const { return m_line; }
    const QString &reason() const { return m_reason; }

private:
    bool decide(bool ended);
    bool check(QByteArrayView bytes);
    bool refuse(const QString &reason);

    QByteArray m_start; // the first bytes, until the encoding is known
    bool m_decided = false;
    QStringDecoder m_decoder; // invalid when the reader is left to refuse the encoding
    QString m_encoding;       // its name, as the file gives it
    QString m_decoded;        // room for one piece decoded
    qint64 m_line = 1;
    QString m_reason;
};
