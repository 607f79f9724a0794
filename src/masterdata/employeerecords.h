#pragma once

#include "masterdata/recordmachine.h"
#include "records/clsemployeemanager.h"

// The employees as the employee screen shows them: every row of tblEmployee by employee number,
// each column in its field, the lookup columns as item ids. The employee number and the first
// name are required; the three phone boxes must hold complete numbers or none.
class EmployeeSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;
};

// Saves and deletes employees through their manager (gcnMain). A save writes the employee and,
// when its crew or labour cost changed and the user agreed before the save began, recomputes
// the labour estimates of the services of the crew it is in now and of the crew it left, all in
// one transaction: a failure keeps nothing of it. Employees have no use test.
class EmployeeWriter : public RecordWriter
{
public:
    std::optional<QString> CanDelete(const QVariant &key) override;
    // When the crew or the labour cost changed: whether to recompute the labour estimates.
    std::optional<RecordCheck>
    validate(RecordMode mode, const RecordValues &typed, const QStringList &confirmed) override;
    // An employee number that another employee has; an unchanged number (trimmed, any case) is
    // never a duplicate.
    std::optional<RecordOutcome>
    duplicate(const RecordValues &typed, const RecordValues &shown, const QVariant &key) override;
    // The key to show afterwards: the number saved.
    std::optional<QVariant>
    SaveRecord(RecordMode mode, const RecordValues &typed, const QVariant &key) override;
    bool DeleteRecord(const QVariant &key) override;

    // The record a save writes: the texts as typed, the lookup ids, the birth date (none when
    // empty), the numbers of the money boxes; `oldNumber` is the row that an update changes.
    static clsEmployee SetObjectValues(const RecordValues &typed, const QString &oldNumber);
    // Whether the crew or the labour cost typed differs from the one shown; for a new employee
    // (nothing shown), whether it has a crew or a labour cost other than 0.00.
    static bool labourChanged(const RecordValues &typed, const RecordValues &shown);

private:
    enum class Saved { Yes, No, LabourFailed };
    Saved saveInOneTransaction(const clsEmployee &e, RecordMode mode, bool recompute);
    bool recomputeLabourEstimates(qint32 crew, qint32 leftCrew);

    clsEmployee_Manager m_manager;
};
