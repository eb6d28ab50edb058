#include "LoginContext.h"

namespace tavrin {

int rightLevel(const QString& right) {
    if (right == QStringLiteral("审核")) return 3;
    if (right == QStringLiteral("记账")) return 2;
    if (right == QStringLiteral("制单")) return 1;
    return 0;
}

} // namespace tavrin
