// One record of a return file: its fields converted for their columns, the columns a file may
// change, and the refusals that name the record.

#include "handheld/handheldimportinternal.h"

#include "core/datevalue.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace HandheldImport::Internal {

namespace {

// Ids and whole numbers of the program's tables are 32-bit; a larger number must never be cut
// down to another row's id.
constexpr qint64 kMaxWholeNumber = std::numeric_limits<qint32>::max();

// updateSql finds an entry's statement by its place in this list, so every Settable handed to it
// must be an element of this list, such as one returned by findSettable.
const QList<Settable> &settableColumns()
{
    using T = ColumnType;
    // A key with a null name stands for no second key: statementOf then adds no second condition,
    // and findSettable then matches only a null secondKey.
    static const KeyColumn none{nullptr, T::Text};
    static const KeyColumn unit{"EquipmentID", T::Integer};
    static const KeyColumn part{"PartID", T::Text};
    static const KeyColumn workOrder{"WorkorderNo", T::Integer};
    static const KeyColumn line{"NServiceUsedID", T::Integer};
    static const KeyColumn partLine{"ServiceUsedID", T::Integer};
    // Each entry gives the table, its key, its second key, the column, how the field converts, and
    // the uses it allows.
    static const QList<Settable> columns{
        {"tblEquipment", unit, none, "CrewID", T::Integer, Set | MoveCrew},
        {"tblEquipment", unit, none, "Bar_Code", T::Text, Set},
        {"tblPart", part, none, "Quantity", T::Quantity, Set | Add},
        {"tblPart", part, none, "Bar_Code", T::Text, Set},
        {"tblWorkorder", workOrder, none, "Complete", T::YesNo, Set},
        {"tblWorkorder", workOrder, none, "CompletedDate", T::Date, Set},
        {"tblWoServiceUsed", line, none, "Completed", T::YesNo, Set},
        {"tblWoServiceUsed", line, none, "Skip", T::YesNo, Set},
        {"tblWoServiceUsed", line, none, "StartTime", T::Text, Set},
        {"tblWoServiceUsed", line, none, "EndTime", T::Text, Set},
        {"tblWoServiceUsed", line, none, "Workhrs", T::Text, Set},
        {"tblWoServiceUsed", line, none, "Note", T::Text, Set},
        {"tblWoServiceUsed", line, none, "CountValue", T::Integer, Set},
        {"tblWoServiceUsed", line, none, "CrewID", T::Integer, Set},
        {"tblWoServiceUsed", line, none, "LaborEstimate", T::Real, Set},
        {"tblWoPartUsed", partLine, part, "QuantityUsed", T::Quantity, SetByTwoKeys},
        {"tblWoPartUsed", partLine, part, "QuantityRequired", T::Real, SetByTwoKeys},
        {"tblWoPartUsed", partLine, part, "Price", T::Real, SetByTwoKeys},
        {"tblWoPartUsed", partLine, part, "Used", T::YesNo, SetByTwoKeys},
    };
    return columns;
}

// Every row a file may change carries a row version: counting it up makes a screen's copy read
// before the import refuse its save instead of writing over the import. Written from the file,
// not from a copy a person saw, the row's version is counted up, not tested.
QString statementOf(const Settable &s)
{
    // For the CrewID entry this gives "UPDATE tblEquipment SET CrewID = ?, RowVersion = RowVersion
    // + 1 WHERE EquipmentID = ?", so the binds come in the order value, key, then second key.
    QString sql =
        QStringLiteral("UPDATE %1 SET %2 = ?, RowVersion = RowVersion + 1 WHERE %3 = ?")
            .arg(QLatin1String(s.table), QLatin1String(s.column), QLatin1String(s.key.name));
    // Only the tblWoPartUsed entries have a second key, which adds " AND PartID = ?".
    if (s.secondKey.name)
        sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(s.secondKey.name));
    return sql;
}

} // namespace

const QString &updateSql(const Settable &column)
{
    // Built once, in the same order as settableColumns, so statement i belongs to entry i.
    static const QStringList statements = [] {
        QStringList out;
        for (const Settable &s : settableColumns())
            out.append(statementOf(s));
        return out;
    }();
    // The pointer difference is the entry's index in the list, for example 0 for the first CrewID
    // entry.
    return statements.at(&column - settableColumns().constData());
}

// An optional sign and digits: a whole number, however large.
bool isWholeNumberText(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    return whole.match(text).hasMatch();
}

