#pragma once
// The one reading of a number typed into, or imported into, a cell of a master-data grid (quantities,
// months, rates, opening figures). A cell either holds a plain number or is refused with its row and
// column named: "2台", "60个月", "六十", "NaN" and "12,000.00元" are not numbers, and storing 0 for them
// would lose what the user meant without a word.
#include <QString>

namespace tavrin {

enum class NumberRule {
    Decimal, // 12, -3.5, "12,000.50" (thousands in groups of three only)
    Whole,   // 0, 12, "1,200": no fraction
    Rate,    // a share between 0 and 1; "5%" is 0.05
};

struct NumberCell {
    bool ok = false;
    double value = 0; // 0 for an empty cell
    // What is wrong, as the end of a sentence about the cell: "不是数字", "应为整数", "应在0到1之间…".
    QString problem;

    // Reads the text; full-width digits and signs (a Chinese input method's full-width mode) count as
    // their ASCII forms. An empty text is 0.
    static NumberCell read(const QString& text, NumberRule rule);
    // "第3行的“残值率”应在0到1之间（5%即0.05），保存失败"
    QString refusalText(int row, const QString& column) const;
};

} // namespace tavrin
