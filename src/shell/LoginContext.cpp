#include "LoginContext.h"

namespace tavrin {

int rightLevel(const QString& right) {
    if (right == QLatin1String("审核")) return 3;
    if (right == QLatin1String("记账")) return 2;
    if (right == QLatin1String("制单")) return 1;
    return 0;
}

} // namespace tavrin
