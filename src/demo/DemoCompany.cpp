/*
 * Creates a demo account set and fills a trading company's year into it. createDemoCompany
 * registers the set, opens its database and runs fillDemoBooks. That function first writes
 * sub-accounts, projects, cash-flow items, users, assets and balanced opening rows in one
 * transaction. It then writes twelve months of vouchers through DemoWriter, which saves each one
 * the way the ledger does and tracks monthly profit-and-loss sums. Months 1 to 11 also get
 * depreciation and a profit transfer, are posted and audited, and are closed; December is left
 * open. Numbers supplies the figures in a fixed order, and any DbError deletes the half-built set.
 */
#include "DemoCompany.h"
#include "store/SetOptions.h"
#include "assets/DepreciationTable.h"
#include "ledger/LedgerStore.h"
#include "ledger/MonthClosing.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include "store/EnginePulse.h"
#include "store/PasswordHash.h"
#include <QDate>
#include <QFile>
#include <QHash>
#include <QMap>

namespace tavrin::Demo {

namespace {

// The year's figures must be the same on every machine and in every test run: a small fixed generator.
class Numbers {
public:
    // A whole amount between low and high, in steps of step.
    double between(double low, double high, double step = 10) {
        // A linear congruential step on 64 bits; the product wraps modulo 2^64 by unsigned
        // arithmetic.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the high bits, reduced to six decimal places, so unit lies in [0, 1) and high
        // itself is never returned.
        const double unit = double((m_state >> 33) % 1000000) / 1000000.0;
        // Example: between(1500, 4800, 10) with unit 0.5 gives 1500 + floor(0.5 × 3300 / 10) × 10
        // = 3150. With step 1, between(15, 35, 1) yields 15 to 34.
        return low + std::floor(unit * (high - low) / step) * step;
    }

private:
    // A fixed start makes the sequence repeat, but each figure depends on how many draws came
    // before. Adding, removing or reordering a between() call shifts every later amount.
    quint64 m_state = 20240101;
};

// One line of a demo voucher; asset, flow and primary are codes left empty unless the line needs
// them.
struct Line {
    Line(QString s, QString a, double d = 0, double c = 0)
        : summary(std::move(s)), account(std::move(a)), debit(d), credit(c) {}
    QString summary, account;
    double debit = 0, credit = 0, stockIn = 0, stockOut = 0;
    QString asset, flow, primary;
};

// The four flags are written to 科目's 流量, 资产, 数量 and 主项目 columns in that order.
struct Account {
    const char* code;
    const char* name;
    const char* category;
    bool flow, asset, quantity, primary;
};

// Sub-accounts as a trading company keeps them: banks, customers, suppliers, taxes by kind, wages and
// expenses by kind. The first-level accounts come from the template.
const Account kAccounts[] = {
    {"100201", "工商银行", "资产", true, false, false, false},
    {"100202", "建设银行", "资产", true, false, false, false},
    {"112201", "北京宏达贸易有限公司", "资产", false, false, false, false},
    {"112202", "上海天成商行", "资产", false, false, false, false},
    {"112203", "广州南方百货", "资产", false, false, false, false},
    {"140501", "办公电器", "资产", false, false, true, false},
    {"140502", "数码配件", "资产", false, false, true, false},
    {"220201", "深圳联华电子有限公司", "负债", false, false, false, false},
    {"220202", "杭州恒远科技有限公司", "负债", false, false, false, false},
    {"221101", "工资", "负债", false, false, false, false},
    {"221102", "社会保险费", "负债", false, false, false, false},
    {"222101", "应交增值税", "负债", false, false, false, false},
    {"22210101", "进项税额", "负债", false, false, false, false},
    {"22210102", "销项税额", "负债", false, false, false, false},
    {"22210103", "已交税金", "负债", false, false, false, false},
    {"222102", "应交个人所得税", "负债", false, false, false, false},
    {"222103", "应交城市维护建设税", "负债", false, false, false, false},
    {"222104", "应交教育费附加", "负债", false, false, false, false},
    {"310415", "未分配利润", "权益", false, false, false, false},
    {"500101", "办公电器销售收入", "收入", false, false, false, true},
    {"500102", "数码配件销售收入", "收入", false, false, false, true},
    {"540101", "办公电器销售成本", "损益", false, false, false, false},
    {"540102", "数码配件销售成本", "损益", false, false, false, false},
    {"540303", "城市维护建设税", "损益", false, false, false, false},
    {"540310", "教育费附加", "损益", false, false, false, false},
    // The sub-accounts the income statement's 其中 lines name keep the layout's codes (560102 is line 13);
    // the company's own follow them.
    {"560102", "广告费和业务宣传费", "损益", false, false, false, false},
    {"560103", "销售部工资", "损益", false, false, false, false},
    {"560104", "运输费", "损益", false, false, false, false},
    {"560204", "行政部工资", "损益", false, false, false, false},
    {"560205", "社会保险费", "损益", false, false, false, false},
    {"560206", "折旧费", "损益", false, false, false, false},
    {"560207", "房租", "损益", false, false, false, false},
    {"560208", "办公费", "损益", false, false, false, false},
    {"560302", "手续费", "损益", false, false, false, false},
};

// Stock items: average cost and selling price of one unit.
struct Goods {
    const char* stockAccount;
    const char* revenueAccount;
    const char* costAccount;
    double unitCost;
    double unitPrice;
};
// The unit costs match the opening stock values written below (90 × 1800 and 600 × 120), and sales
// cost out at the same fixed cost.
const Goods kGoods[] = {{"140501", "500101", "540101", 1800, 3000}, {"140502", "500102", "540102", 120, 260}};

// Sales pick a customer by s % 3; purchases pick a supplier by m % 2, and payments go to the other
// one.
const char* const kCustomers[] = {"112201", "112202", "112203"};
const char* const kSuppliers[] = {"220201", "220202"};

struct Asset {
    const char* code;
    const char* name;
    const char* unit;
    double cost;
    // Useful life in months; salvage is a rate of cost.
    double months; // useful life
    double salvage;
};
// Bought at the start of December two years before the demo's year: a year of straight-line depreciation
// (the month of entry takes none) lies before the books start.
const Asset kAssets[] = {
    {"A001", "厢式货车", "辆", 180000, 60, 0.05},
    {"A002", "办公电脑", "台", 48000, 36, 0.05},
    {"A003", "复印机", "台", 24000, 60, 0.05},
    {"A004", "仓库货架", "套", 36000, 120, 0.05},
};
constexpr int kMonthsBeforeTheYear = 12;
double depreciatedBeforeTheYear(const Asset& a) {
    // Straight-line over the depreciable part for twelve months. A001: 180000 × 0.95 / 60 × 12 =
    // 34200; the four assets together give 57380.
    return round2(a.cost * (1 - a.salvage) / a.months * kMonthsBeforeTheYear);
}

// Keeps a voucher number counter per month, the flow items by code, and per month the net debit of
// every profit-and-loss account and project pair.
class DemoWriter {
public:
    DemoWriter(Database& db, int year) : m_db(db), m_year(year) {}

