#pragma once

// An employee's save as the employee screen's machine hands it to its writer, for the benchmarks
// that save employees.

#include "core/database.h"
#include "masterdata/employeerecords.h"

#include <QStringList>

// The version of the employee's row as a screen reads it before a save.
inline qint64 employeeVersion(const QString &number)
{
    return Sql::selectValue(
               gcnMain.db(),
               QStringLiteral("SELECT RowVersion FROM tblEmployee WHERE EmployeeID = ?"),
               {number})
        .valueOr(0)
        .toLongLong();
}

// Saves `typed` over the row as `shown` and read at `version`, the recomputation's question asked
// before the save and answered Yes; whether the question came and the save succeeded.
inline bool saveAsTheScreen(EmployeeWriter &writer,
                            const RecordValues &shown,
                            const RecordValues &typed,
                            const QString &number,
                            qint64 version)
{
    writer.setShownValues(shown);
    writer.setLoadedVersion(version);
    writer.setAnswers({}, {});
    const auto question = writer.validate(RecordMode::Modify, typed, {});
    writer.setAnswers(question ? QStringList{question->message.text} : QStringList{}, {});
    return question && writer.SaveRecord(RecordMode::Modify, typed, number);
}
