#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>
#include <optional>

// The one rule for user names, wherever a name is stored, compared, looked up or tested:
// - a name is stored without the blanks around it, and the stored name is the user's key: once a
//   user is found, the program goes on with that key only (rights, password, the administrator
//   test), never with the text as typed;
// - a typed name finds the stored name it equals exactly, else the one it equals in the
//   database's comparison (letter case of A to Z, under which stored names are unique), else the
//   one stored name that folds onto the same text (letter case in every script, compatibility
//   forms such as full-width letters, runs of blanks); when several fold alike, it finds none;
// - a new name that folds onto a stored one is refused, so the stored names never fold alike.
namespace UserNames {

QString stored(const QString &typed);
// The form in which two names are compared: "Straße", "STRASSE" and "strasse" fold alike, and so
// do "admın" (dotless i) and "ADMIN".
QString folded(const QString &name);
// The stored name that the typed name names, by the rule above.
std::optional<QString> pick(const QStringList &storedNames, const QString &typed);
// Whether a new name folds onto one of the stored names.
bool collides(const QStringList &storedNames, const QString &typed);

// The stored names of every user, the administrator included (tblUser, through gcnMain).
Result<QStringList> readStoredNames();

} // namespace UserNames
