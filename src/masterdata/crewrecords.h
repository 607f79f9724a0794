#pragma once

#include "masterdata/recordmachine.h"
#include "records/clscrewmanager.h"

// The crews as the crew screen shows them: every row of tblCrew in key order, a crew number
// (required, digits, unique) and a description (required).
class CrewSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;
};

// Saves, deletes and use-tests crews through their manager (gcnIndicator).
class CrewWriter : public RecordWriter
{
public:
    QString renameField() const override;
    std::optional<QString> CanDelete(const QVariant &key) override;
    // On the server a crew number changed from the one shown is held from its test to the
    // commit, in a transaction of the crews' connection, so that two workstations never store
    // the same one (on SQLite the manager's write holds the test itself).
    bool holdUniqueValues(const RecordValues &typed,
                          std::unique_ptr<TransactionScope> &held) override;
    // A crew number that another crew has. An unchanged number (the one last shown, compared
    // trimmed and without regard to case) is never a duplicate.
    std::optional<RecordOutcome>
    duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &key) override;
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // The record that a save writes: the trimmed crew number and description.
    static clsCrew SetObjectValues(const RecordValues &typed, const QVariant &key);

private:
    clsCrewManager m_manager;
};
