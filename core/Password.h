#pragma once

#include <QString>

// Operator passwords are kept only as salted hashes (libsodium's crypto_pwhash_str).
namespace password {

QString hash(const QString &clear);
bool verify(const QString &storedHash, const QString &clear);

} // namespace password
