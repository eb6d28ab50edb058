/*
 * Carries a closed year's books into an account set for the next year, or rewrites the openings of
 * one that already exists. carryForward refuses unless December is closed, the user holds 审核 and
 * the new names are free; it then computes the carried balances, in which profit and loss is
 * folded into retained earnings, fills a new database in one transaction and registers it. A
 * server set gets a new database that is dropped again on failure; a file set is written under a
 * temporary name and renamed into place. recarryOpening rewrites the openings of the set found by
 * nextYearSet, and registerCarriedSet registers a file that was written but never registered.
 */
#include "YearEnd.h"
#include "ledger/Balances.h"
#include "ledger/LedgerStore.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "shell/LoginContext.h"
#include "store/Rights.h"
#include "store/ServerAdmin.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace tavrin::YearEnd {

namespace {

// Rows whose first codeLength characters equal this code are folded into the year's profit by
// carriedBalances rather than carried as their own balance.
const QString kProfitAccount = QStringLiteral("3103");
// Parent searched for a sub-account named 未分配利润, and the account used itself when none is found.
const QString kDistributionAccount = QStringLiteral("3104");

// The category of every account, a sub-account without one of its own taking its first-level account's.
class Categories {
public:
    // The first row read for a code wins, so a duplicated code keeps its first category and name.
    Categories(const Database& db, int codeLength) : m_length(codeLength) {
        db.forEach(QStringLiteral("select 科目编码, 科目类别, 科目名称 from 科目"), {}, [&](const QSqlQuery& q) {
            const QString code = q.value(0).toString();
            if (!m_category.contains(code)) m_category.insert(code, q.value(1).toString().trimmed());
            if (!m_name.contains(code)) m_name.insert(code, q.value(2).toString());
            return true;
        });
    }
    // An empty own category falls back to the first-level prefix: with codeLength 4, code 100201
    // without a category takes 1002's.
    QString of(const QString& code) const {
        const QString own = m_category.value(code);
        return own.isEmpty() ? m_category.value(code.left(m_length)) : own;
    }
    // Both 收入 and 损益 count as profit and loss, so their balances are closed into retained earnings
    // rather than carried.
    bool isProfitAndLoss(const QString& code) const {
        const QString c = of(code);
        return c == QStringLiteral("收入") || c == QStringLiteral("损益");
    }
    QString name(const QString& code) const { return m_name.value(code); }

private:
    int m_length;
    QHash<QString, QString> m_category;
    QHash<QString, QString> m_name;
};

// Copies every row of a table; `adjust` may change a row, or drop it by returning false.
void copyTable(const Database& from, const Database& to, const QString& table,
               const std::function<bool(const QStringList& columns, QVector<QVariant>& row)>& adjust = {}) {
    // Column names come from the source's dialect; a table it lists none for is skipped, with
    // nothing inserted.
    QStringList columns;
    for (const DbRow& r : from.query(from.dialect().listColumnsSql(), {table})) columns << r.text(0);
    if (columns.isEmpty()) return;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // Rows are read in the dialect's row order, so the copy receives them in the source's order.
    const QString select = QStringLiteral("select %1 from %2 order by %3")
                               .arg(columns.join(QLatin1Char(',')), table, from.dialect().rowOrder());
    for (const DbRow& r : from.query(select)) {
        QVector<QVariant> values(columns.size());
        for (int i = 0; i < columns.size(); ++i) values[i] = r.value(i);
        // The callback edits `values` in place before the insert, or returns false to drop the
        // row.
        if (adjust && !adjust(columns, values)) continue;
        to.execute(insert, Params(values.begin(), values.end()));
    }
}

// Sums of a per-asset table over the year's months.
QHash<QString, double> yearSums(const Database& db, const QString& table, const QString& field) {
    QHash<QString, double> out;
    // Only periods 1 to 12 are summed; an asset without rows is absent from the hash, and value()
    // then gives 0.
    db.forEach(QStringLiteral("select 资产编码, %1 from %2 where 折旧期间 between 1 and 12 group by 资产编码")
                   .arg(db.dialect().sumOrZero(field), table),
               {}, [&](const QSqlQuery& q) {
                   out.insert(q.value(0).toString(), q.value(1).toDouble());
                   return true;
               });
    return out;
}

// The asset fields a carry rewrites, in the order of carryAssetRow's values array; recarryOpening
// updates exactly these fields.
const QStringList kCarriedAssetFields = {QStringLiteral("入账日期"), QStringLiteral("年初原值"), QStringLiteral("年初折旧"),
                                         QStringLiteral("年初工作量"), QStringLiteral("处置期间")};

} // namespace

