/*
 * Checks PinyinInitials. of() gives the lower-case pinyin initials of a name. startsWith() tells
 * whether typed letters are a prefix of the initials under any reading of the name's characters,
 * ignoring case. isInitials() tells whether typed text looks like initials at all. The chart table
 * fixes the single spelling of() must give, including the word reading of polyphonic characters.
 * The matching rows show that typing accepts the other readings too.
 */
#include "platform/PinyinInitials.h"
#include <QTest>

using namespace tavrin;

class PinyinInitialsTest : public QObject {
    Q_OBJECT
private slots:
    // Every first-level account of the template chart and every sub-account of the demo company, with the
    // initials a bookkeeper types for it. The per-character reading alone got 银行, 商行 and 长期 wrong.
    void chartAndDemoAccounts() {
        // Plain C strings keep the table compact; the name is converted from UTF-8 and the ASCII
        // initials from Latin-1.
        struct Case {
            const char* name;
            const char* initials;
        };
        const Case cases[] = {
        {"库存现金", "kcxj"},
        {"银行存款", "yhck"},
        {"其他货币资金", "qthbzj"},
        {"短期投资", "dqtz"},
        {"应收票据", "yspj"},
        {"应收账款", "yszk"},
        {"预付账款", "yfzk"},
        {"应收股利", "ysgl"},
        {"应收利息", "yslx"},
        {"其他应收款", "qtysk"},
        {"材料采购", "clcg"},
        {"在途物资", "ztwz"},
        {"原材料", "ycl"},
        {"材料成本差异", "clcbcy"},
        {"库存商品", "kcsp"},
        {"商品进销差价", "spjxcj"},
        {"委托加工物资", "wtjgwz"},
        {"周转材料", "zzcl"},
        {"消耗性生物资产", "xhxswzc"},
        {"长期债券投资", "cqzqtz"},
        {"长期股权投资", "cqgqtz"},
        {"固定资产", "gdzc"},
        {"累计折旧", "ljzj"},
        {"在建工程", "zjgc"},
        {"工程物资", "gcwz"},
        {"固定资产清理", "gdzcql"},
        {"生产性生物资产", "scxswzc"},
        {"生产性生物资产累计折旧", "scxswzcljzj"},
        {"无形资产", "wxzc"},
        {"累计摊销", "ljtx"},
        {"长期待摊费用", "cqdtfy"},
        {"待处理财产损溢", "dclccsy"},
        {"短期借款", "dqjk"},
        {"应付票据", "yfpj"},
        {"应付账款", "yfzk"},
        {"预收账款", "yszk"},
        {"应付职工薪酬", "yfzgxc"},
        {"应交税费", "yjsf"},
        {"应付利息", "yflx"},
        {"应付利润", "yflr"},
        {"其他应付款", "qtyfk"},
        {"递延收益", "dysy"},
        {"长期借款", "cqjk"},
        {"长期应付款", "cqyfk"},
        {"实收资本", "sszb"},
        {"资本公积", "zbgj"},
        {"盈余公积", "yygj"},
        {"本年利润", "bnlr"},
        {"利润分配", "lrfp"},
        {"生产成本", "sccb"},
        {"制造费用", "zzfy"},
        {"研发支出", "yfzc"},
        {"工程施工", "gcsg"},
        {"机械作业", "jxzy"},
        {"主营业务收入", "zyywsr"},
        {"其他业务收入", "qtywsr"},
        {"投资收益", "tzsy"},
        {"营业外收入", "yywsr"},
        {"主营业务成本", "zyywcb"},
        {"其他业务成本", "qtywcb"},
        {"税金及附加", "sjjfj"},
        {"销售费用", "xsfy"},
        {"管理费用", "glfy"},
        {"财务费用", "cwfy"},
        {"营业外支出", "yywzc"},
        {"所得税费用", "sdsfy"},
        {"上海天成商行", "shtcsh"},
        {"办公电器", "bgdq"},
        {"办公电器销售成本", "bgdqxscb"},
        {"办公电器销售收入", "bgdqxssr"},
        {"办公费", "bgf"},
        {"北京宏达贸易有限公司", "bjhdmyyxgs"},
        {"工商银行", "gsyh"},
        {"工资", "gz"},
        {"已交税金", "yjsj"},
        {"广告费", "ggf"},
        {"广州南方百货", "gznfbh"},
        {"应交个人所得税", "yjgrsds"},
        {"应交城市维护建设税", "yjcswhjss"},
        {"应交增值税", "yjzzs"},
        {"应交教育费附加", "yjjyffj"},
        {"建设银行", "jsyh"},
        {"房租", "fz"},
        {"折旧费", "zjf"},
        {"数码配件", "smpj"},
        {"数码配件销售成本", "smpjxscb"},
        {"数码配件销售收入", "smpjxssr"},
        {"未分配利润", "wfplr"},
        {"杭州恒远科技有限公司", "hzhykjyxgs"},
        {"深圳联华电子有限公司", "szlhdzyxgs"},
        {"社会保险费", "shbxf"},
        {"行政部工资", "xzbgz"},
        {"运输费", "ysf"},
        {"进项税额", "jxse"},
        {"销售部工资", "xsbgz"},
        {"销项税额", "xxse"},
        };
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.name);
            QCOMPARE(PinyinInitials::of(name), QString::fromLatin1(c.initials));
            // The same initials typed in upper case must also match. QVERIFY2 prints the name when
            // a row fails.
            QVERIFY2(PinyinInitials::startsWith(name, QString::fromLatin1(c.initials).toUpper()), c.name);
        }
    }

    void matching_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // 行 may be typed as h or x, and 长 as c or z. Only a prefix counts, so letters taken from
        // the middle fail, and so does typing more letters than the name has.
        QTest::newRow("bank") << QStringLiteral("银行存款") << "yhck" << true;
        QTest::newRow("bank by the other reading of 行") << QStringLiteral("银行存款") << "yxck" << true;
        QTest::newRow("prefix") << QStringLiteral("社会保险费") << "shbx" << true;
        QTest::newRow("not inside") << QStringLiteral("管理费用") << "fy" << false;
        QTest::newRow("longer than the name") << QStringLiteral("工资") << "gzz" << false;
        QTest::newRow("long-term by either reading") << QStringLiteral("长期借款") << "zqjk" << true;
        // Punctuation adds no letter, while Latin letters and digits stand for themselves.
        QTest::newRow("punctuation skipped") << QStringLiteral("管理费用-社会保险费") << "glfysh" << true;
        QTest::newRow("latin letters and digits") << QStringLiteral("A股账户2号") << "agzh2" << true;
        // Empty typed text matches nothing, although it is a prefix of every name.
        QTest::newRow("empty typed") << QStringLiteral("银行存款") << "" << false;
    }
    void matching() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(PinyinInitials::startsWith(name, typed), matches);
    }

    void whatLooksLikeInitials() {
        // Only letters are accepted, in either case; digits, Chinese characters, spaces and empty
        // text are refused.
        QVERIFY(PinyinInitials::isInitials(QStringLiteral("yhck")));
        QVERIFY(PinyinInitials::isInitials(QStringLiteral("Glfy")));
        QVERIFY(!PinyinInitials::isInitials(QStringLiteral("1002")));
        QVERIFY(!PinyinInitials::isInitials(QStringLiteral("银行")));
        QVERIFY(!PinyinInitials::isInitials(QStringLiteral("y h")));
        QVERIFY(!PinyinInitials::isInitials(QString()));
    }
};

QTEST_GUILESS_MAIN(PinyinInitialsTest)
#include "PinyinInitialsTest.moc"
