#pragma once

#include "core/Db.h"

#include <QString>

// The product number generator of the catalogue: 8-character numbers made of 5 typed characters
// and a 3-digit sequence. It continues from the highest sequence in use under the prefix, so it
// never proposes a number that exists; when 999 is in use the prefix is full.
namespace productno {

constexpr int kPrefixLength = 5;
constexpr int kNumberLength = 8;

enum class Outcome { Proposed, Exhausted };

struct Proposal
{
    Outcome outcome = Outcome::Proposed;
    QString number; // the proposed number when Proposed
};

// The typed text must be exactly 5 characters before anything else happens.
inline bool prefixHasLength(const QString &typed) { return typed.size() == kPrefixLength; }
// The next number under the prefix (5 characters). Database errors pass (DbError).
Proposal next(Db &db, const QString &prefix);

QString lengthMessage();
QString exhaustedMessage(const QString &prefix);

} // namespace productno
