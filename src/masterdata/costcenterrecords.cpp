/*
 * Adapts cost centres to the generic record screen. The source names the key column and two
 * fields, and reads its rows through the cost-centre manager. The writer turns the screen's typed
 * values into a clsCostCenter and passes saves, deletes and use tests on to its manager.
 */
#include "masterdata/costcenterrecords.h"

#include "masterdata/moneytext.h"

namespace {
const QString kDescription = QStringLiteral("txtDescription");
const QString kBudget = QStringLiteral("txtBudget");
} // namespace

QString CostCenterSource::keyColumn() const
{
    return QStringLiteral("CostCenterID");
}

QList<RecordField> CostCenterSource::fields() const
{
    return {{kDescription,
             QStringLiteral("Description"),
             RecordField::Kind::Text,
             QStringLiteral("Description ")},
            {kBudget, QStringLiteral("Budget"), RecordField::Kind::Money, {}}};
}

RowSet CostCenterSource::readRows()
{
    return clsCostCenterManager().GetCostCenterInfo();
}

QString CostCenterWriter::renameField() const
{
    return kDescription;
}

std::optional<QString> CostCenterWriter::CanDelete(const QVariant &key)
{
    return m_manager.CanDeleteCostCenter(key.toInt());
}

clsCostCenter CostCenterWriter::SetObjectValues(const RecordValues &typed, const QVariant &key)
{
    clsCostCenter record;
    record.setCostCenterID(key.toInt());
    record.setDescription(typed.value(kDescription).trimmed());
    record.setBudget(moneyValue(typed.value(kBudget)));
    return record;
}

std::optional<QVariant>
CostCenterWriter::SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key)
{
    clsCostCenter record = SetObjectValues(typed, key);
    // The record carries the row version read when it was loaded, so the manager's save sees which
    // version the screen edited.
    record.setRowVersion(loadedVersion());
    // A failed save returns no key; modeLetter turns the mode into the manager's letter code.
    if (!m_manager.SaveRecord(record, modeLetter(mode)))
        return std::nullopt;
    // After an insert the screen goes back to its first row; the new cost centre is listed last.
    return mode == RecordMode::Add ? QVariant() : key;
}

bool CostCenterWriter::DeleteRecord(const QVariant &key)
{
    return m_manager.DeleteRecord(key.toInt());
}
