#pragma once
// The 常用凭证 list: the set's templates to pick from, with 存为常用 (keep the shown voucher's lines under the
// typed name, asking before one of that name is replaced) and 删除 (asking first).
#include "VoucherBook.h"
#include "shell/AppContext.h"

namespace tavrin {

// The picked template's lines; none when the user closed the list or picked a template without lines.
QVector<VoucherLine> pickTemplate(AppContext& ctx, QWidget* parent, const QVector<VoucherLine>& shown);

} // namespace tavrin
