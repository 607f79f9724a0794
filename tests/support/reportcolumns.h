#pragma once

#include "reports/reportengine.h"

#include <gtest/gtest.h>

// The sum of a report's column over its rows.
inline double columnSum(const Report &report, const char *name)
{
    const RowSet &rows = report.data();
    const int column = rows.columns().indexOf(QLatin1String(name));
    EXPECT_GE(column, 0) << name;
    double sum = 0;
    for (const QVariantList &row : rows.rows())
        sum += row.value(column).toDouble();
    return sum;
}
