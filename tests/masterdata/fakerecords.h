#pragma once

#include "masterdata/recordmachine.h"

#include <QSet>
#include <functional>
#include <memory>

// An in-memory table for the record machine: rows of ID, Name, Amount and Item, written by the
// fake writer and read by the fake source.
struct FakeTable
{
    QList<QVariantList> rows;
    qint64 nextId = 1;
    QSet<qint64> used; // ids that other records use ("Services")
    bool failSave = false;
    QList<RecordValues> saved; // the typed values of every save, in order
    // The writer's own check before a save; none when empty.
    std::function<std::optional<RecordCheck>(RecordMode, const RecordValues &, const QStringList &)>
        check;

    void add(const QString &name, double amount = 0, const QVariant &item = 0)
    {
        rows.append({nextId++, name, amount, item});
    }
    int indexOf(const QVariant &key) const
    {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).at(0).toLongLong() == key.toLongLong())
                return i;
        }
        return -1;
    }
};

class FakeSource : public RecordSource
{
public:
    explicit FakeSource(std::shared_ptr<FakeTable> table,
                        QList<RecordField> fields = defaultFields(),
                        QStringList columns = {"ID", "Name", "Amount", "Item"})
        : m_table(std::move(table))
        , m_fields(std::move(fields))
        , m_columns(std::move(columns))
    {
    }
    static QList<RecordField> defaultFields()
    {
        return {{"txtName", "Name", RecordField::Kind::Text, "Name "},
                {"txtAmount", "Amount", RecordField::Kind::Money, {}}};
    }
    QString keyColumn() const override { return "ID"; }
    QList<RecordField> fields() const override { return m_fields; }
    RowSet readRows() override { return RowSet(m_columns, m_table->rows); }

private:
    std::shared_ptr<FakeTable> m_table;
    QList<RecordField> m_fields;
    QStringList m_columns;
};

// The same table read as a large table's screen reads it: the keys of every row, packed as a
// query gives them (NULL as no value), and the shown row by its key.
class FakeKeySource : public FakeSource
{
public:
    using FakeSource::FakeSource;
    bool readsByKey() const override { return true; }
    PackedRows readKeys() override
    {
        PackedRows keys;
        keys.setColumns({keyColumn()});
        for (const QVariantList &row : readRows().rows()) {
            if (row.at(0).isNull())
                keys.appendNull();
            else
                keys.appendValue(row.at(0));
        }
        return keys;
    }
    RowSet readRow(const QVariant &key) override
    {
        const RowSet all = readRows();
        for (const QVariantList &row : all.rows()) {
            if (row.at(0) == key)
                return RowSet(all.columns(), {row});
        }
        return {};
    }
};

class FakeWriter : public RecordWriter
{
public:
    explicit FakeWriter(std::shared_ptr<FakeTable> table)
        : m_table(std::move(table))
    {
    }
    QString renameField() const override { return "txtName"; }
    std::optional<QString> CanDelete(const QVariant &key) override
    {
        return QString(m_table->used.contains(key.toLongLong()) ? "Services" : "");
    }
    std::optional<RecordCheck>
    validate(RecordMode mode, const RecordValues &typed, const QStringList &confirmed) override
    {
        return m_table->check ? m_table->check(mode, typed, confirmed) : std::nullopt;
    }
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override
    {
        if (m_table->failSave)
            return std::nullopt;
        m_table->saved << typed;
        const QString name = typed.value("txtName").trimmed();
        const double amount = typed.value("txtAmount").toDouble();
        if (mode == RecordMode::Add) {
            m_table->add(name, amount);
            return QVariant();
        }
        QVariantList &row = m_table->rows[m_table->indexOf(key)];
        row[1] = name;
        row[2] = amount;
        return key;
    }
    bool DeleteRecord(const QVariant &key) override
    {
        m_table->rows.removeAt(m_table->indexOf(key));
        return true;
    }

private:
    std::shared_ptr<FakeTable> m_table;
};
