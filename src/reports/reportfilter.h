#pragma once

#include "core/result.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What a report procedure is filtered by: conditions on named columns with bound values (in
// place of statement text from the caller). Each procedure places the built clause where its
// statement takes the filter. Conditions are joined with AND.
class ReportFilter
{
public:
    // Where and Having begin the clause; And continues a condition the statement already holds.
    enum class Form { Where, Having, And };
    enum class Kind { Text, Integer, Real, Date };

    explicit ReportFilter(Form form = Form::Where)
        : m_form(form)
    {
    }

    // column = value
    ReportFilter &equals(const QString &column, const QVariant &value, Kind kind = Kind::Text);
    // column IN (values); an empty list matches no row
    ReportFilter &in(const QString &column, const QVariantList &values, Kind kind = Kind::Text);
    // from <= column <= to; a null end leaves that side open
    ReportFilter &between(const QString &column,
                          const QVariant &from,
                          const QVariant &to,
                          Kind kind = Kind::Text);

    bool isEmpty() const { return m_conditions.isEmpty(); }
    Form form() const { return m_form; }
    // The same conditions in another form (where the procedure's statement takes them).
    ReportFilter withForm(Form form) const
    {
        ReportFilter copy = *this;
        copy.m_form = form;
        return copy;
    }

    struct Clause
    {
        QString sql; // " WHERE ...", " HAVING ..." or " AND ...", empty for an empty filter
        QVariantList binds;
    };
    // Builds the clause. A column is "table.column" or "column"; the table may be an alias of
    // the statement (`aliases`: alias -> table, also naming the statement's plain tables). It
    // fails, as the database would refuse the statement, for a name that is not a column of
    // those tables and for a value that does not convert to the condition's kind.
    Result<Clause> build(const QSqlDatabase &db, const QHash<QString, QString> &aliases) const;

private:
    enum class Op { Equals, In, Between };
    struct Condition
    {
        Op op;
        QString column;
        QVariantList values;
        Kind kind;
    };
    Form m_form;
    QList<Condition> m_conditions;
};

// The number of the error a filter that cannot be used gives.
inline constexpr int kReportFilterError = 20527;
