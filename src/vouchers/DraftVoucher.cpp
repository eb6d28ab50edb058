/*
 * Turns proposed voucher lines into the voucher window's rows and opens them as an unsaved
 * voucher. draftToLines loads the chart and three code-to-name maps once. It then fills each
 * line's aux columns and builds a StoredLine only to get the account text a saved line would show.
 * openDraftVoucher hands those lines and a date to a local VoucherWindow and shows it modally
 * through the navigator.
 */
#include "DraftVoucher.h"
#include "VoucherWindow.h"
#include "platform/Amount.h"
#include <QHash>
#include <algorithm>

namespace tavrin {

namespace {
// Maps column 0 to column 1 over every row the query returns; when a code repeats, the first row
// read keeps its name.
QHash<QString, QString> namesOf(const Database& db, const QString& sql) {
    QHash<QString, QString> names;
    db.forEach(sql, {}, [&](const QSqlQuery& q) {
        const QString code = q.value(0).toString();
        if (!names.contains(code)) names.insert(code, q.value(1).toString());
        return true;
    });
    return names;
}
} // namespace

QVector<VoucherLine> draftToLines(const Database& db, const QVector<DraftLine>& draft) {
    const AccountChart chart = AccountChart::load(db);
    const auto assets = namesOf(db, QStringLiteral("select 资产编码, 资产名称 from 资产"));
    const auto flows = namesOf(db, QStringLiteral("select 流量编码, 流量名称 from 流量"));
    const auto projects = namesOf(db, QStringLiteral("select 项目编码, 项目名称 from 项目"));
    QVector<VoucherLine> lines;
    lines.reserve(draft.size());
    for (const DraftLine& d : draft) {
        VoucherLine l;
        l.summary = d.summary;
        l.aux[AuxAccountCode] = d.accountCode;
        const ChartAccount* account = chart.byCode(d.accountCode);
        l.aux[AuxAccountName] = account ? account->name : QString();
        l.aux[AuxAssetCode] = d.assetCode;
        // A code missing from the map, including an empty one, gets an empty name from
        // QHash::value.
        l.aux[AuxAssetName] = assets.value(d.assetCode);
        l.aux[AuxFlowCode] = d.flowCode;
        l.aux[AuxFlowName] = flows.value(d.flowCode);
        l.aux[AuxPrimaryCode] = d.primaryCode;
        l.aux[AuxPrimaryName] = projects.value(d.primaryCode);
        l.aux[AuxSecondaryCode] = d.secondaryCode;
        l.aux[AuxSecondaryName] = projects.value(d.secondaryCode);
        // The StoredLine is filled only so that accountText composes the account cell as it would
        // for a saved line, for example name, a dash and the asset code when the account's display
        // field is 资产编码.
        StoredLine shown;
        shown.accountName = l.aux[AuxAccountName];
        shown.accountDisplay = account ? account->display : QString();
        shown.assetCode = d.assetCode;
        shown.assetName = l.aux[AuxAssetName];
        shown.flowCode = d.flowCode;
        shown.flowName = l.aux[AuxFlowName];
        shown.primaryProjectCode = d.primaryCode;
        shown.primaryProjectName = l.aux[AuxPrimaryName];
        shown.secondaryProjectCode = d.secondaryCode;
        shown.secondaryProjectName = l.aux[AuxSecondaryName];
        shown.accountCode = d.accountCode;
        l.account = shown.accountText();
        // Amounts become text through lineAmountText, as the window's line cells hold strings.
        l.debit = lineAmountText(d.debit);
        l.credit = lineAmountText(d.credit);
        lines.append(l);
    }
    return lines;
}

QDate periodEndDate(int startYear, int period) {
    // The period is clamped to 1..12, so period 0 gives January's last day and 15 gives December
    // 31 of the start year; for period 2 in a leap year, daysInMonth is 29, so the date is the 1st
    // plus 28 days.
    const QDate first(startYear, std::clamp(period, 1, 12), 1);
    return first.addDays(first.daysInMonth() - 1);
}

void openDraftVoucher(AppContext& ctx, QWidget* parent, const QVector<DraftLine>& draft, const QDate& date) {
    // The window is a local, so it lives only for the call to openModal.
    VoucherWindow w(ctx, parent);
    w.showDraft(draftToLines(ctx.db(), draft), date);
    ctx.navigator.openModal(&w);
}

} // namespace tavrin
