#pragma once
// Assets, workloads and depreciation rows written straight into an account set for asset tests.
#include "store/Database.h"

namespace tavrin::test {

struct AssetRow {
    QString code;
    QString name;
    int method = 1;
    double life = 60;
    double rate = 0.05;
    QVariant entryDate = {}; // NULL: an asset of the register
    double openingGross = 0;
    double openingDepreciation = 0;
    double openingWorkload = 0;
};

inline void addAsset(Database& db, const AssetRow& a) {
    db.execute(QStringLiteral("insert into 资产 (资产编码,资产名称,计量单位,数量,入账日期,年初原值,年初折旧,年初工作量,"
                              "总月份,残值率,折旧码,备注) values (?,?,'台',1,?,?,?,?,?,?,?,'')"),
               {a.code, a.name, a.entryDate, a.openingGross, a.openingDepreciation, a.openingWorkload, a.life,
                a.rate, a.method});
}

// A voucher line of the year 2008 carrying an asset code.
inline void addAssetLine(Database& db, const QString& account, const QString& asset, const QString& date,
                         double debit, double credit, int number = 1) {
    db.execute(QStringLiteral("insert into 凭证 (凭证编号,入账日期,凭证摘要,科目编码,借方金额,贷方金额,资产编码,制单编号) "
                              "values (?,?,'摘要',?,?,?,?,'001')"),
               {number, date, account, debit, credit, asset});
}

inline void addWorkload(Database& db, const QString& asset, int period, double workload) {
    db.execute(QStringLiteral("insert into 工作量 (资产编码,折旧期间,月工作量) values (?,?,?)"), {asset, period, workload});
}

inline void addDepreciation(Database& db, const QString& asset, int period, double amount) {
    db.execute(QStringLiteral("insert into 折旧 (资产编码,折旧期间,月折旧) values (?,?,?)"), {asset, period, amount});
}

} // namespace tavrin::test
