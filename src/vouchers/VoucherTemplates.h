#pragma once
// 常用凭证 and 常用摘要: the vouchers and summaries a set keeps for reuse. Templates keep accounts, auxiliary codes
// and, when asked, the amounts; summaries are the set's own list, offered together with the summaries used most
// in the last months. Both live in the set (tables 常用凭证, 常用摘要), so they travel with its backups and the
// year end.
#include "VoucherBook.h"

namespace tavrin {

QStringList templateNames(const Database& db);
bool templateExists(const Database& db, const QString& name);
// Stores the filled lines under the name, replacing a template of that name, in one transaction. Amounts are kept
// only with `keepAmounts` (and only when they read as amounts). Refuses an empty name or a voucher without lines.
Outcome saveTemplate(Database& db, const QString& name, const QVector<VoucherLine>& lines, bool keepAmounts);
// The template's lines as the voucher window shows proposed lines (names from the chart and the code tables).
QVector<VoucherLine> templateLines(const Database& db, const QString& name);
void deleteTemplate(Database& db, const QString& name);

// The summaries offered for a line in `period`: those used most in that month and the two before it first (by
// how often), then the kept ones not used lately. Reversal summaries are not offered.
QStringList offeredSummaries(const Database& db, int period);
bool isKeptSummary(const Database& db, const QString& summary);
void keepSummary(Database& db, const QString& summary);
void forgetSummary(Database& db, const QString& summary);

} // namespace tavrin