// Returns false to drop the row; otherwise it writes the asset's carried values into whichever of
// the carried fields the table has.
bool carryAssetRow(const QHash<QString, CarriedAsset>& assets, const QStringList& columns, QVector<QVariant>& row) {
    const CarriedAsset a = assets.value(row.at(columns.indexOf(QStringLiteral("资产编码"))).toString());
    // A disposed asset whose disposal the books completed is gone; one the books still hold goes on,
    // disposed before the new year began, so it is never depreciated again.
    if (a.disposed && a.gross.isZero() && a.depreciation.isZero()) return false;
    // An empty entry date is stored as null, and a disposed asset gets disposal period 0, so it
    // counts as disposed before month 1 of the new year.
    const QVariant values[] = {a.entryDate.isEmpty() ? QVariant() : QVariant(a.entryDate), a.gross.toStored(),
                               a.depreciation.toStored(), a.workload, a.disposed ? QVariant(0) : QVariant()};
    for (int k = 0; k < kCarriedAssetFields.size(); ++k) {
        // A carried field missing from the table has index −1 and is skipped.
        const int i = int(columns.indexOf(kCarriedAssetFields.at(k)));
        if (i >= 0) row[i] = values[k];
    }
    return true;
}

QHash<QString, CarriedAsset> carriedAssets(const Database& old) {
    const Dialect& d = old.dialect();
    // Lines whose account code begins with this code count as depreciation; every other line with
    // an asset code counts as a change of gross value.
    const QString depreciationAccount = QStringLiteral("1602");
    const QString onDepreciation =
        d.leftOf(QStringLiteral("科目编码"), int(depreciationAccount.size())) + QStringLiteral("=?");
    struct Lines {
        QString first;
        double gross = 0, depreciation = 0;
    };
    // The year's lines by asset code: on 累计折旧 they are its depreciation (credit − debit), on any other
    // account a change of its gross value (debit − credit), as the depreciation table counts them.
    QHash<QString, Lines> lines;
    bool booksKeepDepreciationByAsset = false;
    // One row per asset code: its earliest entry date and both sums. An asset with a debit of 1000
    // on another account and a credit of 50 on 1602 gets gross 1000 and depreciation 50.
    old.forEach(QStringLiteral("select 资产编码, min(入账日期), %1, %2 from 凭证 where 资产编码<>'' group by 资产编码")
                    .arg(d.sumOrZero(QStringLiteral("case when %1 then 0 else 借方金额-贷方金额 end").arg(onDepreciation)),
                         d.sumOrZero(QStringLiteral("case when %1 then 贷方金额-借方金额 else 0 end").arg(onDepreciation))),
                {depreciationAccount, depreciationAccount}, [&](const QSqlQuery& q) {
                    lines.insert(q.value(0).toString(),
                                 {q.value(1).toString().left(10), q.value(2).toDouble(), q.value(3).toDouble()});
                    return true;
                });
    // Decided once for all assets: any voucher line or period-0 row on 1602 that carries an asset
    // code makes the voucher lines, not the depreciation table, the source of the year's
    // depreciation.
    booksKeepDepreciationByAsset =
        old.scalar(QStringLiteral("select count(*) from 凭证 where 资产编码<>'' and %1").arg(onDepreciation),
                   {depreciationAccount})
                .toInt() > 0 ||
        old.scalar(QStringLiteral("select count(*) from 结账 where 结账期间=0 and 资产编码<>'' and %1").arg(onDepreciation),
                   {depreciationAccount})
                .toInt() > 0;
    const QHash<QString, double> depreciation = yearSums(old, QStringLiteral("折旧"), QStringLiteral("月折旧"));
    const QHash<QString, double> workload = yearSums(old, QStringLiteral("工作量"), QStringLiteral("月工作量"));

    QHash<QString, CarriedAsset> out;
    // Every asset in 资产 gets an entry, even one with no voucher lines, whose Lines are then all
    // zero.
    old.forEach(QStringLiteral("select 资产编码, 入账日期, 年初原值, 年初折旧, 年初工作量, 处置期间 from 资产"), {},
                [&](const QSqlQuery& q) {
                    const QString code = q.value(0).toString();
                    const Lines l = lines.value(code);
                    CarriedAsset a;
                    const QString stored = q.value(1).toString().left(10);
                    // A stored entry date wins; otherwise the earliest voucher date for the asset
                    // is used, cut to its first 10 characters.
                    a.entryDate = stored.isEmpty() ? l.first : stored;
                    a.gross = Money::fromStored(q.value(2).toDouble()) + Money::fromStored(l.gross);
                    // Books that keep 累计折旧 by asset say what was depreciated; books that do not leave the
                    // depreciation table as the only record of it.
                    a.depreciation = Money::fromStored(q.value(3).toDouble()) +
                                     Money::fromStored(booksKeepDepreciationByAsset ? l.depreciation
                                                                                    : depreciation.value(code));
                    // Workload has no second source: the opening workload plus the months'
                    // workload from 工作量.
                    a.workload = q.value(4).toDouble() + workload.value(code);
                    // Any non-null disposal period, 0 included, marks the asset as disposed.
                    a.disposed = !q.value(5).isNull();
                    out.insert(code, a);
                    return true;
                });
    return out;
}

