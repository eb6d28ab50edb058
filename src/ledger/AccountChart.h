#pragma once
// The chart of accounts as entry sees it: every account with its full path of names, whether it is a leaf
// (末级科目, the only kind a voucher line or an opening balance may be booked on) and its pinyin initials,
// and the one rule that turns what the user typed into an account. Two accounts may share a name (社会保险费
// under 应付职工薪酬 and under 管理费用): a text that fits more than one account never picks one by itself,
// it hands back the accounts to choose from.
#include "store/Database.h"
#include <QString>
#include <QVector>

namespace tavrin {

struct ChartAccount {
    QString code;
    QString name;
    QString path; // the names from the first-level account down, joined by "-": "应交税费-应交增值税"
    bool flow = false, asset = false, quantity = false, invoice = false, primary = false, secondary = false;
    QString display;  // 凭证显示: which auxiliary name follows the account on a voucher
    bool leaf = true; // no other account's code begins with this one's
    QString initials; // 助记码 of the name
    QStringList nameReadings, pathReadings; // the letters each initial may be (PinyinInitials::alternativesOf)

    // How a voucher line shows its account: "560202 管理费用-社会保险费".
    QString lineText() const { return code + QLatin1Char(' ') + path; }
};

class AccountChart {
public:
    static AccountChart load(const Database& db);
    static AccountChart fromAccounts(QVector<ChartAccount> accounts);

    const ChartAccount* byCode(const QString& code) const;
    const QVector<ChartAccount>& accounts() const { return m_accounts; }
    // The leaf accounts below a parent, in chart order (the account itself when it is a leaf).
    QVector<const ChartAccount*> leavesUnder(const QString& code) const;

    // Accounts whose code begins with the text, whose name or path contains it, or whose initials (or the
    // initials of whose path) begin with it; all accounts for an empty text. In chart order.
    QVector<const ChartAccount*> matching(const QString& text) const;
    // What a voucher line may take of those: the leaves, a parent's standing for its own leaves.
    QVector<const ChartAccount*> matchingLeaves(const QString& text) const;

    struct Resolution {
        const ChartAccount* account = nullptr;  // the one leaf account the text names
        QVector<const ChartAccount*> choices;   // otherwise: the leaf accounts it could mean (may be empty)
    };
    // A code, a name, a path ("应交税费-增值税", levels may be skipped) or the line text "560202 管理费用-社会
    // 保险费" naming one leaf account resolves to it. A parent gives its leaves to choose from; a name several
    // accounts share gives all their leaves; a part of a text or pinyin initials give the leaves that fit.
    Resolution resolve(const QString& text) const;

private:
    QVector<const ChartAccount*> leavesOf(const QVector<const ChartAccount*>& accounts) const;

    QVector<ChartAccount> m_accounts;
};

// Voucher lines stored on an account that has sub-accounts (lines from before entry took leaf accounts
// only, or from an import): "记-12 2008-05-03 1122 应收账款", at most `limit` of them. They stay readable
// everywhere; the database check lists them so they can be moved to a sub-account.
QStringList linesOnParentAccounts(const Database& db, int limit = 50);

} // namespace tavrin
