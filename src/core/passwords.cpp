#include "core/passwords.h"

#include <sodium.h>

namespace Passwords {
namespace {

constexpr int kOutOfMemory = 7;

bool libraryReady()
{
    return sodium_init() >= 0;
}

} // namespace

Result<QString> hash(const QString &password)
{
    if (!libraryReady())
        return SqlError{kOutOfMemory, QStringLiteral("The password library could not be started.")};
    QByteArray utf8 = password.toUtf8();
    char hashed[crypto_pwhash_STRBYTES];
    const int failed = crypto_pwhash_str(hashed, utf8.constData(), quint64(utf8.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                         crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (failed != 0)
        return SqlError{kOutOfMemory, QStringLiteral("Out of memory while protecting the password.")};
    return QString::fromLatin1(hashed);
}

bool verify(const QString &typed, const QString &stored)
{
    const QByteArray storedHash = stored.toLatin1();
    if (storedHash.isEmpty() || storedHash.size() >= crypto_pwhash_STRBYTES || !libraryReady())
        return false;
    QByteArray utf8 = typed.toUtf8();
    const bool match = crypto_pwhash_str_verify(storedHash.constData(), utf8.constData(),
                                                quint64(utf8.size()))
                       == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return match;
}

} // namespace Passwords
