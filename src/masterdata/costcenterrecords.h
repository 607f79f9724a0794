#pragma once

#include "masterdata/recordmachine.h"
#include "records/clscostcentermanager.h"

// The cost centres as the cost-centre screen shows them: every row of tblCostCenter in key
// order, a description (required) and a budget.
class CostCenterSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;
};

// Saves, deletes and use-tests cost centres through their manager (gcnIndicator).
class CostCenterWriter : public RecordWriter
{
public:
    QString renameField() const override;
    std::optional<QString> CanDelete(const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // The record that a save writes: the trimmed description, the budget (an empty box is 0).
    static clsCostCenter SetObjectValues(const RecordValues &typed, const QVariant &key);

private:
    clsCostCenterManager m_manager;
};