    // The item of that exact name: a fragment such as "其他" matches 收到其他… before 支付其他…, which put
    // the bank's payments among the receipts.
    QString flow(const QString& name) const {
        // The map holds code → name, so the search walks the values; a missing name throws, which
        // makes createDemoCompany delete the set.
        for (auto it = m_flows.constBegin(); it != m_flows.constEnd(); ++it)
            if (it.value() == name) return it.key();
        throw DbError(QStringLiteral("演示账套缺少现金流量项目“%1”").arg(name));
    }

    // Must run after the flow items are committed and before any flow() lookup.
    void loadFlows() {
        m_flows.clear();
        m_db.forEach(QStringLiteral("select 流量编码, 流量名称 from 流量 order by 流量编码"), {}, [&](const QSqlQuery& q) {
            m_flows.insert(q.value(0).toString(), q.value(1).toString());
            return true;
        });
    }

    // One voucher of the month, saved by the ledger as 张制单 saves it, with every check a typed voucher
    // gets. Posting and auditing follow for the whole month (markMonth).
    void voucher(int month, int day, const QVector<Line>& lines, bool /*audited*/, int attachments = 1) {
        Voucher v;
        // Numbers restart at 1 in each month, since a missing month key reads as 0.
        v.number = ++m_numbers[month];
        v.numberTyped = true;
        // The day is clamped to the month's length: 31 becomes 28 or 29 in February, 30 in April.
        v.date = QDate(m_year, month, std::min(day, QDate(m_year, month, 1).daysInMonth()));
        v.attachments = attachments;
        for (const Line& l : lines) {
            LedgerLine x;
            x.row = int(v.lines.size()) + 1;
            x.summary = l.summary;
            x.accountCode = l.account;
            x.debit = Money::fromStored(round2(l.debit));
            x.credit = Money::fromStored(round2(l.credit));
            x.stockIn = l.stockIn;
            x.stockOut = l.stockOut;
            x.assetCode = l.asset;
            x.flowCode = l.flow;
            x.primaryCode = l.primary;
            v.lines << x;
            // Keyed as account|primary so the transfer can reverse each account per region; the
            // transfer must come after all of the month's other vouchers to see them.
            if (isProfitAndLoss(l.account)) m_profit[month][l.account + QLatin1Char('|') + l.primary] += l.debit - l.credit;
        }
        // Every voucher is saved as user 002; a failed save throws with the ledger's message.
        const SaveResult saved = saveVoucher(m_db, v, user(QStringLiteral("002"), month));
        if (!saved.outcome.ok) throw DbError(saved.outcome.text);
    }

