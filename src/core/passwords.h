#pragma once

#include "core/result.h"

#include <QString>

// How a user's password is kept: only as libsodium's self-describing Argon2id string
// (crypto_pwhash_str, interactive limits, a fresh salt every time), never as typed.
namespace Passwords {

// The stored form of a password. Fails only when the memory for the hash cannot be had.
Result<QString> hash(const QString &password);

// Whether the typed password is exactly (letter case included) the one the stored form was
// made from. A stored value that is no such hash (NULL, empty: no password set yet) matches
// nothing.
bool verify(const QString &typed, const QString &stored);

} // namespace Passwords
