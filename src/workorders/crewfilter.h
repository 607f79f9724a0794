#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// The work-order screen's filter fields: the service-crew and assigned-crew ranges ("1,3-5,8")
// and the next-date range.
struct CrewDateFilter
{
    QString serviceCrew;
    QString assignCrew;
    QDate from;
    QDate to;
};

// A condition to put after WHERE, with a "?" for every value and the values in order. When
// `refusal` is set the fields hold something that is no filter and the condition is empty.
struct FilterExpression
{
    QString sql;
    QVariantList binds;
    QString refusal;

    bool ok() const { return refusal.isEmpty(); }
};

// The field the service-crew items compare when the caller names none.
inline constexpr const char *kServiceCrewField = "tblCrew.CrewNumber";
// The unit's own crew, joined as ECrew by the print list.
inline constexpr const char *kAssignCrewField = "Ecrew.CrewNumber";

// The condition of the filter fields: the next-date range, with the service-crew items (compared
// on `fieldName`, which becomes kServiceCrewField when empty) in front, and with
// `assignCrewFilter` the assigned-crew items (on kAssignCrewField, which `fieldName` then holds)
// in front of that. `fieldName` is a column name of the program, never typed text.
//
// A crew list is split at ","; an item empty after trimming ends the list; an item is a crew
// number or a range "a-b" (bounds included, "7-3" matches nothing); "4-" adds nothing; an item
// with a second "-" adds its first range and ends the list. Every number is bound. An item that is
// no whole number ("x", "-5", "1; 2") refuses the whole filter with a message naming it, as does
// a missing date.
FilterExpression BuildFilterExpression(const CrewDateFilter &filter,
                                       QString &fieldName,
                                       bool assignCrewFilter = false);

// Whether a typed key goes into a crew box holding `text`: what a whole-number field takes
// (digits, Backspace, Enter), and "-" or "," unless the box is blank or its text ends with "-"
// or ",".
bool crewRangeKeyAccepted(const QString &text, int keyCode);