    // 李记账 posts and 王审核 audits the month, as the batch commands do.
    void markMonth(int month) {
        // Posting by user 003 comes before auditing by user 004.
        for (const auto& [mark, number] : {std::pair{Mark::Post, "003"}, std::pair{Mark::Audit, "004"}}) {
            const BatchResult r = markPeriod(m_db, mark, month, user(QString::fromLatin1(number), month));
            if (!r.outcome.ok) throw DbError(r.outcome.text);
        }
    }

    // The month's profit transfer: every revenue and expense balance of the month to 本年利润.
    void transferProfit(int month, bool audited) {
        QVector<Line> lines;
        double total = 0;
        const auto& balances = m_profit[month];
        for (auto it = balances.constBegin(); it != balances.constEnd(); ++it) {
            const double net = round2(it.value());
            if (!isNonZero(net)) continue;
            const QStringList key = it.key().split(QLatin1Char('|'));
            Line l{QStringLiteral("结转本期损益"), key.at(0)};
            l.primary = key.at(1);
            (net > 0 ? l.credit : l.debit) = std::fabs(net);
            lines << l;
            total += net;
        }
        Line profit{QStringLiteral("结转本期损益"), QStringLiteral("3103")};
        (total > 0 ? profit.debit : profit.credit) = std::fabs(round2(total));
        lines << profit;
        // Day 31 is clamped to the month's end; the transfer carries no attachments.
        voucher(month, 31, lines, audited, 0);
    }

private:
    LedgerUser user(const QString& number, int month) const { return {number, m_year, 1, month}; }
    // Any code starting with 5 counts as profit and loss, including revenue accounts.
    static bool isProfitAndLoss(const QString& code) { return code.startsWith(QLatin1Char('5')); }

