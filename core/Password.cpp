#include "core/Password.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace password {

namespace {
void ensureInit()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium failed to initialise");
}
std::atomic<long long> g_verifications{0};
} // namespace

QString hash(const QString &clear)
{
    ensureInit();
    const QByteArray pw = clear.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool verify(const QString &storedHash, const QString &clear)
{
    ensureInit();
    const QByteArray h = storedHash.toLatin1();
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = clear.toUtf8();
    ++g_verifications;
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

bool verifyUnknown(const QString &clear)
{
    // The hash of random bytes that were thrown away, made with the same cost parameters as a
    // stored password, so checking against it costs exactly what a real check costs.
    static const QString dummy = QStringLiteral(
        "$argon2id$v=19$m=65536,t=2,p=1$evW2vO1a8XdU4ND4e9ZZQg$gAf982IU71gEXDGtAd94aKXcFGRduZS5O5X5DjcD144");
    verify(dummy, clear);
    return false;
}

long long verifications()
{
    return g_verifications.load();
}

} // namespace password
