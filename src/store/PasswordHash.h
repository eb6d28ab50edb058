#pragma once
#include <QString>

namespace tavrin::PasswordHash {

// A salted, deliberately slow hash (Argon2id, 64 MiB) in the library's self-describing text form.
// An empty password is hashed like any other.
//
// The test suite sets TAVRIN_CHEAP_PASSWORD_HASH=1: its hashes then cost Argon2id's minimum, since a suite that
// creates hundreds of account sets would otherwise spend most of its time hashing. The program clears the
// variable when it starts, so what users store always has the full cost. Verifying reads the cost from the
// stored hash, so either kind verifies anywhere.
QString hash(const QString& password);

// The name of that variable, for the program that clears it and the tests that set it.
inline constexpr const char* cheapHashVariable = "TAVRIN_CHEAP_PASSWORD_HASH";

// Checks a typed password against a stored hash. A NULL or empty stored value stands for "no password set":
// only the empty password matches it.
bool verify(const QString& password, const QString& stored);

} // namespace tavrin::PasswordHash