    Database& m_db;
    int m_year;
    QMap<QString, QString> m_flows;
    QHash<int, int> m_numbers;
    QHash<int, QMap<QString, double>> m_profit;
};

// These must equal item names in 流量 exactly, since flow() matches the whole name.
const QString kSalesReceipt = QStringLiteral("销售产成品、商品、提供劳务收到的现金");
const QString kPurchasePayment = QStringLiteral("购买原材料、商品、接受劳务支付的现金");
const QString kWagesPayment = QStringLiteral("支付的职工薪酬");
const QString kTaxPayment = QStringLiteral("支付的税费");
const QString kOtherPayment = QStringLiteral("支付其他与经营活动有关的现金");

// Written only when 流量 is empty, with codes 01 to 07 in list order.
const QStringList kDefaultFlows = {
    QStringLiteral("销售产成品、商品、提供劳务收到的现金"), QStringLiteral("购买原材料、商品、接受劳务支付的现金"),
    QStringLiteral("支付的职工薪酬"), QStringLiteral("支付的税费"), QStringLiteral("支付其他与经营活动有关的现金"),
    QStringLiteral("购建固定资产、无形资产和其他非流动资产支付的现金"), QStringLiteral("吸收投资者投资收到的现金")};

} // namespace

QString setName() { return QStringLiteral("演示账套"); }
QString databaseName() { return QStringLiteral("demo"); }

QVector<DemoUser> users() {
    return {{QStringLiteral("002"), QStringLiteral("张制单"), QStringLiteral("123"), QStringLiteral("制单")},
            {QStringLiteral("003"), QStringLiteral("李记账"), QStringLiteral("123"), QStringLiteral("记账")},
            {QStringLiteral("004"), QStringLiteral("王审核"), QStringLiteral("123"), QStringLiteral("审核")}};
}

QString loginHint() {
    return QStringLiteral("演示账套的用户：张制单(制单)、李记账(记账)、王审核(审核)，密码均为 123；超级管理员密码为空。");
}

void fillDemoBooks(Database& db, int year, Progress& progress) {
    Numbers n;
    DemoWriter w(db, year);
    {
        // Only the setup is inside this transaction; the monthly vouchers are saved after it
        // commits.
        Transaction tx(db, Transaction::Mode::Immediate);
        for (const Account& a : kAccounts)
            db.execute(QStringLiteral("insert into 科目 (科目编码,科目名称,科目类别,流量,资产,数量,发票,主项目,次项目,凭证显示) "
                                      "values (?,?,?,?,?,?,0,?,0,'')"),
                       {QString::fromUtf8(a.code), QString::fromUtf8(a.name), QString::fromUtf8(a.category), a.flow ? 1 : 0,
                        a.asset ? 1 : 0, a.quantity ? 1 : 0, a.primary ? 1 : 0});
        // Depreciation lines carry the asset's code.
        db.execute(QStringLiteral("update 科目 set 资产=1 where 科目编码 in ('1601','1602')"));
        db.execute(QStringLiteral("insert into 项目 (项目编码, 项目名称) values ('P01','华北大区'),('P02','华东大区'),('P03','华南大区')"));
        if (db.scalar(QStringLiteral("select count(*) from 流量")).toInt() == 0)
            for (int i = 0; i < kDefaultFlows.size(); ++i)
                db.execute(QStringLiteral("insert into 流量 (流量编码, 流量名称) values (?, ?)"),
                           {QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), kDefaultFlows.at(i)});
        int step = 1;
        for (const DemoUser& u : users()) {
            // Each hash takes a noticeable moment on purpose: the bar moves between them.
            db.execute(QStringLiteral("insert into 用户 (编号, 用户, 密码, 权限) values (?,?,?,?)"),
                       {u.number, u.name, PasswordHash::hash(u.password), u.right});
            // The bar steps by two per user (3, 5, 7) before the setup ends at 10.
            progress.setValue(step += 2);
        }

        // Opening balances: what the company brought into the year.
        QVector<OpeningRow> openingRows;
        Money assetsCost, assetsDepreciation;
        for (const Asset& a : kAssets) {
            const double depreciated = depreciatedBeforeTheYear(a);
            db.execute(QStringLiteral("insert into 资产 (资产编码,资产名称,计量单位,数量,入账日期,年初原值,年初折旧,年初工作量,"
                                      "总月份,残值率,折旧码,备注) values (?,?,?,1,?,?,?,0,?,?,1,'')"),
                       {QString::fromUtf8(a.code), QString::fromUtf8(a.name), QString::fromUtf8(a.unit),
                        QDate(year - 2, 12, 1).toString(Qt::ISODate), a.cost, depreciated, a.months, a.salvage});
            // Each asset adds its cost as a 1601 debit and its prior depreciation as a 1602
            // credit, both under its asset code.
            OpeningRow cost{QStringLiteral("1601"), QString::fromUtf8(a.code), {}, {}};
            cost.debit = Money::fromStored(a.cost);
            OpeningRow written{QStringLiteral("1602"), QString::fromUtf8(a.code), {}, {}};
            written.credit = Money::fromStored(depreciated);
            openingRows << cost << written;
            assetsCost += cost.debit;
            assetsDepreciation += written.credit;
        }
        const auto opening = [&](const char* account, Money debit, Money credit, double stock = 0) {
            OpeningRow r{QString::fromUtf8(account), {}, {}, {}};
            r.debit = debit;
            r.credit = credit;
            r.stockIn = stock;
            openingRows << r;
        };
        // Whole yuan to Money via cents: yuan(8000) is 800000 cents.
        const auto yuan = [](qint64 whole) { return Money::fromCents(whole * 100); };
        opening("1001", yuan(8000), {});
        opening("100201", yuan(420000), {});
        opening("100202", yuan(150000), {});
        opening("112201", yuan(56500), {});
        opening("140501", yuan(90 * 1800), {}, 90);
        opening("140502", yuan(600 * 120), {}, 600);
        opening("220201", {}, yuan(45200));
        opening("221101", {}, yuan(21000));
        opening("222102", {}, yuan(600));
        const Money assetsNet = assetsCost - assetsDepreciation;
        const Money total = yuan(8000 + 420000 + 150000 + 56500 + 90 * 1800 + 600 * 120) + assetsNet;
        const Money liabilities = yuan(45200 + 21000 + 600);
        opening("3001", {}, yuan(800000));
        // The balancing figure. Assets are 868500 in cash, receivables and stock plus the net
        // fixed assets 288000 − 57380 = 230620, so 1099120. Less liabilities of 66800 and capital
        // of 800000, that leaves 232320.
        opening("310415", {}, total - liabilities - yuan(800000));
        writeOpeningRows(db, openingRows);
        tx.commit();
    }
    w.loadFlows();
    progress.setValue(10);

