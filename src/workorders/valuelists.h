#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The bound lists of the statements that write or read many rows at once.
namespace WorkOrderWrites {

// "?, ?, ?": a mark for each of `count` values, or `row` (a row of values' marks) `count` times.
inline QString marks(qsizetype count, const QString &row = QStringLiteral("?"))
{
    QStringList all;
    all.fill(row, count);
    return all.join(QStringLiteral(", "));
}

// The numbers as values to bind.
inline QVariantList values(const QList<qint64> &numbers)
{
    QVariantList binds;
    binds.reserve(numbers.size());
    for (const qint64 n : numbers)
        binds << n;
    return binds;
}

} // namespace WorkOrderWrites