// Lists the profit-and-loss accounts that still hold a balance, as "code name amount". The balance
// is every 结账 row of the account plus its voucher lines dated after the last closed period.
QStringList untransferredProfitAccounts(const Database& db, int codeLength) {
    const Categories categories(db, codeLength);
    const int closed = db.scalar(QStringLiteral("select coalesce(max(结账期间),0) from 结账")).toInt();
    const QString sql =
        QStringLiteral("select 科目编码, %1 - %2 from (select 科目编码, 借方合计 as d, 贷方合计 as c from 结账 "
                       "union all select 科目编码, 借方金额, 贷方金额 from 凭证 where %3 > ?) as 发生 group by 科目编码 "
                       "order by 科目编码")
            .arg(db.dialect().sumOrZero(QStringLiteral("d")), db.dialect().sumOrZero(QStringLiteral("c")),
                 voucherMonth(db.dialect()));
    QStringList out;
    db.forEach(sql, {closed}, [&](const QSqlQuery& q) {
        const QString code = q.value(0).toString();
        // The balance is rounded to cents before the zero test, so a sum left with a stray
        // fraction of a cent is not listed.
        const double balance = round2(q.value(1).toDouble());
        if (categories.isProfitAndLoss(code) && isNonZero(balance))
            out << QStringLiteral("%1 %2 %3").arg(code, categories.name(code), amountText(balance));
        return true;
    });
    return out;
}

CarryForwardTarget proposeTarget(const AccountSetEntry& old) {
    const QString year = QString::number(old.startYear);
    const QString next = QString::number(old.startYear + 1);
    // Every occurrence of the start year in a name becomes the next year; a name without it gets
    // the next year's digits appended.
    const auto rename = [&](const QString& s) {
        if (s.contains(year)) {
            QString t = s;
            return t.replace(year, next);
        }
        return s + next;
    };
    return {rename(old.name), rename(old.databaseName)};
}

// Picks the lowest-coded sub-account under 3104 whose name contains 未分配利润: its first codeLength
// characters must equal 3104 and its code must be longer.
QString retainedEarningsAccount(const Database& db, int codeLength) {
    const QVector<DbRow> rows = db.query(
        QStringLiteral("select 科目编码 from 科目 where %1=? and %2>? and 科目名称 like ? order by 科目编码")
            .arg(db.dialect().leftOf(QStringLiteral("科目编码"), codeLength),
                 db.dialect().lengthOf(QStringLiteral("科目编码"))),
        {kDistributionAccount, codeLength, QStringLiteral("%未分配利润%")});
    // Without such a sub-account, 3104 itself receives the profit.
    return rows.isEmpty() ? kDistributionAccount : rows.first().text(0);
}