    // Running stock quantities, starting from the opening stock, so a sale never takes more than
    // is on hand.
    QHash<QString, double> stock{{QStringLiteral("140501"), 90}, {QStringLiteral("140502"), 600}};
    for (int m = 1; m <= 12; ++m) {
        const bool audited = m < 12;
        // Purchases with input VAT, on credit.
        for (const Goods& g : kGoods) {
            // The dearer item is bought 15 to 34 at a time, the cheaper 100 to 299; input VAT is
            // 13% of cost.
            const double qty = n.between(g.unitCost > 1000 ? 15 : 100, g.unitCost > 1000 ? 35 : 300, 1);
            const double cost = qty * g.unitCost, vat = round2(cost * 0.13);
            const QString supplier = QString::fromUtf8(kSuppliers[m % 2]);
            Line in{QStringLiteral("采购入库"), QString::fromUtf8(g.stockAccount), cost};
            in.stockIn = qty;
            w.voucher(m, 3, {in, Line{QStringLiteral("进项税额"), QStringLiteral("22210101"), vat},
                             Line{QStringLiteral("采购货款"), supplier, 0, cost + vat}},
                      audited, 2);
            stock[QString::fromUtf8(g.stockAccount)] += qty;
        }
        // Sales with output VAT to the regions' customers, and their cost.
        for (int s = 0; s < 4; ++s) {
            const Goods& g = kGoods[s % 2];
            const QString account = QString::fromUtf8(g.stockAccount);
            // At most stock − 1 units are sold, so at least one stays: stock 20 with a draw of 16
            // sells 16; stock 10 with a draw of 16 sells 9.
            const double qty = std::min(stock[account] - 1, n.between(g.unitCost > 1000 ? 6 : 50, g.unitCost > 1000 ? 16 : 140, 1));
            const double revenue = qty * g.unitPrice, vat = round2(revenue * 0.13);
            const QString customer = QString::fromUtf8(kCustomers[s % 3]);
            Line sale{QStringLiteral("销售商品"), QString::fromUtf8(g.revenueAccount), 0, revenue};
            // Regions cycle with s: sales 0 to 3 get P01, P02, P03, P01.
            sale.primary = QStringLiteral("P0%1").arg(s % 3 + 1);
            // Sales fall on days 8, 13, 18 and 23, their receipts four days later on 12, 17, 22
            // and 27.
            w.voucher(m, 8 + 5 * s,
                      {Line{QStringLiteral("销售商品"), customer, revenue + vat}, sale,
                       Line{QStringLiteral("销项税额"), QStringLiteral("22210102"), 0, vat}},
                      audited, 2);
            Line out{QStringLiteral("结转销售成本"), account, 0, qty * g.unitCost};
            out.stockOut = qty;
            w.voucher(m, 8 + 5 * s, {Line{QStringLiteral("结转销售成本"), QString::fromUtf8(g.costAccount), qty * g.unitCost}, out},
                      audited);
            stock[account] -= qty;
            // The customer pays most of it within the month.
            const double paid = round2((revenue + vat) * 0.9);
            Line bank{QStringLiteral("收到货款"), QStringLiteral("100201"), paid};
            bank.flow = w.flow(kSalesReceipt);
            w.voucher(m, 12 + 5 * s, {bank, Line{QStringLiteral("收到货款"), customer, 0, paid}}, audited);
        }
        // Suppliers are paid.
        {
            const double paid = n.between(55000, 80000, 100);
            Line bank{QStringLiteral("支付货款"), QStringLiteral("100201"), 0, paid};
            bank.flow = w.flow(kPurchasePayment);
            w.voucher(m, 20, {Line{QStringLiteral("支付货款"), QString::fromUtf8(kSuppliers[(m + 1) % 2]), paid}, bank}, audited);
        }
        // Wages and social insurance of the month, paid the month after (the opening balance is December's).
        const double sales = 12000, admin = 9000, insurance = round2((sales + admin) * 0.16);
        w.voucher(m, 25,
                  {Line{QStringLiteral("计提工资"), QStringLiteral("560103"), sales},
                   Line{QStringLiteral("计提工资"), QStringLiteral("560204"), admin},
                   Line{QStringLiteral("计提工资"), QStringLiteral("221101"), 0, sales + admin}},
                  audited);
        w.voucher(m, 25,
                  {Line{QStringLiteral("计提社会保险费"), QStringLiteral("560205"), insurance},
                   Line{QStringLiteral("计提社会保险费"), QStringLiteral("221102"), 0, insurance}},
                  audited);
        {
            // 21000 is paid against the 221101 balance with 600 withheld as income tax, so the
            // bank pays 20400. In January these match the opening 221101 and 222102 balances.
            Line bank{QStringLiteral("发放上月工资"), QStringLiteral("100201"), 0, 21000 - 600};
            bank.flow = w.flow(kWagesPayment);
            w.voucher(m, 10, {Line{QStringLiteral("发放上月工资"), QStringLiteral("221101"), 21000}, bank,
                              Line{QStringLiteral("代扣个人所得税"), QStringLiteral("222102"), 0, 600}},
                      audited);
            Line tax{QStringLiteral("缴纳个人所得税及社会保险费"), QStringLiteral("100201"), 0, 600 + insurance};
            tax.flow = w.flow(kTaxPayment);
            w.voucher(m, 15, {Line{QStringLiteral("缴纳个人所得税"), QStringLiteral("222102"), 600},
                              Line{QStringLiteral("缴纳社会保险费"), QStringLiteral("221102"), insurance}, tax},
                      audited);
        }
        // Rent, transport, advertising and office costs from the bank; bank charges.
        {
            // Advertising falls only in months 3, 6, 9 and 12; in other months its draw is
            // skipped, which changes the figures drawn after it.
            const double transport = n.between(1500, 4800, 10), advertising = m % 3 == 0 ? n.between(5000, 12000, 100) : 0;
            const double office = n.between(600, 2200, 10), rent = 8000, fees = n.between(40, 180, 1);
            QVector<Line> lines{Line{QStringLiteral("支付房租"), QStringLiteral("560207"), rent},
                                Line{QStringLiteral("支付运输费"), QStringLiteral("560104"), transport},
                                Line{QStringLiteral("购买办公用品"), QStringLiteral("560208"), office}};
            if (advertising > 0) lines << Line{QStringLiteral("支付广告费"), QStringLiteral("560102"), advertising};
            Line bank{QStringLiteral("支付费用"), QStringLiteral("100201"), 0, rent + transport + office + advertising};
            bank.flow = w.flow(kOtherPayment);
            lines << bank;
            w.voucher(m, 18, lines, audited, 4);
            Line charge{QStringLiteral("银行手续费"), QStringLiteral("100202"), 0, fees};
            charge.flow = w.flow(kOtherPayment);
            w.voucher(m, 28, {Line{QStringLiteral("银行手续费"), QStringLiteral("560302"), fees}, charge}, audited);
        }
        // Cash drawn for petty expenses.
        {
            Line cash{QStringLiteral("提取备用金"), QStringLiteral("1001"), 3000};
            Line bank{QStringLiteral("提取备用金"), QStringLiteral("100201"), 0, 3000};
            w.voucher(m, 5, {cash, bank}, audited);
            Line spend{QStringLiteral("零星办公支出"), QStringLiteral("1001"), 0, 2800};
            spend.flow = w.flow(kOtherPayment);
            w.voucher(m, 22, {Line{QStringLiteral("零星办公支出"), QStringLiteral("560208"), 2800}, spend}, audited);
        }
        // Last month's VAT paid, with its city tax and education surcharge.
        if (m > 1) {
            // Example: a VAT draw of 5000 gives city tax 350 and education surcharge 150, so the
            // bank pays 5500.
            const double vat = n.between(3000, 9000, 10), city = round2(vat * 0.07), edu = round2(vat * 0.03);
            Line bank{QStringLiteral("缴纳上月增值税及附加"), QStringLiteral("100201"), 0, vat + city + edu};
            bank.flow = w.flow(kTaxPayment);
            w.voucher(m, 15,
                      {Line{QStringLiteral("缴纳增值税"), QStringLiteral("22210103"), vat},
                       Line{QStringLiteral("城市维护建设税"), QStringLiteral("540303"), city},
                       Line{QStringLiteral("教育费附加"), QStringLiteral("540310"), edu}, bank},
                      audited);
        }
        // Depreciation as the depreciation table computes, saves and books it, then the month's profit
        // transfer. December's are left to the user (折旧表, then 期末 > 结转损益).
        if (m < 12) {
            // Depreciation is loaded, computed and saved for the month before its voucher is
            // built; each failed save outcome throws.
            DepreciationSheet sheet = loadDepreciation(db, year, m);
            computeDepreciation(sheet);
            for (const Outcome& o : saveDepreciation(db, sheet, m))
                if (!o.ok) throw DbError(o.text);
            QVector<Line> lines;
            for (const DraftLine& d : depreciationVoucher(sheet, QStringLiteral("560206"))) {
                Line l{d.summary, d.accountCode, d.debit, d.credit};
                l.asset = d.assetCode;
                lines << l;
            }
            w.voucher(m, 31, lines, audited, 0);
            // Comes after the depreciation voucher so 560206 is in the month's transfer, and
            // before markMonth so the transfer is posted and audited too.
            w.transferProfit(m, audited);
            w.markMonth(m);
        }
        // Months move the bar from 16 to 82.
        progress.setValue(10 + 6 * m);
        if (m < 12) {
            // Months 1 to 11 are closed only after they have been posted and audited.
            const Outcome closed = Closing::closeMonth(db, m, 1, {}, QStringLiteral("004"));
            if (!closed.ok) throw DbError(closed.text);
        }
    }
    // The three users work apart: nobody audits what he prepared himself.
    SetOptions::setOn(db, SetOptions::kSeparateAudit, true);
    progress.setValue(95);
}

