/*
 * Builds the filter part of a report statement from conditions collected by equals, in and
 * between. build checks each condition's column name against the statement's aliases, converts
 * each value to the condition's kind and emits SQL text with ? placeholders plus a bind list in
 * the same order. The fragments are joined with AND behind the keyword chosen by the filter's
 * form. The first bad column or value ends the build with a kReportFilterError error and no
 * partial clause.
 */
#include "reports/reportfilter.h"

#include "core/database.h"
#include "core/listreads.h"

#include <QDate>
#include <QRegularExpression>

namespace {

SqlError filterError(const QString &what)
{
    return SqlError{kReportFilterError, what, {}};
}

// The value as it is bound, or nothing when it does not convert to the kind.
std::optional<QVariant> converted(const QVariant &value, ReportFilter::Kind kind)
{
    // A null value passes as a null QVariant for every kind; equals turns it into IS NULL and
    // between leaves that end open.
    if (value.isNull())
        return QVariant();
    bool ok = false;
    switch (kind) {
    case ReportFilter::Kind::Text:
        return QVariant(value.toString());
    case ReportFilter::Kind::Integer: {
        // Integers are read from the trimmed text: " 42 " gives 42, while "4.2" or "" fail.
        const qlonglong v = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    case ReportFilter::Kind::Real: {
        const double v = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    case ReportFilter::Kind::Date: {
        // A date is taken from a QDate as it is, or from text in ISO yyyy-MM-dd form; an invalid
        // date fails the condition.
        const QDate d = value.typeId() == QMetaType::QDate
                            ? value.toDate()
                            : QDate::fromString(value.toString().trimmed(), Qt::ISODate);
        return d.isValid() ? std::optional<QVariant>(Sql::toSqlValue(d)) : std::nullopt;
    }
    }
    return std::nullopt;
}

// What a list's items compare as, for a column of the kind.
Sql::ListItems listItems(ReportFilter::Kind kind)
{
    switch (kind) {
    case ReportFilter::Kind::Text:
        return Sql::ListItems::Texts;
    case ReportFilter::Kind::Integer:
        return Sql::ListItems::Numbers;
    case ReportFilter::Kind::Real:
        return Sql::ListItems::Reals;
    case ReportFilter::Kind::Date:
        break;
    }
    // Date falls out of the switch to here, so every path of the function returns a value.
    return Sql::ListItems::Dates;
}

bool knownColumn(const QSqlDatabase &db,
                 const QString &column,
                 const QHash<QString, QString> &aliases)
{
    // Only an identifier or identifier.identifier is accepted, so column text with spaces, quotes
    // or operators is refused before anything is put into the statement.
    static const QRegularExpression name(
        QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*)(?:\.([A-Za-z_][A-Za-z0-9_]*))?$)"));
    const auto match = name.match(column);
    if (!match.hasMatch())
        return false;
    // A bare column is known when any table named in aliases has it, whichever alias that table
    // belongs to.
    if (match.captured(2).isEmpty()) {
        for (const QString &table : aliases) {
            if (Sql::isColumn(db, table, match.captured(1)))
                return true;
        }
        return false;
    }
    for (auto it = aliases.begin(); it != aliases.end(); ++it) {
        // The qualifier is matched against alias keys ignoring case, and the first matching alias
        // decides; a qualifier that is no alias fails.
        if (it.key().compare(match.captured(1), Qt::CaseInsensitive) == 0)
            return Sql::isColumn(db, it.value(), match.captured(2));
    }
    return false;
}

QString keyword(ReportFilter::Form form)
{
    switch (form) {
    case ReportFilter::Form::Where:
        return QStringLiteral(" WHERE ");
    case ReportFilter::Form::Having:
        return QStringLiteral(" HAVING ");
    case ReportFilter::Form::And:
        break;
    }
    // Form::And falls through to here, so the clause continues a condition the statement already
    // holds.
    return QStringLiteral(" AND ");
}

} // namespace

ReportFilter &ReportFilter::equals(const QString &column, const QVariant &value, Kind kind)
{
    // Equals stores one value, in stores the given list and between stores exactly two, which
    // build indexes as values[0] and values[1].
    m_conditions << Condition{Op::Equals, column, {value}, kind};
    return *this;
}

ReportFilter &ReportFilter::in(const QString &column, const QVariantList &values, Kind kind)
{
    m_conditions << Condition{Op::In, column, values, kind};
    return *this;
}

ReportFilter &
ReportFilter::between(const QString &column, const QVariant &from, const QVariant &to, Kind kind)
{
    m_conditions << Condition{Op::Between, column, {from, to}, kind};
    return *this;
}

Result<ReportFilter::Clause> ReportFilter::build(const QSqlDatabase &db,
                                                 const QHash<QString, QString> &aliases) const
{
    Clause clause;
    QStringList parts;
    for (const Condition &c : m_conditions) {
        // Columns and values are checked before any SQL is produced, so a failure returns only the
        // error.
        if (!knownColumn(db, c.column, aliases))
            return filterError(
                QStringLiteral("The filter names \"%1\", which is not a column of this report.")
                    .arg(c.column));
        QVariantList values;
        for (const QVariant &v : c.values) {
            const auto value = converted(v, c.kind);
            if (!value)
                return filterError(QStringLiteral("The filter value \"%1\" of %2 is not valid.")
                                       .arg(v.toString(), c.column));
            values << *value;
        }
        switch (c.op) {
        case Op::Equals:
            // A null value gives "column IS NULL" with no bind, because "= NULL" would match no
            // row.
            parts << (values[0].isNull() ? c.column + QStringLiteral(" IS NULL")
                                         : c.column + QStringLiteral(" = ?"));
            if (!values[0].isNull())
                clause.binds << values[0];
            break;
        case Op::In: {
            // The list's SQL text and its binds come from Sql::inList, with the item kind chosen
            // by listItems.
            const Sql::ListPart in = Sql::inList(db, c.column, values, listItems(c.kind));
            parts << in.sql;
            // Binds are appended in the same pass as their text, so their order matches the order
            // of the ? marks.
            clause.binds << in.binds;
            break;
        }
        case Op::Between:
            // Each non-null end adds one comparison: from 10 and a null to give "column >= ?" with
            // bind 10, and two null ends add nothing.
            if (!values[0].isNull()) {
                parts << c.column + QStringLiteral(" >= ?");
                clause.binds << values[0];
            }
            if (!values[1].isNull()) {
                parts << c.column + QStringLiteral(" <= ?");
                clause.binds << values[1];
            }
            break;
        }
    }
    // With no parts, from an empty filter or a between whose ends are both null, sql stays empty
    // and the caller's statement is unchanged.
    if (!parts.isEmpty())
        clause.sql = keyword(m_form) + parts.join(QStringLiteral(" AND "));
    return clause;
}
