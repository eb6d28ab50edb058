#pragma once
#include <QString>

namespace tavrin::PasswordHash {

// A salted, deliberately slow hash (Argon2id) in the library's self-describing text form.
// An empty password is hashed like any other.
QString hash(const QString& password);

// Checks a typed password against a stored hash. A NULL or empty stored value stands for "no password set":
// only the empty password matches it.
bool verify(const QString& password, const QString& stored);

} // namespace tavrin::PasswordHash
