#pragma once

#include "masterdata/recordmachine.h"

// The employees as the employee screen shows them: every row of tblEmployee by employee number,
// each column in its field, the lookup columns as item ids.
class EmployeeSource : public RecordSource
{
public:
    QString keyColumn() const override;
    QList<RecordField> fields() const override;
    RowSet readRows() override;
};
