/*
 * Hashes passwords into libsodium's self-describing text form and checks typed passwords against
 * it, starting the library once before either and reporting its failures as DbError.
 */
#include "PasswordHash.h"
#include "Database.h"
#include <sodium.h>

namespace tavrin::PasswordHash {

static void ensureInit() {
    // The static runs sodium_init only on the first call; a failed start is kept, so every later
    // call throws again.
    static const int rc = sodium_init();
    if (rc < 0) throw DbError(QStringLiteral("密码库初始化失败"));
}

QString hash(const QString& password) {
    ensureInit();
    const QByteArray pw = password.toUtf8();
    // Only the exact value 1 chooses the minimum cost; any other value keeps the interactive cost.
    const bool cheap = qEnvironmentVariableIntValue(cheapHashVariable) == 1;
    const unsigned long long opsLimit = cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t memLimit = cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), opsLimit, memLimit) != 0)
        throw DbError(QStringLiteral("密码加密失败：内存不足"));
    return QString::fromLatin1(out);
}

bool verify(const QString& password, const QString& stored) {
    // Decided before the library is started, so checking a set with no password never needs it.
    if (stored.isEmpty()) return password.isEmpty();
    ensureInit();
    const QByteArray pw = password.toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

} // namespace tavrin::PasswordHash
