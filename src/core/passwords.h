#pragma once

#include "core/result.h"

#include <QString>

#include <cstddef>

// How a user's password is kept: only as libsodium's self-describing Argon2id string
// (crypto_pwhash_str, interactive limits, a fresh salt every time), never as typed.
namespace Passwords {

// What one hash costs: Argon2id's passes and the memory it fills.
struct Cost
{
    unsigned long long opsLimit;
    size_t memLimit;
};

// The cost every password is hashed with: libsodium's interactive limits.
Cost productionCost();
// The cost hash() uses from now on; productionCost() until set. Only the tests set another (a
// cheap one, so that each of their many hashes does not take the real cost's time).
void setCost(Cost cost);
Cost cost();

// The stored form of a password. Fails only when the memory for the hash cannot be had.
Result<QString> hash(const QString &password);

// Whether the typed password is exactly (letter case and blanks included) the one the stored
// form was made from. A stored value that is no such hash (NULL, empty: no password set yet;
// pass an empty text for a user that does not exist) matches nothing, but is checked against a
// fixed stand-in hash of the same cost all the same: every call takes as long, so the time of a
// log-in never tells whether a name exists or has a password.
bool verify(const QString &typed, const QString &stored);

// Whether a stored hash that verify() accepted was made with other limits than hash() uses now
// (weaker ones, say, from a restored backup of an older release), so that it is made anew
// while the typed password is at hand.
bool needsRehash(const QString &stored);

// How many password checks this process has made (each costs one hash computation).
quint64 verificationCount();

} // namespace Passwords
