#include "core/rowset.h"

#include <QHashFunctions>

#include <bit>
#include <cstring>
#include <optional>

RowSet::RowSet(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
    , m_open(true)
{
}

int RowSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RowSet::value(const QString &column) const
{
    return value(columnIndex(column));
}

QVariant RowSet::value(int column) const
{
    if (bof() || eof() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(m_pos).at(column);
}

QVariant RowSet::valueAt(int row, const QString &column) const
{
    const int c = columnIndex(column);
    if (row < 0 || row >= count() || c < 0)
        return {};
    return m_rows.at(row).at(c);
}

static bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    return a == b;
}

bool RowSet::find(const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (c < 0)
        return false;
    for (m_pos = qMax(m_pos, 0); m_pos < count(); ++m_pos) {
        if (sameValue(m_rows.at(m_pos).at(c), value))
            return true;
    }
    return false;
}

namespace {

// A text's place in its column's bytes: offset in the low 40 bits, size in the high 24.
constexpr int kTextSizeShift = 40;
// The texts' blocks (64 KB); a text longer than a quarter of one is kept as a QVariant. Every
// block stays under the size for which the allocator maps memory of its own (128 KB): such a
// block was mapped and handed back at every read, and its pages faulted in anew each time.
constexpr int kTextBlockShift = 16;
constexpr qsizetype kTextBlock = qsizetype(1) << kTextBlockShift;
constexpr qsizetype kLongestPackedText = kTextBlock / 4;
// A column's first block of texts starts at 4 KB and doubles up to the block size as it fills:
// a report of many text columns and few rows took (and faulted in) a whole block per column.
constexpr qsizetype kFirstTextBlock = qsizetype(4) << 10;
// Texts up to this size are looked up among the column's kept texts before they are stored; at
// most this many are kept for looking up, so that their table (64 KB) stays in the processor's
// nearer caches while SQLite's pages stream past. Kept for the 20,000 units of a large fleet,
// the table and texts of a unit's number outgrew those caches, and every line's look-up of its
// unit's number and name waited on memory: a service history's rows grew 5x for 4x the lines.
constexpr qsizetype kLongestInternedText = 64;
constexpr qsizetype kMostInternedTexts = qsizetype(1) << 12;
// Once a column keeps no more texts, its look-ups are judged in rounds of this many: a round in
// which fewer than half found their text ends them, as the column's texts are too many different
// ones for the table (a column of ten million different texts spent half its reading in
// look-ups that all missed; the units of a large fleet found a fifth of theirs).
constexpr int kLookUpRound = 1 << 12;

// A text's cell in a narrow block: offset in the low 24 bits, size in the high 8.
constexpr int kNarrowTextSizeShift = 24;

// The 32 bits a cell of this kind is kept in within a narrow block, if it fits them.
std::optional<quint32> narrowed(bool text, quint64 cell)
{
    if (!text)
        return cell >> 32 ? std::nullopt : std::optional<quint32>(quint32(cell));
    const quint64 offset = cell & ((quint64(1) << kTextSizeShift) - 1);
    const quint64 size = cell >> kTextSizeShift;
    if (offset >> kNarrowTextSizeShift || size >> (32 - kNarrowTextSizeShift))
        return std::nullopt;
    return quint32(offset | size << kNarrowTextSizeShift);
}

quint64 widened(bool text, quint32 cell)
{
    if (!text)
        return cell;
    return quint64(cell & ((quint32(1) << kNarrowTextSizeShift) - 1)) |
           quint64(cell >> kNarrowTextSizeShift) << kTextSizeShift;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

PackedRows::PackedRows(const RowSet &rows)
{
    setColumns(rows.columns());
    for (const QVariantList &row : rows.rows())
        for (const QVariant &value : row)
            appendValue(value);
}

void PackedRows::setColumns(QStringList columns)
{
    m_columns = std::move(columns);
    m_data = std::make_shared<Data>();
    m_data->columns.resize(m_columns.size());
}

void PackedRows::renameColumns(QStringList columns)
{
    Q_ASSERT(columns.size() == m_columns.size());
    m_columns = std::move(columns);
}

PackedRows::Data &PackedRows::filling()
{
    if (!m_data)
        setColumns({});
    return *m_data;
}

void PackedRows::append(Kind kind, quint64 slot)
{
    Data &d = filling();
    d.columns[d.next].push(kind, slot);
    if (++d.next == int(d.columns.size())) {
        d.next = 0;
        ++d.rows;
    }
}

void PackedRows::appendNull()
{
    append(Kind::Null, 0);
}

void PackedRows::appendInteger(qint64 value)
{
    append(Kind::LongLong, quint64(value));
}

void PackedRows::appendReal(double value)
{
    append(Kind::Double, std::bit_cast<quint64>(value));
}

void PackedRows::appendText(const char *utf8, qsizetype size)
{
    Data &d = filling();
    Column &c = d.columns[d.next];
    if (size > kLongestPackedText) {
        appendValue(QString::fromUtf8(utf8, size));
        return;
    }
    const QByteArrayView bytes(utf8, size);
    if (c.lastText != 0 && c.textAt(c.lastText - 1) == bytes)
        return append(Kind::Text, c.lastText - 1);
    const bool internable = size <= kLongestInternedText && c.looksUpTexts;
    const quint32 hash = internable ? quint32(qHash(bytes)) : 0;
    if (internable) {
        const quint64 kept = c.findInterned(bytes, hash);
        c.judgeLookUp(kept != 0);
        if (kept != 0) {
            c.lastText = kept;
            return append(Kind::Text, kept - 1);
        }
    }
    // A text that would cross into the next block starts there.
    qsizetype offset = c.textEnd;
    if ((offset >> kTextBlockShift) != ((offset + size) >> kTextBlockShift))
        offset = ((offset >> kTextBlockShift) + 1) << kTextBlockShift;
    c.reserveText(offset + size);
    if (size > 0)
        std::memcpy(c.text[size_t(offset >> kTextBlockShift)].get() + (offset & (kTextBlock - 1)),
                    utf8,
                    size_t(size));
    c.textEnd = offset + size;
    const quint64 slot = quint64(offset) | quint64(size) << kTextSizeShift;
    if (internable)
        c.intern(slot, hash);
    c.lastText = slot + 1;
    append(Kind::Text, slot);
}

void PackedRows::Column::push(Kind kind, quint64 cell)
{
    const qsizetype at = cells.size & ((qsizetype(1) << Cells::kShift) - 1);
    if (at == 0) {
        const bool narrow = cells.blocks.empty() || !cells.blocks.back().wide;
        Cells::Block block;
        if (narrow)
            block.narrow = std::make_unique_for_overwrite<quint32[]>(size_t(1) << Cells::kShift);
        else
            block.wide = std::make_unique_for_overwrite<quint64[]>(size_t(1) << Cells::kShift);
        cells.blocks.push_back(std::move(block));
        // The kinds' block begins with the cells' (they count alike).
        heldBytes += qint64(sizeof(Kind) + (narrow ? sizeof(quint32) : sizeof(quint64)))
                     << Cells::kShift;
    }
    kinds.push(kind);
    Cells::Block &block = cells.blocks.back();
    ++cells.size;
    if (!block.wide) {
        if (const std::optional<quint32> narrow = narrowed(kind == Kind::Text, cell)) {
            block.narrow[size_t(at)] = *narrow;
            return;
        }
        widen(block, at);
    }
    block.wide[size_t(at)] = cell;
}

void PackedRows::Column::widen(Cells::Block &block, qsizetype filled)
{
    block.wide = std::make_unique_for_overwrite<quint64[]>(size_t(1) << Cells::kShift);
    const qsizetype first = (cells.size - 1) & ~((qsizetype(1) << Cells::kShift) - 1);
    for (qsizetype i = 0; i < filled; ++i)
        block.wide[size_t(i)] = widened(kinds[first + i] == Kind::Text, block.narrow[size_t(i)]);
    block.narrow.reset();
    heldBytes += qint64(sizeof(quint64) - sizeof(quint32)) << Cells::kShift;
}

quint64 PackedRows::Column::cellAt(qsizetype row, Kind kind) const
{
    const Cells::Block &block = cells.blocks[size_t(row >> Cells::kShift)];
    const size_t at = size_t(row & ((qsizetype(1) << Cells::kShift) - 1));
    return block.wide ? block.wide[at] : widened(kind == Kind::Text, block.narrow[at]);
}

QByteArrayView PackedRows::Column::textAt(quint64 slot) const
{
    const qsizetype offset = qsizetype(slot & ((quint64(1) << kTextSizeShift) - 1));
    return QByteArrayView(text[size_t(offset >> kTextBlockShift)].get() +
                              (offset & (kTextBlock - 1)),
                          qsizetype(slot >> kTextSizeShift));
}

quint64 PackedRows::Column::findInterned(QByteArrayView bytes, quint32 hash) const
{
    if (interned.empty())
        return 0;
    const size_t mask = interned.size() - 1;
    for (size_t i = hash & mask; interned[i].entry != 0; i = (i + 1) & mask) {
        if (interned[i].hash != hash)
            continue;
        const quint64 slot = widened(true, interned[i].entry - 1);
        if (textAt(slot) == bytes)
            return slot + 1;
    }
    return 0;
}

void PackedRows::Column::intern(quint64 slot, quint32 hash)
{
    const std::optional<quint32> cell = narrowed(true, slot);
    if (internedCount >= kMostInternedTexts || !cell) {
        keepsNoMore = true;
        return;
    }
    if (4 * (internedCount + 1) > 3 * qsizetype(interned.size())) {
        std::vector<KeptText> grown(qMax<size_t>(64, interned.size() * 2));
        for (const KeptText &kept : interned)
            if (kept.entry != 0)
                place(grown, kept);
        heldBytes += qint64((grown.size() - interned.size()) * sizeof(KeptText));
        interned = std::move(grown);
    }
    place(interned, {*cell + 1, hash});
    ++internedCount;
}

void PackedRows::Column::judgeLookUp(bool found)
{
    if (!keepsNoMore)
        return;
    foundInRound += found ? 1 : 0;
    if (++lookUpsInRound < kLookUpRound)
        return;
    looksUpTexts = 2 * foundInRound >= lookUpsInRound;
    lookUpsInRound = 0;
    foundInRound = 0;
}

void PackedRows::Column::place(std::vector<KeptText> &table, KeptText kept)
{
    size_t i = kept.hash & (table.size() - 1);
    while (table[i].entry != 0)
        i = (i + 1) & (table.size() - 1);
    table[i] = kept;
}

void PackedRows::Column::reserveText(qsizetype end)
{
    const qsizetype firstEnd = qMin(end, kTextBlock);
    if (firstEnd > firstTextBlock) {
        qsizetype grown = qMax(firstTextBlock, kFirstTextBlock);
        while (grown < firstEnd)
            grown *= 2;
        auto block = std::make_unique_for_overwrite<char[]>(size_t(grown));
        heldBytes += grown - firstTextBlockBytes();
        if (text.empty()) {
            text.push_back(std::move(block));
        } else {
            std::memcpy(block.get(), text.front().get(), size_t(qMin(textEnd, firstTextBlock)));
            text.front() = std::move(block);
        }
        firstTextBlock = grown;
    }
    while (qsizetype(text.size()) <= end >> kTextBlockShift) {
        text.push_back(std::make_unique_for_overwrite<char[]>(size_t(kTextBlock)));
        heldBytes += kTextBlock;
    }
}

qint64 PackedRows::Column::firstTextBlockBytes() const
{
    if (text.empty())
        return 0;
    // A first block made for an empty text is a whole one.
    return firstTextBlock ? firstTextBlock : kTextBlock;
}

void PackedRows::appendValue(const QVariant &value)
{
    if (!value.isValid())
        return appendNull();
    switch (value.typeId()) {
    case QMetaType::Int:
        return append(Kind::Int, quint64(qint64(value.toInt())));
    case QMetaType::LongLong:
        return appendInteger(value.toLongLong());
    case QMetaType::Double:
        return appendReal(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        // A null text and one that is no valid UTF-16 would not come back as they were.
        if (!text.isNull() && text.isValidUtf16() && text.size() <= kLongestPackedText / 3) {
            const QByteArray utf8 = text.toUtf8();
            return appendText(utf8.constData(), utf8.size());
        }
        break;
    }
    default:
        break;
    }
    Data &d = filling();
    Column &c = d.columns[d.next];
    c.others << value;
    // The list's room (up to twice what it holds) and the value's own memory.
    c.heldBytes += 2 * qint64(sizeof(QVariant));
    if (value.typeId() == QMetaType::QString)
        c.heldBytes += 2 * static_cast<const QString *>(value.constData())->size();
    else if (value.typeId() == QMetaType::QByteArray)
        c.heldBytes += static_cast<const QByteArray *>(value.constData())->size();
    append(Kind::Other, quint64(c.others.size() - 1));
}

int PackedRows::count() const
{
    return m_data ? m_data->rows : 0;
}

int PackedRows::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

PackedRows::Kind PackedRows::kindAt(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return Kind::Null;
    return m_data->columns[column].kinds[row];
}

QByteArrayView PackedRows::utf8(int row, int column) const
{
    if (kindAt(row, column) != Kind::Text)
        return {};
    const Column &c = m_data->columns[column];
    return c.textAt(c.cellAt(row, Kind::Text));
}

QVariant PackedRows::value(int row, int column) const
{
    const Kind kind = kindAt(row, column);
    if (kind == Kind::Null)
        return {};
    const quint64 slot = m_data->columns[column].cellAt(row, kind);
    switch (kind) {
    case Kind::Int:
        return int(qint64(slot));
    case Kind::LongLong:
        return qint64(slot);
    case Kind::Double:
        return std::bit_cast<double>(slot);
    case Kind::Text: {
        const QByteArrayView bytes = utf8(row, column);
        return QString::fromUtf8(bytes.data(), bytes.size());
    }
    case Kind::Other:
        return m_data->columns[column].others.at(qsizetype(slot));
    case Kind::Null:
        break;
    }
    return {};
}

bool PackedRows::isNull(int row, int column) const
{
    const Kind kind = kindAt(row, column);
    return kind == Kind::Null || (kind == Kind::Other && value(row, column).isNull());
}

bool PackedRows::isNumber(int row, int column) const
{
    switch (kindAt(row, column)) {
    case Kind::Int:
    case Kind::LongLong:
    case Kind::Double:
        return true;
    case Kind::Other:
        return isNumberType(value(row, column).typeId());
    default:
        return false;
    }
}

bool PackedRows::isText(int row, int column) const
{
    const Kind kind = kindAt(row, column);
    return kind == Kind::Text ||
           (kind == Kind::Other && value(row, column).typeId() == QMetaType::QString);
}

double PackedRows::number(int row, int column) const
{
    switch (kindAt(row, column)) {
    case Kind::Null:
        return 0;
    case Kind::Int:
    case Kind::LongLong:
        return double(qint64(m_data->columns[column].cellAt(row, Kind::LongLong)));
    case Kind::Double:
        return std::bit_cast<double>(m_data->columns[column].cellAt(row, Kind::Double));
    default:
        return value(row, column).toDouble();
    }
}

bool PackedRows::sameText(int rowA, int rowB, int column) const
{
    const Kind a = kindAt(rowA, column), b = kindAt(rowB, column);
    const auto integer = [](Kind k) {
        return k == Kind::Int || k == Kind::LongLong;
    };
    // Equal numbers print alike; unequal ones may too (0 and -0 do not), so those are printed.
    if ((integer(a) && integer(b)) || (a == Kind::Double && b == Kind::Double)) {
        if (m_data->columns[column].cellAt(rowA, a) == m_data->columns[column].cellAt(rowB, b))
            return true;
        if (integer(a))
            return false;
    }
    if (a == Kind::Text && b == Kind::Text) {
        const QByteArrayView textA = utf8(rowA, column), textB = utf8(rowB, column);
        if (textA == textB)
            return true;
        // Bytes that are no valid UTF-8 may still read as the same text.
        if (isAscii(textA) && isAscii(textB))
            return false;
    }
    return value(rowA, column).toString() == value(rowB, column).toString();
}

RowSet PackedRows::toRowSet() const
{
    QList<QVariantList> rows;
    rows.reserve(count());
    for (int r = 0; r < count(); ++r) {
        QVariantList row;
        row.reserve(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c)
            row << value(r, c);
        rows << std::move(row);
    }
    return RowSet(m_columns, std::move(rows));
}

qint64 PackedRows::heldBytes() const
{
    if (!m_data)
        return 0;
    qint64 bytes = 0;
    for (const Column &c : m_data->columns)
        bytes += c.heldBytes;
    return bytes;
}
