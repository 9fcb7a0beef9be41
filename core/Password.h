#pragma once

#include <QString>

// Operator passwords are kept only as salted hashes (libsodium's crypto_pwhash_str).
namespace password {

QString hash(const QString &clear);
bool verify(const QString &storedHash, const QString &clear);
// Runs the same check as verify() against a hash no password matches and returns false, so a
// login for an operator number that does not exist takes as long as a wrong password.
bool verifyUnknown(const QString &clear);
// How many hash checks this process has run (for tests of the login's timing path).
long long verifications();

} // namespace password
