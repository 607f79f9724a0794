#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// The rows of one query held in memory with a current position, so that no query stays open on
// a connection (connections can then be closed for compaction at any time).
class RowSet
{
public:
    RowSet() = default;
    RowSet(QStringList columns, QList<QVariantList> rows);

    // False for a row set that no query filled (a failed look-up).
    bool isOpen() const { return m_open; }
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QStringList &columns() const { return m_columns; }
    const QList<QVariantList> &rows() const & { return m_rows; }
    // The rows of a temporary are handed over, so a loop over them never reads a destroyed one.
    QList<QVariantList> rows() && { return std::move(m_rows); }

    // Position: bof() before the first row, eof() after the last (both when empty).
    int position() const { return m_pos; }
    bool bof() const { return m_rows.isEmpty() || m_pos < 0; }
    bool eof() const { return m_rows.isEmpty() || m_pos >= count(); }
    void moveFirst() { m_pos = 0; }
    void moveLast() { m_pos = count() - 1; }
    void moveNext() { m_pos = qMin(m_pos + 1, count()); }
    void movePrevious() { m_pos = qMax(m_pos - 1, -1); }
    void moveTo(int row) { m_pos = row; }

    // Column index by name, without regard to case; -1 when there is no such column.
    int columnIndex(const QString &name) const;
    // A value of the current row; a null QVariant off the rows or for an unknown column.
    QVariant value(const QString &column) const;
    QVariant value(int column) const;
    QVariant valueAt(int row, const QString &column) const;

    // Moves to the first row at or after the current one whose column equals the value (text
    // compared without regard to case); stays at eof() when none does.
    bool find(const QString &column, const QVariant &value);

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_pos = 0;
    bool m_open = false;
};

// The rows of one query packed column by column, for results too large to hold as one QVariant
// per value (a report's rows): numbers in place, texts as their UTF-8 bytes one after another,
// anything else (a PostgreSQL date, a Boolean) as a QVariant of its own. A value reads back as
// the QVariant a RowSet would hold. Copies share the rows; a row set is filled once and then
// only read.
class PackedRows
{
public:
    PackedRows() = default;
    explicit PackedRows(const RowSet &rows);

    // Filling: the column names, then each row's values in column order.
    void setColumns(QStringList columns);
    // Names the columns anew, as many as there are: for rows whose names come after them.
    void renameColumns(QStringList columns);
    void appendNull();
    void appendInteger(qint64 value);
    void appendReal(double value);
    void appendText(const char *utf8, qsizetype size);
    void appendValue(const QVariant &value);

    int count() const;
    bool isEmpty() const { return count() == 0; }
    const QStringList &columns() const { return m_columns; }
    // Column index by name, without regard to case; -1 when there is no such column.
    int columnIndex(const QString &name) const;

    // The value at (row, column); a null QVariant off the rows or for an unknown column.
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;
    // Whether the value is an integer or a real number; a text.
    bool isNumber(int row, int column) const;
    bool isText(int row, int column) const;
    // The value as QVariant::toDouble gives it.
    double number(int row, int column) const;
    // Whether two rows' values of a column read as the same text (QVariant::toString).
    bool sameText(int rowA, int rowB, int column) const;
    // The UTF-8 bytes of a text value; empty for anything else.
    QByteArrayView utf8(int row, int column) const;

    // The rows as a RowSet, one QVariant per value.
    RowSet toRowSet() const;

