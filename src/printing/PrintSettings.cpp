/*
 * Reads, checks and writes the single row id '1' of 打印设置. printSettingFields() fixes the order of
 * the twelve columns, and the query results, the pointer tables into PrintSettings and the UPDATE
 * all use that order. Loading gives either texts for the window or numbers for printing, with
 * defaults kept where a column is null. Saving refuses bad input field by field, then checks that
 * the form fits the paper, before one UPDATE stores all thirteen columns.
 */
#include "PrintSettings.h"
#include "VoucherLayout.h"
#include "platform/PaperSizes.h"
#include "platform/Amount.h"
#include "platform/Titles.h"
#include <cmath>

namespace tavrin {

namespace {
// The edit box name is the field name plus "编辑框". The label may differ from the field, as for
// index 5.
PrintSettingField def(const char* field, const char* label, double value) {
    const QString f = QString::fromUtf8(field);
    return {f, f + QStringLiteral("编辑框"), QString::fromUtf8(label), value};
}

// Positions in printSettingFields().
constexpr int kLinesPerPage = 10;
constexpr int kPaperCode = 11;

// Every stored number becomes an int through truncateToInt, both when loaded and when checked
// before saving.
int cut(double v) { return truncateToInt(v); }
} // namespace

// A function-local static is built once, on first use.
const std::array<PrintSettingField, 12>& printSettingFields() {
    static const std::array<PrintSettingField, 12> fields = {
        def("记录合计行高", "记录合计行高", 85), def("记账凭证行高", "记账凭证行高", 90),
        def("单位名称行高", "单位名称行高", 60), def("日期行高", "日期行高", 60),
        def("科目摘要行高", "科目摘要行高", 85), def("记账复核行高", "记账审核行高", 100),
        def("上边距", "上边距", 0),             def("下边距", "下边距", 0),
        def("左边距", "左边距", 100),           def("右边距", "右边距", 50),
        def("记录行数", "记录行数", 5),         def("纸张类型", "纸张类型", 1091)};
    return fields;
}

namespace {
// Selects the twelve fields in their fixed order, then 金额线 as column 12. Columns are later read by
// position, so this order must not change.
QString selectSql() {
    QStringList names;
    for (const PrintSettingField& f : printSettingFields())
        names << f.field;
    names << QStringLiteral("金额线");
    return QStringLiteral("select %1 from 打印设置 where id='1'").arg(names.join(QLatin1Char(',')));
}
} // namespace

// A null column gives an empty box text; other values are formatted with numberText.
std::optional<std::array<QString, 12>> loadPrintSettingTexts(const Database& db) {
    const QVector<DbRow> rows = db.query(selectSql());
    if (rows.isEmpty()) return std::nullopt;
    std::array<QString, 12> texts;
    for (int i = 0; i < 12; ++i)
        texts[size_t(i)] = rows.first().isNull(printSettingFields()[size_t(i)].field) ? QString()
                                                                                     : numberText(rows.first().number(i));
    return texts;
}

// Each non-null column overwrites the matching default, so a partly null row keeps the defaults
// for the null ones.
PrintSettings loadPrintSettings(const Database& db) {
    PrintSettings s;
    const QVector<DbRow> rows = db.query(selectSql());
    if (rows.isEmpty()) return s;
    const DbRow& r = rows.first();
    int* targets[12] = {&s.lineRowHeight, &s.titleRowHeight, &s.companyRowHeight, &s.dateRowHeight,
                        &s.headingRowHeight, &s.signatureRowHeight, &s.topMargin, &s.bottomMargin,
                        &s.leftMargin, &s.rightMargin, &s.linesPerPage, &s.paperCode};
    for (int i = 0; i < 12; ++i)
        if (!r.value(i).isNull()) *targets[i] = cut(r.number(i));
    // 金额线 is true only when it is stored and nonzero.
    s.ruledAmounts = !r.value(12).isNull() && r.number(12) != 0;
    return s;
}

// Runs the full settings query and keeps only the flag.
bool loadRuledAmounts(const Database& db) { return loadPrintSettings(db).ruledAmounts; }

namespace {
// Tenths of a millimetre are shown as millimetres: 1234 becomes numberText(123.4).
QString millimetres(int tenths) { return numberText(tenths / 10.0); }

// The form must fit the chosen sheet: its narrowest width between the side margins, and a whole block
// (heading to signatures, 记录行数 lines) between the top and bottom margins, so no voucher spills onto a
// sheet without its heading.
std::optional<QString> sheetRefusal(const PrintSettings& s) {
    // The paper is checked first, because both other checks need its printable area.
    const std::optional<Paper> paper = voucherPaper(s);
    if (!paper) return QStringLiteral("纸张类型%1不是本程序认识的纸张，请选择纸张。").arg(s.paperCode);
    const QSize area = printableArea(*paper, s);
    const QString name = paperChoiceText(*paper);
    if (area.width() < kMinimumFormWidth)
        return QStringLiteral("左右边距太宽：%1去掉左右边距只剩%2毫米，凭证至少要%3毫米宽。")
            .arg(name, millimetres(area.width()), millimetres(kMinimumFormWidth));
    // The block height is compared with the area height; an area that is negative after large
    // margins is shown as 0.
    const int block = voucherBlockHeight(s);
    if (block > area.height())
        return QStringLiteral("一张凭证（记录行数%1）高%2毫米，%3去掉上下边距只剩%4毫米。请减少记录行数、行高或上下边距，"
                              "或选择更高的纸张。")
            .arg(s.linesPerPage)
            .arg(millimetres(block), name, millimetres(qMax(0, area.height())));
    return std::nullopt;
}
} // namespace

// Each box is checked in order, and the first failure is the only message. The order of the checks
// decides the message: "-1" gets "不能是负数", "5.5" for 记录行数 gets "必须是整数", and "0" passes that check
// and then gets "不能小于1".
Outcome savePrintSettings(const Database& db, const std::array<QString, 12>& texts, bool ruledAmounts) {
    const QString& title = Title::System;
    Params values;
    QStringList sets;
    PrintSettings checked;
    int* targets[12] = {&checked.lineRowHeight, &checked.titleRowHeight, &checked.companyRowHeight,
                        &checked.dateRowHeight, &checked.headingRowHeight, &checked.signatureRowHeight,
                        &checked.topMargin, &checked.bottomMargin, &checked.leftMargin, &checked.rightMargin,
                        &checked.linesPerPage, &checked.paperCode};
    for (int i = 0; i < 12; ++i) {
        const PrintSettingField& f = printSettingFields()[size_t(i)];
        const QString text = texts[size_t(i)].trimmed();
        if (text.isEmpty()) return Outcome::refusal(QStringLiteral("请输入%1。").arg(f.label), title, Messages::Icon::Warning);
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return Outcome::refusal(QStringLiteral("%1必须是数字。").arg(f.label), title, Messages::Icon::Warning);
        if (v < 0)
            return Outcome::refusal(QStringLiteral("%1不能是负数。").arg(f.label), title, Messages::Icon::Warning);
        if ((i == kLinesPerPage || i == kPaperCode) && v != std::floor(v))
            return Outcome::refusal(QStringLiteral("%1必须是整数。").arg(f.label), title, Messages::Icon::Warning);
        if (i == kLinesPerPage && v < 1)
            return Outcome::refusal(QStringLiteral("记录行数不能小于1。"), title, Messages::Icon::Warning);
        // A value above 1e6 is refused.
        if (v > 1e6)
            return Outcome::refusal(QStringLiteral("%1太大。").arg(f.label), title, Messages::Icon::Warning);
        *targets[i] = cut(v);
        values << v;
        sets << f.field + QStringLiteral("=?");
    }
    // The fit check sees all twelve values together, so margins that are valid alone can still be
    // refused against the chosen paper.
    if (const std::optional<QString> refusal = sheetRefusal(checked))
        return Outcome::refusal(*refusal, title, Messages::Icon::Warning);
    // 金额线 is bound last, after the twelve, matching its place at the end of sets.
    values << (ruledAmounts ? 1 : 0);
    sets << QStringLiteral("金额线=?");
    const int stored =
        db.execute(QStringLiteral("update 打印设置 set %1 where id='1'").arg(sets.join(QLatin1Char(','))), values);
    // No updated row means row 1 is missing. The row is not created; the user gets an error
    // instead.
    if (stored == 0)
        return Outcome::refusal(QStringLiteral("打印设置记录不存在，设置未保存。"), Title::Error, Messages::Icon::Error);
    return Outcome::success(QStringLiteral("保存设置成功"), QStringLiteral("^_^"));
}

} // namespace tavrin
