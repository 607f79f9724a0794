#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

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