// Builds the next year's opening rows from the sum of every 结账 row per account and code
// combination, net debit minus credit in whole cents.
QVector<OpeningRow> carriedBalances(const Database& old, int codeLength) {
    const Categories categories(old, codeLength);
    const Dialect& d = old.dialect();
    // Balances in whole cents, summed exactly: the new year opens with what the old one's books show.
    const QString sql =
        QStringLiteral("select 科目编码, 资产编码, 主项目编码, 次项目编码, %1 - %2, %3 - %4 from 结账 "
                       "group by 科目编码, 资产编码, 主项目编码, 次项目编码 "
                       "order by 科目编码, 资产编码, 主项目编码, 次项目编码")
            .arg(centsSum(d, QStringLiteral("借方合计")), centsSum(d, QStringLiteral("贷方合计")),
                 d.sumOrZero(QStringLiteral("入库合计")), d.sumOrZero(QStringLiteral("出库合计")));
    QVector<OpeningRow> rows;
    Money profit; // debit minus credit of everything that becomes retained earnings
    const QString retained = retainedEarningsAccount(old, codeLength);
    int retainedRow = -1;
    old.forEach(sql, {}, [&](const QSqlQuery& q) {
        const QString account = q.value(0).toString();
        const Money net = moneyOfCents(q.value(4));
        const double stock = q.value(5).toDouble();
        // Profit-and-loss rows and rows under 3103 are added to the profit and never carried as
        // rows of their own.
        if (categories.isProfitAndLoss(account) || account.left(codeLength) == kProfitAccount) {
            profit += net;
            return true;
        }
        // A combination whose money and stock both net to zero is dropped.
        if (net.isZero() && !isNonZero(stock)) return true;
        OpeningRow r;
        r.account = account;
        r.asset = q.value(1).toString();
        r.primary = q.value(2).toString();
        r.secondary = q.value(3).toString();
        (net.isPositive() ? r.debit : r.credit) = net.abs();
        (stock > 0 ? r.stockIn : r.stockOut) = std::fabs(stock);
        // Only the retained account's row without asset or project codes takes the profit; rows of
        // that account with codes are carried unchanged.
        if (account == retained && r.asset.isEmpty() && r.primary.isEmpty() && r.secondary.isEmpty())
            retainedRow = int(rows.size());
        rows.append(r);
        return true;
    });
    // Profit is merged as debit minus credit. A retained credit of 500 plus a profit of −300 gives
    // 0 − 500 − 300 = −800, which becomes a credit of 800.
    if (!profit.isZero()) {
        if (retainedRow < 0) {
            // Without a plain retained row, an empty one is appended at the end of the rows, after
            // the sorted ones.
            OpeningRow r;
            r.account = retained;
            rows.append(r);
            retainedRow = int(rows.size()) - 1;
        }
        OpeningRow& r = rows[retainedRow];
        const Money net = r.debit - r.credit + profit;
        r.debit = net.isPositive() ? net : Money();
        r.credit = net.isNegative() ? -net : Money();
    }
    return rows;
}