    // The memory the rows hold: their blocks, and the values kept as a QVariant of their own.
    // Counted as the rows fill, so that a reader may ask after every row.
    qint64 heldBytes() const;

private:
    enum class Kind : quint8 { Null, Int, LongLong, Double, Text, Other };
    // Values in blocks of a fixed size: a growing column never copies what it holds.
    template <typename T> struct Blocks
    {
        static constexpr int kShift = 13;
        std::vector<std::unique_ptr<T[]>> blocks;
        qsizetype size = 0;

        void push(T value)
        {
            if ((size >> kShift) == qsizetype(blocks.size()))
                blocks.push_back(std::make_unique_for_overwrite<T[]>(size_t(1) << kShift));
            blocks.back()[size_t(size & ((qsizetype(1) << kShift) - 1))] = value;
            ++size;
        }
        T operator[](qsizetype i) const
        {
            return blocks[size_t(i >> kShift)][size_t(i & ((qsizetype(1) << kShift) - 1))];
        }
    };
    // A column's cells in blocks of 32 bits a cell while each cell of the block fits them, and
    // of 64 bits otherwise: keys, counts and the texts of all but the largest columns take half
    // the memory. A block after a wide one starts wide (a column of real numbers).
    struct Cells
    {
        static constexpr int kShift = Blocks<Kind>::kShift;
        struct Block
        {
            std::unique_ptr<quint32[]> narrow;
            std::unique_ptr<quint64[]> wide;
        };
        std::vector<Block> blocks;
        qsizetype size = 0;
    };
    // A kept text in its column's table: its cell as a narrow block holds it, plus one (0 is a
    // free entry), and its hash, so that a look-up reads the bytes of no other text.
    struct KeptText
    {
        quint32 entry = 0;
        quint32 hash = 0;
    };
    struct Column
    {
        Blocks<Kind> kinds;
        // Int, LongLong: the value; Double: its bits; Text: offset in `text` (low 40 bits) and
        // size (high 24 bits); Other: index into `others`.
        Cells cells;
        // The texts one after another, in blocks that a text never crosses. The first block
        // starts small and grows to the full size as it fills.
        std::vector<std::unique_ptr<char[]>> text;
        qsizetype textEnd = 0;
        qsizetype firstTextBlock = 0; // what the first block holds
        QVariantList others;
        // The short texts kept so far, by their bytes: a text met again (a service's name, a
        // date on every posted line) takes the place of the first one instead of new bytes. Open
        // addressing, at most three entries in four taken; only texts within the column's first
        // 16 MB are kept, and the table stops growing at a small bound, so that a look-up finds
        // it in the processor's nearer caches and a column of texts that never repeat costs
        // little more than its bytes. Once no more texts are kept and most look-ups of a round
        // miss, the column's texts are taken to be too varied and are no longer looked up: each
        // look-up then cost more than the bytes it might have saved.
        std::vector<KeptText> interned;
        qsizetype internedCount = 0;
        bool keepsNoMore = false;
        int lookUpsInRound = 0;
        int foundInRound = 0;
        bool looksUpTexts = true;
        // The cell of the text appended last, plus one (0: none yet). A text equal to the one
        // above it (the lines of one unit, one date or one word down a column) takes its cell
        // from bytes still in the processor's cache, where a look-up in the table above reads
        // memory that grows with the column's different texts.
        quint64 lastText = 0;
        // What the column holds: its blocks and table, and its values kept as a QVariant of
        // their own (roughly), counted as they are made.
        qint64 heldBytes = 0;

        void push(Kind kind, quint64 cell);
        // The cell of `row`, whose value is of `kind`.
        quint64 cellAt(qsizetype row, Kind kind) const;
        // Makes a narrow block wide, its first `filled` cells with it.
        void widen(Cells::Block &block, qsizetype filled);
        // Makes room for texts up to offset `end`.
        void reserveText(qsizetype end);
        qint64 firstTextBlockBytes() const;
        QByteArrayView textAt(quint64 slot) const;
        // The entry (slot plus one) of a kept text with these bytes, or 0; `hash` is their hash.
        quint64 findInterned(QByteArrayView bytes, quint32 hash) const;
        // Keeps a text that was not found among the kept ones, if the table takes it.
        void intern(quint64 slot, quint32 hash);
        // Counts a look-up made after the table stopped taking texts, and whether it found its
        // text; ends the column's look-ups after a round in which most found none.
        void judgeLookUp(bool found);
        static void place(std::vector<KeptText> &table, KeptText kept);
    };
    struct Data
    {
        std::vector<Column> columns;
        int next = 0; // the column the next appended value goes to
        int rows = 0;
    };

    Data &filling();
    void append(Kind kind, quint64 slot);
    Kind kindAt(int row, int column) const;

    QStringList m_columns;
    std::shared_ptr<Data> m_data;
};
