#pragma once

#include "records/clsuser.h"

#include <QString>

// Inserts, updates and deletes users, through gcnMain. A password is never stored as typed:
// the Password column holds libsodium's self-describing Argon2id string (crypto_pwhash_str),
// which the log-in checks with crypto_pwhash_str_verify, comparing the password exactly.
class clsUser_Manager
{
public:
    // "A" inserts the user with the hash of Password; the 28 rights stay empty until the roles
    // screen saves them. A new user needs a password that is not blank and a name that no
    // stored name folds onto (core/usernames.h). "M" updates the user of UserName (the stored
    // name; it never renames one): EmployeeID, and the password when Password is not empty (an
    // empty one keeps the stored password). Passwords are taken as given, blanks included.
    // False after a reported failure (a taken name, a user that is not there).
    bool SaveRecord(const clsUser &objUser, const QString &strMode);
    bool DeleteRecord(const QString &strUserName);
};
