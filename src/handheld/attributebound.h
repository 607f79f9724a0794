#pragma once

#include <QByteArrayView>
#include <QString>

// Holds an XML document to a bound of attributes in one start tag, counted in its bytes as they
// come, before an XML reader meets them: Qt's reader takes time in the square of one element's
// attributes (a million of them take hours), and no file the handheld exchanges needs more than
// a few. Attributes are counted by the "=" of each, outside quoted values, so quotes, ">" and "="
// inside a value never count; comments, character data sections and processing instructions are
// passed over. A document in UTF-16 or UTF-32 (by its byte-order mark or its first "<") is
// counted in its own units. A document type declaration ends the counting: both readers refuse
// the document there.
class AttributeBound
{
public:
    static constexpr int kMaxAttributes = 256;

    // The next bytes of the document; false once a start tag holds more than kMaxAttributes
    // (and from then on).
    bool feed(QByteArrayView bytes);
    // The line (from 1) of the start tag that holds too many.
    qint64 line() const { return m_tagLine; }
    static QString reason();

private:
    enum class State : quint8 {
        Text,
        Open,   // after "<"
        Tag,    // in a start tag
        Quoted, // in an attribute value
        EndTag,
        Markup, // after "<!", until it is known what follows
        Comment,
        CData,
        Instruction,
        Off, // a document type declaration: the reader refuses the document
    };

    bool units(QByteArrayView bytes);
    bool step(char32_t unit);
    void markup(char32_t unit);
    void enter(State state);

    QByteArray m_start; // the first bytes, until they tell the width of a unit
    int m_width = 0;    // bytes a unit: 1, 2 or 4; 0 until the first bytes tell
    bool m_bigEndian = false;
    char m_pending[4] = {};
    int m_pendingBytes = 0;
    State m_state = State::Text;
    char32_t m_quote = 0;
    char32_t m_last = 0, m_beforeLast = 0;
    QByteArray m_markup; // what follows "<!" so far
    int m_attributes = 0;
    qint64 m_line = 1;
    qint64 m_tagLine = 0;
    bool m_refused = false;
};
