#pragma once

#include <QList>
#include <QVariantList>

// The bound lists of the statements that write or read many rows at once.
namespace WorkOrderWrites {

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
