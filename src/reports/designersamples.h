#pragma once

#include "reports/reportprocedure.h"

// The sample rows of the report designer: for a shipped layout's file name (compared exactly,
// letter case and ".rpt" included) the statement its report procedure reads, without a filter;
// an empty statement for any other name, whose layout keeps its own stored query. The count
// sheet's sample takes readings older than a fixed 5 days, and the two work-order layouts get
// their columns without rows. A custom copy has its shipped layout's name and so its sample.
ReportStatement QueryString(const QString &reportFileName);
