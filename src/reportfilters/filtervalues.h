#pragma once

#include "finders/picklist.h"
#include "reports/reportfilter.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The comma lists of the report filter boxes and the "Select" buttons beside them.

// The values of a box's list, as the report binds them: the text split at every separator,
// pieces untrimmed (" A-11" keeps its blank), an empty piece an empty value, a piece with a
// double quote at either end left out. An empty text gives no value.
QStringList ListValues(const QString &list, const QString &separator = QStringLiteral(","));
QVariantList listVariants(const QString &list);

// Whether a box filters at all: its text is not empty after trimming.
bool isGiven(const QString &box);

// column IN (the box's values) as text, when the box is given.
void filterOnList(ReportFilter &filter, const char *column, const QString &box);

// The crew boxes take digits, commas, Backspace and Enter (key codes as keyPressCode gives them).
bool crewKeyAccepted(int keyCode);

// A "Select" button: the pick list it opens and the box it fills.
struct ValuePicker
{
    const char *button;
    const char *sql;
    const char *excludeColumn; // the list's column holding the box's values
    const char *caption;
    const char *firstField;
    const char *firstType;
    const char *secondField;
    const char *secondType;
    bool singleChoice = false;
    // Crew numbers: the box's items as they stand (no double-quote rule).
    bool crewNumbers = false;
};

// The pickers of every filter dialog, by button name; null for an unknown button.
const ValuePicker *findValuePicker(const QString &button);

// The pick list's request for a box: the button's query, less the rows the box already holds.
PickListRequest pickerRequest(const ValuePicker &picker, const QString &boxText);

// The box after a pick: unchanged for an empty (blank) pick; a single choice replaces the text;
// otherwise the pick fills an empty box or follows "," after the text as it stands.
QString withPick(const QString &boxText, const QString &picked, bool singleChoice);
