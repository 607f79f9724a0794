/*
 * Makes a random UUID and formats it as upper-case hexadecimal digits.
 */
#include "core/guid.h"

#include <QUuid>

QString GetGUID()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toString(QUuid::Id128).toUpper();
}
