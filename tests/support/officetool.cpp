/*
 * Gives a raw SQLite connection a one-argument sha3 that returns the lowercase hex of the SHA3-256
 * of its argument's bytes, and takes it away again by registering the same name and argument count
 * with no callbacks.
 */
#include "support/officetool.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

void officeSha3(sqlite3_context *context, int, sqlite3_value **values)
{
    // A NULL argument yields a null pointer and zero bytes, so it hashes as the empty text.
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_value_text(values[0])),
                          sqlite3_value_bytes(values[0]));
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha3_256).toHex();
    // SQLITE_TRANSIENT makes SQLite copy the text, because `hash` is freed when the function
    // returns.
    sqlite3_result_text(context, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
}

} // namespace

void withOfficeSha3(sqlite3 *handle)
{
    EXPECT_EQ(sqlite3_create_function(handle,
                                      "sha3",
                                      1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr,
                                      officeSha3,
                                      nullptr,
                                      nullptr),
              SQLITE_OK);
}

void withoutOfficeSha3(sqlite3 *handle)
{
    // Registering with every callback null deletes the one-argument sha3 of this encoding, so
    // anything built on it can no longer be evaluated on this handle.
    EXPECT_EQ(
        sqlite3_create_function(handle, "sha3", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr),
        SQLITE_OK);
}