Outcome carryForward(Registry& registry, const Database& old, const LoginContext& login,
                     const CarryForwardTarget& target, Progress& progress) {
    // A current period above 12 means December is closed; anything less refuses the carry.
    if (computeCurrentPeriod(old, login.startPeriod) <= 12)
        return Outcome::refusal(QStringLiteral("12月尚未结账,不能进行年度结转"), Title::System,
                                Messages::Icon::Warning);
    if (!userMay(old, login.userNumber, QStringLiteral("审核")))
        return Outcome::refusal(QStringLiteral("权限不够"), Title::System, Messages::Icon::Warning);
    const QString name = target.name.trimmed();
    const QString databaseName = target.databaseName.trimmed();
    if (name.isEmpty() || databaseName.isEmpty())
        return Outcome::refusal(QStringLiteral("请填写新账套的账套名称和数据库名称"), Title::System,
                                Messages::Icon::Warning);
    // The new name must be unregistered; its database name is then checked by the registry's
    // rules.
    if (registry.find(name))
        return Outcome::refusal(QStringLiteral("账套名称“%1”已存在,请换一个名称").arg(name), Title::System,
                                Messages::Icon::Warning);
    if (const QString problem = Registry::databaseNameProblem(databaseName); !problem.isEmpty())
        return Outcome::refusal(problem, Title::Error);
    // A set on a server goes on in a new database on the same server, named after the typed database name.
    ServerAddress nextServer;
    if (old.isServer()) {
        if (const QString problem = ServerAdmin::databaseNameProblem(databaseName); !problem.isEmpty())
            return Outcome::refusal(problem, Title::Error);
        nextServer = old.server();
        nextServer.database = databaseName;
        // On a server, no other registered set may use the database name, and the server must
        // report no database of that name.
        if (registry.database().scalar(QStringLiteral("select count(*) from 账套 where 数据库名称=?"), {databaseName}).toInt() != 0)
            return Outcome::refusal(QStringLiteral("数据库名称“%1”已被其他账套使用,请换一个数据库名称").arg(databaseName),
                                    Title::System, Messages::Icon::Warning);
        if (ServerAdmin::stateOf(nextServer, login.serverPassword) != ServerAdmin::State::NoDatabase)
            return Outcome::refusal(QStringLiteral("服务器上已有数据库 %1,请换一个数据库名称").arg(databaseName),
                                    Title::System, Messages::Icon::Warning);
    }
    const QString path = registry.accountSetPath(databaseName);
    // A file set refuses when a file already sits at the target path, as in an earlier carry whose
    // file was written but not registered.
    if (!old.isServer() && QFileInfo::exists(path))
        return Outcome::refusal(QStringLiteral("文件已存在：%1,请换一个数据库名称").arg(path), Title::System,
                                Messages::Icon::Warning);
    const std::optional<AccountSetEntry> entry = registry.find(login.accountSetName);
    if (!entry) return Outcome::refusal(QStringLiteral("找不到当前账套的登记信息"), Title::Error);
    // The current set's delete password is written into the new set's registry row.
    const QVariant deletePassword = registry.database().scalar(
        QStringLiteral("select 删除密码 from 账套 where 账套名称=?"), {login.accountSetName});

    progress.setValue(5);
    // Balances are computed from the old books before any new database exists, so a failure here
    // leaves nothing to clean up.
    const QVector<OpeningRow> openings = carriedBalances(old, entry->codeLength);
    progress.setValue(30);

    // The new set's books, written in one transaction: master data and settings, assets with the year's
    // depreciation, the opening rows.
    const auto fill = [&](Database& neu) {
        // Everything written into the new books sits in this transaction and is committed only
        // after the opening rows.
        Transaction tx(neu, Transaction::Mode::Immediate);
        // Templates, common summaries and the set's options go on; the trail of changes stays with the old year.
        for (const char* table : {"科目", "项目", "流量", "用户", "打印设置", "资产负债表", "利润表", "现金流量表", "常用凭证",
                                  "常用摘要", "账套选项"})
            copyTable(old, neu, QString::fromUtf8(table));
        progress.setValue(50);
        // Assets carry their opening values plus the year's changes; an asset that was disposed
        // and fully written off is dropped by carryAssetRow.
        const QHash<QString, CarriedAsset> assets = carriedAssets(old);
        copyTable(old, neu, QStringLiteral("资产"), [&](const QStringList& columns, QVector<QVariant>& row) {
            return carryAssetRow(assets, columns, row);
        });
        progress.setValue(70);
        writeOpeningRows(neu, openings);
        tx.commit();
    };
    // The registry row starts the new set at period 1 of the following year, with the old company
    // name and code length.
    const auto addRow = [&](const ServerAddress& server) {
        registry.database().execute(
            QStringLiteral("insert into 账套 (账套名称, 数据库名称, 单位名称, 启用年份, 启用期间, 科目长度, 删除密码, 服务器) "
                           "values (?,?,?,?,?,?,?,?)"),
            {name, databaseName, entry->companyName, entry->startYear + 1, 1, entry->codeLength, deletePassword,
             server.isValid() ? QVariant(server.toText()) : QVariant()});
    };

    if (old.isServer()) {
        // The new database is made here and dropped again on any failure, so a retry finds nothing in the way.
        ServerAdmin::createDatabase(nextServer, login.serverPassword);
        try {
            {
                Database neu = Database::createServer(nextServer, login.serverPassword, Database::Kind::AccountSet);
                fill(neu);
            }
            progress.setValue(85);
            addRow(nextServer);
        } catch (...) {
            try {
                ServerAdmin::dropDatabase(nextServer, login.serverPassword);
            } catch (const DbError&) {
            }
            throw;
        }
        progress.finish();
        return Outcome::success(QStringLiteral("年度结转完成,新账套“%1”(%2年)已建立,请重新登录进入新账套。")
                                    .arg(name)
                                    .arg(entry->startYear + 1),
                                Title::System);
    }

    // The file is written under a .new name, so the real path only ever holds a complete file.
    const QString temp = path + QStringLiteral(".new");
    const auto removeTemp = [&] {
        // The temporary file and its journal side files are removed before the write, clearing
        // what an earlier failed attempt left behind.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(temp + suffix);
    };
    removeTemp();
    try {
        Database neu = Database::create(temp, Database::Kind::AccountSet);
        fill(neu);
        // The new file is made self-contained before it is moved to its final path.
        neu.dialect().makeSelfContained(neu);
    } catch (const DbError&) {
        removeTemp();
        throw;
    }
    progress.setValue(85);
    // QFile::rename does not overwrite an existing file; if it fails, the temporary file is
    // removed and the carry refused.
    if (!QFile::rename(temp, path)) {
        removeTemp();
        return Outcome::refusal(QStringLiteral("无法写入新账套文件：%1").arg(path), Title::Error);
    }
    // Clears any side files that are still left under the temporary name after the rename.
    removeTemp();
    // If registering fails, the new file is removed, so a retry is not refused by the existence
    // check on the path.
    try {
        addRow(ServerAddress());
    } catch (const DbError&) {
        QFile::remove(path);
        throw;
    }
    progress.finish();
    return Outcome::success(QStringLiteral("年度结转完成,新账套“%1”(%2年)已建立,请重新登录进入新账套。")
                                .arg(name)
                                .arg(entry->startYear + 1),
                            Title::System);
}

