#include "support/filereads.h"

#include "core/database.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

template <typename T>
T readFile(const QString &path,
           const QString &sql,
           Result<T> (*read)(sqlite3 *, const QString &, const QVariantList &))
{
    Sql::File file;
    if (const Status opened = file.open(path, SQLITE_OPEN_READONLY); !opened) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": "
                      << opened.error().description.toStdString();
        return T();
    }
    Result<T> rows = read(file.handle(), sql, {});
    if (!rows) {
        ADD_FAILURE() << "cannot read " << path.toStdString() << ": "
                      << rows.error().description.toStdString();
        return T();
    }
    return std::move(rows).value();
}

} // namespace

QStringList fileColumn(const QString &path, const QString &sql)
{
    return readFile<QStringList>(path, sql, &Sql::firstColumn);
}

QVariant fileValue(const QString &path, const QString &sql)
{
    return readFile<QVariant>(path, sql, &Sql::firstValue);
}

void damagePage(const QString &path, int page)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(18);
    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
    ASSERT_EQ(f.write(QByteArray(16, '\xFF')), 16);
}
