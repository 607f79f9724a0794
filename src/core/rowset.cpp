#include "core/rowset.h"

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
