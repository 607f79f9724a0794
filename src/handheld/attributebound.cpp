/*
 * Counts the attributes in each start tag of an XML document as its bytes arrive in chunks, ahead
 * of the XML reader. feed buffers the first four bytes to choose the unit width and byte order,
 * then units assembles whole units and passes each to step. step is a state machine that counts
 * the "=" signs in a start tag, skips quoted values, comments, character data and processing
 * instructions, and stops counting for good at a document type declaration. Once step refuses a
 * tag, every later feed returns false, and line() reports where that tag opened.
 */
#include "handheld/attributebound.h"

#include <utility>

namespace {

// The width of a unit from the document's first four bytes: a byte-order mark, or the first
// "<" in UTF-32 or UTF-16; anything else is read byte by byte (UTF-8 and every encoding that
// writes ASCII as itself).
int widthOf(QByteArrayView start, bool &bigEndian)
{
    // Each mark's size is given because the patterns hold NUL bytes.
    const struct
    {
        const char *bytes;
        qsizetype size;
        int width;
        bool bigEndian;
    } marks[] = {{"\xff\xfe\0\0", 4, 4, false},
                 {"\0\0\xfe\xff", 4, 4, true},
                 {"<\0\0\0", 4, 4, false},
                 {"\0\0\0<", 4, 4, true},
                 {"\xff\xfe", 2, 2, false},
                 {"\xfe\xff", 2, 2, true},
                 {"<\0", 2, 2, false},
                 {"\0<", 2, 2, true}};
    // The four-byte patterns come first, since the UTF-32 little-endian mark starts with the
    // UTF-16 one.
    for (const auto &m : marks) {
        if (start.startsWith(QByteArrayView(m.bytes, m.size))) {
            bigEndian = m.bigEndian;
            return m.width;
        }
    }
    return 1;
}

} // namespace

QString AttributeBound::reason()
{
    return QStringLiteral("an element has more than %1 attributes, more than any file of the "
                          "handheld holds")
        .arg(kMaxAttributes);
}

bool AttributeBound::feed(QByteArrayView bytes)
{
    // Until four bytes have come in, incoming bytes are only gathered in m_start; a call that
    // completes the four steps them first and then the rest of the chunk.
    if (m_width == 0) {
        const qsizetype taken = std::min<qsizetype>(4 - m_start.size(), bytes.size());
        m_start += bytes.first(taken);
        bytes = bytes.sliced(taken);
        if (m_start.size() < 4)
            return true;
        m_width = widthOf(m_start, m_bigEndian);
        // m_start is emptied as it is stepped.
        if (!units(std::exchange(m_start, {})))
            return false;
    }
    return units(bytes);
}

bool AttributeBound::units(QByteArrayView bytes)
{
    // Once refused, the remaining bytes are ignored and the result stays false.
    for (const char byte : bytes) {
        if (m_refused)
            return false;
        // A partial unit stays in m_pending across calls, so a chunk may end in the middle of a
        // unit.
        m_pending[m_pendingBytes++] = byte;
        if (m_pendingBytes < m_width)
            continue;
        m_pendingBytes = 0;
        char32_t unit = 0;
        // Builds the unit from its most significant byte: in UTF-16 little-endian, "<\0" reads
        // index 1 then index 0, giving 0x3C.
        for (int b = 0; b < m_width; ++b)
            unit = (unit << 8) | uchar(m_pending[m_bigEndian ? b : m_width - 1 - b]);
        m_refused = !step(unit);
    }
    return !m_refused;
}

void AttributeBound::enter(State state)
{
    m_state = state;
    // Without the reset, "<!-->" would close at once on the "--" that opened the comment.
    m_last = m_beforeLast = 0; // the characters that opened it never close it
}

void AttributeBound::markup(char32_t unit)
{
    static constexpr QByteArrayView comment("--");
    static constexpr QByteArrayView characterData("[CDATA[");
    // Units above ASCII become '\x80', which matches neither pattern.
    m_markup += unit < 0x80 ? char(unit) : '\x80';
    if (m_markup == comment)
        enter(State::Comment);
    else if (m_markup == characterData)
        enter(State::CData);
    else if (!comment.startsWith(m_markup) && !characterData.startsWith(m_markup))
        m_state = State::Off;
}

bool AttributeBound::step(char32_t unit)
{
    // The two units before this one are saved before the update, so the closing tests see "-->",
    // "]]>" and "?>" in order.
    const char32_t last = m_last;
    const char32_t beforeLast = m_beforeLast;
    m_beforeLast = m_last;
    m_last = unit;
    // Lines are counted in every state, so the line reported can be inside a comment or value.
    if (unit == U'\n')
        ++m_line;
    switch (m_state) {
    case State::Text:
        if (unit == U'<') {
            m_state = State::Open;
            // The line is taken at "<", so a tag spread over several lines reports the line it
            // opened on.
            m_tagLine = m_line;
        }
        break;
    case State::Open:
        if (unit == U'!') {
            m_state = State::Markup;
            m_markup.clear();
        } else if (unit == U'?') {
            enter(State::Instruction);
        } else if (unit == U'/') {
            m_state = State::EndTag;
        } else {
            // "<>" returns to text without a tag; any other character opens a start tag with its
            // count at zero.
            m_state = unit == U'>' ? State::Text : State::Tag;
            m_attributes = 0;
        }
        break;
    case State::Tag:
        if (unit == U'"' || unit == U'\'') {
            m_state = State::Quoted;
            m_quote = unit;
        } else if (unit == U'=') {
            // The 257th "=" in one tag refuses the document.
            if (++m_attributes > kMaxAttributes)
                return false;
        } else if (unit == U'>') {
            m_state = State::Text;
        }
        break;
    case State::Quoted:
        // Only the quote that opened the value closes it, so a single quote inside a double-quoted
        // value is skipped.
        if (unit == m_quote)
            m_state = State::Tag;
        break;
    case State::EndTag:
        if (unit == U'>')
            m_state = State::Text;
        break;
    case State::Markup:
        markup(unit);
        break;
    case State::Comment:
        if (unit == U'>' && last == U'-' && beforeLast == U'-')
            m_state = State::Text;
        break;
    case State::CData:
        if (unit == U'>' && last == U']' && beforeLast == U']')
            m_state = State::Text;
        break;
    case State::Instruction:
        if (unit == U'>' && last == U'?')
            m_state = State::Text;
        break;
    case State::Off:
        break;
    }
    return true;
}
