#pragma once

#include <QString>
#include <QVariant>

// A work-order line's work as every screen and report reads it: posted (a row of
// tblWOServiceUsedHistory, with its parts in tblWoPartHistory) or still on an open work order. A
// skipped line's work was not done: its labour counts as nothing spent, although its row keeps
// the estimate it was posted with, it used no parts (posting records its part lines as not used
// and takes none of them from stock, so the part lines' quantity used says so already), and it
// did not do its service. The SQL expressions name the tables' columns in full; a statement reads
// them over those tables.
namespace PostedWork {

// SQL: the line's labour cost as spent: 0 for a skipped line, else its CostEstimate.
QString laborCost();

// SQL: the line's labour hours as spent: 0 for a skipped line, else its LaborEstimate.
QString laborHours();

// SQL: the line's skip in words, "Yes" for a skipped line and "No" for a completed one.
QString skippedWord();

// SQL: when the line's work was done, as a list prints it: its CompleteDate, or the word
// "Skipped" for a skipped line, whose work was not done on that day or any other.
QString completedDate();

// SQL: the price a part line of a posted line counts at: its Price, 0 on a skipped line.
QString partPrice();

// SQL: the day an attached service (a row of tblServiceUsed) was last done. Posting moves its
// LastDatePerformed to the completed date of a skipped line as well; a date that only skips were
// posted on is no work done, and the service was last done on the latest completed date of its
// posted lines that were not skipped (none: no date). A posted line is the service's when it is
// of the same unit and library service.
QString lastDoneDate();

// The same words for a stored skip flag that a screen holds.
QString skippedText(bool skipped);

// The labour cost as spent of a line a screen holds: 0 while it is skipped, else its estimate.
QVariant laborCostOf(bool skipped, const QVariant &estimate);

} // namespace PostedWork