Outcome createDemoCompany(Registry& registry, int year, Progress& progress) {
    // An existing demo set is refused with an information message rather than rebuilt.
    if (registry.find(setName()))
        return Outcome::refusal(QStringLiteral("演示账套已存在，请直接登录“%1”").arg(setName()), Title::System,
                                Messages::Icon::Information);
    const Outcome created = registry.createSet({setName(), databaseName(), QStringLiteral("华新商贸有限公司"),
                                                QStringLiteral("1"), QString::number(year), QStringLiteral("4")});
    // A failed registration is returned as it is; nothing was opened.
    if (!created.ok) return created;
    try {
        Database db = Database::open(registry.accountSetPath(databaseName()), Database::Kind::AccountSet);
        // Between the demo's own steps the engine's pulses show the bar again, so the window stays painted.
        int at = 0;
        // Records the last percent so the engine's pulses can redraw the bar at the same value.
        FunctionProgress steps([&](int percent) { progress.setValue(at = percent); });
        // The pulse lives until the checkpoint ends, covering every write of the demo.
        EnginePulse pulse(db, [&] { progress.setValue(at); });
        fillDemoBooks(db, year, steps);
        db.dialect().checkpoint(db);
    } catch (const DbError&) {
        // Half a demo helps nobody: the set goes again.
        registry.deleteSet(setName(), QString());
        progress.finish();
        throw;
    }
    progress.finish();
    return Outcome::success(QStringLiteral("演示账套已建立。\n%1").arg(loginHint()), Title::System);
}

} // namespace tavrin::Demo
