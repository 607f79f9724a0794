#pragma once

#include "core/result.h"
#include "core/rowset.h"

#include <QDate>
#include <QList>
#include <QString>

// The date roll-forward windows: the units whose inspection (or licence-renewal) date falls in a
// range, a new date per unit, all new dates written in one transaction.

enum class RollDate { Inspection, License };

// Everything in which the two windows differ.
struct RollForwardKind
{
    RollDate date;
    const char *form;
    const char *caption;
    const char *firstLabel;
    const char *column; // of tblEquipment
    const char *oldCaption;
    const char *newCaption;
    const char *dateMessage; // followed by the old date and ")."
    const char *fromKey;     // per-machine options of the range
    const char *toKey;
    const char *module; // the error report's module labels
    const char *gridModule;
};
const RollForwardKind &rollForwardKind(RollDate date);

// The grid's rows, columns by their captions: EquipmentID, "Unit #", "Equipment Name", the old
// date, the button text ("Select") and the row's RowVersion as read; the units whose date lies
// from `from` to `to`, both ends included. Packed: the grid reads them as it shows them.
Result<PackedRows>
loadRollForwardRows(const RollForwardKind &kind, const QDate &from, const QDate &to);
inline constexpr const char *kAddOneYear = "Add one year";

// The old date plus one calendar year (29 February gives 28 February).
QDate oneYearLater(const QDate &oldDate);
// The message refusing a new date that is not later than the old one; empty when it is accepted
// (also an empty new date).
QString newDateRefusal(const RollForwardKind &kind, const QDate &oldDate, const QDate &newDate);

struct NewDate
{
    qint64 equipmentId;
    QDate date;
    qint64 rowVersion; // of the unit's row as it was read
};
// Writes every new date in one transaction (joining one already open), once the units are
// claimed in key order (claimUnits), each only over the row as it was read: a unit that another
// user (another program) saved or deleted since is left as it is now, and its key is given back.
// Nothing is written when a write fails.
Result<QList<qint64>> saveRollForward(const RollForwardKind &kind, const QList<NewDate> &dates);

// Prints the pickers' range (the window's date report); its result is not used.
bool printRollForward(const RollForwardKind &kind, const QDate &from, const QDate &to);

// What the buttons show in each state.
enum class RollState { Clean, Changed };
struct RollButtons
{
    bool refreshEnabled;
    bool printShown;
    bool saveShown;
    bool returnShown;
    bool revertShown;
    bool closeAllowed;
    bool operator==(const RollButtons &) const = default;
};
RollButtons rollButtons(RollState state);
