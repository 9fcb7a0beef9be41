#pragma once

#include "core/Db.h"

#include <QString>

#include <optional>

// The system-variable window's reads and writes of SYSVARIABLE.
namespace sysvars {

// The value of a row, nullopt when the row is missing. Database errors pass (DbError).
std::optional<QString> read(Db &db, const QString &name);
// Updates an existing row only; false when there is none.
bool update(Db &db, const QString &name, const QString &value);
// Updates the row, or inserts it with its description when missing.
void upsert(Db &db, const QString &name, const QString &value, const QString &description);

// A stored value read as a whole number ("-1", "0", "1"); nullopt when it does not read.
std::optional<int> asInteger(const QString &value);

} // namespace sysvars
