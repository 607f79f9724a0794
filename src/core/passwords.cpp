#include "core/passwords.h"

#include <sodium.h>

#include <atomic>

namespace Passwords {
namespace {

constexpr int kOutOfMemory = 7;

// The hash of a random text nobody knows, made with the same limits as every stored password.
// Checked in place of a missing hash so that the check costs the same; its result is ignored.
constexpr const char *kStandInHash = "$argon2id$v=19$m=65536,t=2,p=1$ZyyyHojznfshvbvLsrSysg$"
                                     "Hs0JliVuJpLrQBSiOa0SOlHCQLih+xceLMqFV9eKvA8";

std::atomic<quint64> g_verifications{0};
Cost g_cost = productionCost();

// How a stored value compares with the limits every new hash gets: -1 when it is no hash this
// library can check (a malformed one would be refused at once, faster than a real check), 1
// when it was made with other limits or another variant, 0 when with these.
int compareWithCurrentLimits(const QByteArray &stored)
{
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return -1;
    return crypto_pwhash_str_needs_rehash(stored.constData(), g_cost.opsLimit, g_cost.memLimit);
}

bool isHash(const QByteArray &stored)
{
    return compareWithCurrentLimits(stored) != -1;
}

bool libraryReady()
{
    return sodium_init() >= 0;
}

} // namespace

Cost productionCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

void setCost(Cost cost)
{
    g_cost = cost;
}

Cost cost()
{
    return g_cost;
}

Result<QString> hash(const QString &password)
{
    if (!libraryReady())
        return SqlError{kOutOfMemory, QStringLiteral("The password library could not be started.")};
    QByteArray utf8 = password.toUtf8();
    char hashed[crypto_pwhash_STRBYTES];
    const int failed = crypto_pwhash_str(
        hashed, utf8.constData(), quint64(utf8.size()), g_cost.opsLimit, g_cost.memLimit);
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (failed != 0)
        return SqlError{kOutOfMemory,
                        QStringLiteral("Out of memory while protecting the password.")};
    return QString::fromLatin1(hashed);
}

bool verify(const QString &typed, const QString &stored)
{
    if (!libraryReady())
        return false;
    const QByteArray storedHash = stored.toLatin1();
    const bool real = isHash(storedHash);
    QByteArray utf8 = typed.toUtf8();
    const bool match = crypto_pwhash_str_verify(real ? storedHash.constData() : kStandInHash,
                                                utf8.constData(),
                                                quint64(utf8.size())) == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    ++g_verifications;
    return real && match;
}

bool needsRehash(const QString &stored)
{
    return libraryReady() && compareWithCurrentLimits(stored.toLatin1()) == 1;
}

quint64 verificationCount()
{
    return g_verifications.load();
}

} // namespace Passwords
