#pragma once
// The one row of 打印设置: row heights, margins (tenths of a millimetre), voucher lines per printed page and
// the paper code.
#include "platform/Outcome.h"
#include "store/Database.h"
#include <QStringList>
#include <array>
#include <optional>

namespace tavrin {

struct PrintSettings {
    int lineRowHeight = 85;      // 记录合计行高: line, filler and total rows
    int titleRowHeight = 90;     // 记账凭证行高
    int companyRowHeight = 60;   // 单位名称行高
    int dateRowHeight = 60;      // 日期行高
    int headingRowHeight = 85;   // 科目摘要行高
    int signatureRowHeight = 100; // 记账复核行高
    int topMargin = 0;
    int bottomMargin = 0;
    int leftMargin = 100;
    int rightMargin = 50;
    int linesPerPage = 5;        // 记录行数
    int paperCode = 1091;        // 纸张类型
    bool ruledAmounts = false;   // 金额线: amounts in ruled places (亿千百十万千百十元角分)
};

// The twelve settings in their stored order: field, edit box and label.
struct PrintSettingField {
    QString field;
    QString editName;
    QString label;
    double defaultValue;
};
const std::array<PrintSettingField, 12>& printSettingFields();

// The stored row, as the texts of the twelve boxes (numbers without trailing zeros); nothing when there is
// no row 1.
std::optional<std::array<QString, 12>> loadPrintSettingTexts(const Database& db);
// The stored row as numbers (cut to whole tenths of a millimetre); the defaults when there is no row 1.
PrintSettings loadPrintSettings(const Database& db);

// Whether amounts print in ruled places (金额线); false when there is no row 1.
bool loadRuledAmounts(const Database& db);

// Checks the twelve texts (blanks around them ignored) and stores them with 金额线 in one statement. A box
// that is empty, not a number, negative, or not a whole number where one is needed is refused with its
// label; a row count below 1 is refused. The paper must be one this program knows, and the form must fit
// it: the side margins leave the form its narrowest width, and one whole form (every row height, 记录行数
// lines) fits between the top and bottom margins. "保存设置成功" only when the row was stored.
Outcome savePrintSettings(const Database& db, const std::array<QString, 12>& texts, bool ruledAmounts);

} // namespace tavrin