// Looks for a registered set of the following year with the same company and code length; several
// candidates are resolved toward the names proposeTarget gives.
std::optional<AccountSetEntry> nextYearSet(const Registry& registry, const AccountSetEntry& old) {
    std::optional<AccountSetEntry> found;
    const CarryForwardTarget proposed = proposeTarget(old);
    for (const QString& name : registry.setNames()) {
        const std::optional<AccountSetEntry> e = registry.find(name);
        if (!e || e->startYear != old.startYear + 1 || e->companyName != old.companyName ||
            e->codeLength != old.codeLength)
            continue;
        // Of several, the one under the names the year end proposes.
        if (!found || e->name == proposed.name) found = e;
    }
    return found;
}

Outcome recarryOpening(Registry& registry, const Database& old, const LoginContext& login,
                       const AccountSetEntry& next) {
    if (computeCurrentPeriod(old, login.startPeriod) <= 12)
        return Outcome::refusal(QStringLiteral("12月尚未结账,不能重新结转期初"), Title::System, Messages::Icon::Warning);
    if (!userMay(old, login.userNumber, QStringLiteral("审核")))
        return Outcome::refusal(QStringLiteral("权限不够"), Title::System, Messages::Icon::Warning);
    const std::optional<AccountSetEntry> entry = registry.find(login.accountSetName);
    if (!entry) return Outcome::refusal(QStringLiteral("找不到当前账套的登记信息"), Title::Error);
    // Both results come from the old books before the next year's set is opened.
    const QVector<OpeningRow> openings = carriedBalances(old, entry->codeLength);
    const QHash<QString, CarriedAsset> assets = carriedAssets(old);

    Database neu = registry.openSet(next, login.serverPassword);
    // Every write below shares this transaction; the refusal that follows returns without
    // committing.
    Transaction tx(neu, Transaction::Mode::Immediate);
    // Checked under the write lock: a month of the next year closed meanwhile keeps its openings.
    if (neu.scalar(QStringLiteral("select count(*) from 结账 where 结账期间>0")).toInt() > 0)
        return Outcome::refusal(QStringLiteral("下一年度账套“%1”已有结账的月份,不能重新结转期初。请先在该账套取消结账。")
                                    .arg(next.name),
                                Title::System, Messages::Icon::Warning);
    // Accounts and projects the old year added since are needed by the opening rows.
    for (const auto& [table, key] : {std::pair{QStringLiteral("科目"), QStringLiteral("科目编码")},
                                     std::pair{QStringLiteral("项目"), QStringLiteral("项目编码")}}) {
        // Only codes the next year lacks are copied; its existing accounts and projects are left
        // as they are.
        QSet<QString> present;
        neu.forEach(QStringLiteral("select %1 from %2").arg(key, table), {}, [&](const QSqlQuery& q) {
            present.insert(q.value(0).toString());
            return true;
        });
        copyTable(old, neu, table, [&](const QStringList& columns, QVector<QVariant>& row) {
            return !present.contains(row.at(columns.indexOf(key)).toString());
        });
    }
    replaceOpeningRows(neu, openings);
    // Each asset of the old year: its opening values rewritten, added when the next year lacks it, taken out
    // when it was disposed of and the next year has not used it.
    QSet<QString> present;
    neu.forEach(QStringLiteral("select 资产编码 from 资产"), {}, [&](const QSqlQuery& q) {
        present.insert(q.value(0).toString());
        return true;
    });
    QStringList columns;
    // The insert lists the old year's 资产 columns, and the rows are read with those same columns.
    for (const DbRow& r : old.query(old.dialect().listColumnsSql(), {QStringLiteral("资产")})) columns << r.text(0);
    const QString insert = QStringLiteral("insert into 资产 (%1) values (%2)")
                               .arg(columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    QStringList updates;
    for (const QString& f : kCarriedAssetFields) updates << f + QStringLiteral("=?");
    const QString update = QStringLiteral("update 资产 set %1 where 资产编码=?").arg(updates.join(QLatin1Char(',')));
    for (const DbRow& r : old.query(QStringLiteral("select %1 from 资产").arg(columns.join(QLatin1Char(','))))) {
        QVector<QVariant> row(columns.size());
        for (int i = 0; i < columns.size(); ++i) row[i] = r.value(i);
        const QString code = row.at(columns.indexOf(QStringLiteral("资产编码"))).toString();
        // An asset disposed and written off is deleted from the next year only when no voucher
        // line or depreciation row there refers to it.
        if (!carryAssetRow(assets, columns, row)) {
            const bool used = neu.scalar(QStringLiteral("select (select count(*) from 凭证 where 资产编码=?)+"
                                                        "(select count(*) from 折旧 where 资产编码=?)"),
                                         {code, code})
                                  .toInt() > 0;
            if (!used) neu.execute(QStringLiteral("delete from 资产 where 资产编码=?"), {code});
            continue;
        }
        // An asset missing from the next year is inserted whole, with its carried values already
        // written into the row.
        if (!present.contains(code)) {
            neu.execute(insert, Params(row.begin(), row.end()));
            continue;
        }
        // An existing asset has only the carried fields replaced, its other columns keeping the
        // next year's values; the values follow kCarriedAssetFields and end with the code for the
        // where clause.
        Params values;
        for (const QString& f : kCarriedAssetFields) values << row.at(columns.indexOf(f));
        values << code;
        neu.execute(update, values);
    }
    tx.commit();
    return Outcome::success(QStringLiteral("已重新结转期初:账套“%1”的期初余额、资产和项目已按本年期末数改写。").arg(next.name),
                            Title::System);
}

// True when the target name is not registered yet the registry reports an unregistered set file
// under the database name.
bool isInterruptedCarryForward(const Registry& registry, const CarryForwardTarget& target) {
    return !registry.find(target.name.trimmed()) && registry.isUnregisteredSetFile(target.databaseName);
}

// Registers the target file as the next year's set, starting at period 1 with the current set's
// company and code length.
Outcome registerCarriedSet(Registry& registry, const LoginContext& login, const CarryForwardTarget& target) {
    const std::optional<AccountSetEntry> entry = registry.find(login.accountSetName);
    if (!entry) return Outcome::refusal(QStringLiteral("找不到当前账套的登记信息"), Title::Error);
    const Outcome o = registry.registerExistingSet({target.name, target.databaseName, entry->companyName, QStringLiteral("1"),
                                                    QString::number(entry->startYear + 1),
                                                    QString::number(entry->codeLength)});
    // A refusal from the registry is returned unchanged, and the delete password is then not
    // copied.
    if (!o.ok) return o;
    // The delete password goes with the books, as a whole carry-forward would have written it.
    registry.database().execute(QStringLiteral("update 账套 set 删除密码=(select 删除密码 from 账套 where 账套名称=?) "
                                               "where 账套名称=?"),
                                {login.accountSetName, target.name.trimmed()});
    return Outcome::success(QStringLiteral("已登记新账套“%1”(%2年),请重新登录进入新账套。")
                                .arg(target.name.trimmed())
                                .arg(entry->startYear + 1),
                            Title::System);
}

} // namespace tavrin::YearEnd
