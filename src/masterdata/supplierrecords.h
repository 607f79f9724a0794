#pragma once

#include "masterdata/recordmachine.h"
#include "records/clssuppliermanager.h"

// The suppliers as the supplier screen shows them: every row of tblSupplier in key order, with a
// required name, a state of any country, and phone and fax numbers as their boxes hold them.
class SupplierSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;
};

// Saves, deletes and use-tests suppliers through their manager (gcnMain). A new supplier is
// numbered when it is saved: the largest SupplierID plus 1.
class SupplierWriter : public RecordWriter
{
public:
    std::optional<QString> CanDelete(const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // The record that a save writes: the texts as typed, the credit limit as a number.
    static clsSupplier SetObjectValues(const RecordValues &typed, qint32 id);

private:
    clsSupplier_Manager m_manager;
};
