#pragma once

#include <QString>

// A posted work-order line (a row of tblWOServiceUsedHistory) as every screen and report shows
// it. A skipped line's work was not done: its labour counts as nothing spent, although its row
// keeps the estimate it was posted with, and it used no parts (posting records its part lines as
// not used and takes none of them from stock, so the part lines' quantity used says so already).
// The SQL expressions name the table's columns in full; a statement reads them over that table.
namespace PostedWork {

// SQL: the line's labour cost as spent: 0 for a skipped line, else its CostEstimate.
QString laborCost();

// SQL: the line's skip in words, "Yes" for a skipped line and "No" for a completed one.
QString skippedWord();

// The same words for a stored skip flag that a screen holds.
QString skippedText(bool skipped);

} // namespace PostedWork