namespace {

Result<QVariant> convert(const QString &raw, ColumnType type, bool emptyIsNull)
{
    // Text keeps its blanks; every other type is trimmed before it converts.
    const QString text = type == ColumnType::Text ? raw : raw.trimmed();
    // A yes/no value is never null: an empty one falls through to the refusal below.
    if (text.isEmpty() && emptyIsNull && type != ColumnType::YesNo)
        return QVariant();
    bool ok = false;
    switch (type) {
    case ColumnType::Text:
        return QVariant(text);
    case ColumnType::Integer: {
        const qint64 v = text.toLongLong(&ok);
        // The bound keeps an id within 32 bits, so a value is refused rather than cut down to
        // another row's id.
        if (ok && v >= 0 && v <= kMaxWholeNumber)
            return QVariant(v);
        // Digits out of range, such as "-5" or "99999999999", get the range message. Other text,
        // such as "12abc", breaks to the general message at the end.
        if (isWholeNumberText(text))
            return SqlError{kNotMeant,
                            QStringLiteral("\"%1\" is not a whole number from 0 to %2")
                                .arg(raw.left(40))
                                .arg(kMaxWholeNumber),
                            {}};
        break;
    }
    case ColumnType::Quantity: {
        // The C locale reads only a dot as the decimal point, so "1,5" does not convert.
        const double v = QLocale::c().toDouble(text, &ok);
        if (ok && std::abs(v) <= kMaxStock)
            return QVariant(v);
        // A number past ±kMaxStock, or digits that did not convert, gets the range message rather
        // than the general one.
        if (ok || isWholeNumberText(text))
            return SqlError{kNotMeant,
                            QStringLiteral("\"%1\" is not a quantity from -%2 to %2")
                                .arg(raw.left(40))
                                .arg(qint64(kMaxStock)),
                            {}};
        break;
    }
    case ColumnType::Real: {
        const double v = QLocale::c().toDouble(text, &ok);
        if (ok && std::isfinite(v))
            return QVariant(v);
        break;
    }
    case ColumnType::YesNo: {
        // Compared without regard to case on the trimmed text, so "true" and "-1" both give 1.
        static const QStringList yes{"True", "1", "-1"};
        static const QStringList no{"False", "0"};
        if (yes.contains(text, Qt::CaseInsensitive))
            return QVariant(1);
        if (no.contains(text, Qt::CaseInsensitive))
            return QVariant(0);
        break;
    }
    case ColumnType::Date:
        // A date is stored as its ISO text.
        if (const auto d = parseDateValue(text))
            return QVariant(d->isoText());
        break;
    }
    // These names are indexed by the type's enumerator value, so their order must follow
    // ColumnType's.
    static const char *const names[] = {
        "a whole number", "a number", "a text", "a yes/no value", "a date", "a number"};
    return SqlError{
        kNotMeant,
        QStringLiteral("\"%1\" is not %2").arg(raw.left(40), QLatin1String(names[int(type)])),
        {}};
}

} // namespace

Result<QVariant> RecordContext::value(int position, ColumnType type, bool emptyIsNull) const
{
    // A refusal is prefixed with the record's place and the field, for example "<where>, field 3:
    // "12x" is not a whole number".
    auto v = convert(text(position), type, emptyIsNull);
    if (!v) {
        SqlError e = v.error();
        e.description = where() + QStringLiteral(", field %1: ").arg(position) + e.description;
        return e;
    }
    return v;
}

// Converts each listed field; the first that does not convert stops the run.
Step values(const RecordContext &r,
            std::initializer_list<std::pair<int, ColumnType>> fields,
            QVariantList &out,
            bool emptyIsNull)
{
    // Values are appended in list order; on a refusal, `out` keeps the values converted before it.
    for (const auto &[position, type] : fields) {
        auto v = r.value(position, type, emptyIsNull);
        if (!v)
            return error(v.error());
        out.append(v.value());
    }
    // An empty Step lets the caller go on with the record.
    return std::nullopt;
}

Step run(const RecordContext &r, const QString &sql, const QVariantList &binds)
{
    auto done = Sql::execute(gcnMain.db(), sql, binds);
    // A database failure goes through r.failed, so the error names the record.
    if (!done)
        return r.failed(done.error());
    return std::nullopt;
}

const Settable *findSettable(const QString &table,
                             const QString &key,
                             const QString &secondKey,
                             const QString &column,
                             Use use)
{
    // The list is scanned in order, and the first entry that matches is returned. Names compare
    // without regard to case, and the entry's uses must share a bit with `use`.
    for (const Settable &s : settableColumns()) {
        // The column first: it tells most entries apart.
        if ((s.uses & use) && column.compare(QLatin1String(s.column), Qt::CaseInsensitive) == 0 &&
            table.compare(QLatin1String(s.table), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String(s.key.name), Qt::CaseInsensitive) == 0 &&
            (s.secondKey.name
                 ? secondKey.compare(QLatin1String(s.secondKey.name), Qt::CaseInsensitive) == 0
                 : secondKey.isNull()))
            return &s;
    }
    return nullptr;
}

Step refuseColumn(const RecordContext &r, const QString &table, const QString &column)
{
    // Table and column names are quoted up to 64 characters each.
    return r.refuse(QStringLiteral("the column \"%1\" of table \"%2\" (by these keys) "
                                   "may not be changed by the handheld")
                        .arg(column.left(64), table.left(64)));
}

bool isTypeLetter(const QString &letter)
{
    // The comparison is case-sensitive, unlike the name lookups here: "d" is not a type letter.
    return letter == QLatin1String("D") || letter == QLatin1String("N") ||
           letter == QLatin1String("T") || letter == QLatin1String("C");
}

Step refuseLetter(const RecordContext &r, int position)
{
    // Only the first 8 characters of the field are quoted.
    return r.refuse(QStringLiteral("field %1 holds the unknown type letter \"%2\"")
                        .arg(position)
                        .arg(r.text(position).left(8)));
}

} // namespace HandheldImport::Internal
