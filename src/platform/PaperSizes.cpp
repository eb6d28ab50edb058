#include "PaperSizes.h"
#include <QStringList>

namespace tavrin {

namespace {
struct PaperDef {
    int code;
    const char* name;
    double width;
    double height;
};
// Code 0 is laid out on A4: the program cannot know the printer's own paper before it prints.
const PaperDef kPapers[] = {
    {0, "打印机默认纸张(按A4排版)", 210, 297},
    {1, "A3", 297, 420},
    {2, "A4", 210, 297},
    {3, "A5", 148, 210},
    {4, "B4", 250, 354},
    {5, "B5", 182, 257},
    {6, "四开", 215, 275},
    {7, "十六开", 146, 215},
    {8, "三十二开", 97, 151},
    {9, "信纸", 216, 279},
    {10, "法律用纸", 216, 355},
    {11, "行政用纸", 184, 266},
    {12, "声明", 140, 216},
    {13, "小报", 279, 432},
    {14, "笔记", 216, 279},
    {15, "帐本", 432, 279},
    {16, "对开纸", 216, 330},
    {1001, "自定义", 216, 279},
    {1008, "自定义", 210, 297},
    {1091, "凭证纸", 235, 105},
    {1092, "连续凭证纸", 241, 140},
    {1093, "凭证纸", 210, 127},
    {1094, "凭证纸", 240, 140},
    {1095, "A5横向", 210, 148},
};

// The order of the drop-down: voucher papers first, then the office sizes, the printer's own paper last.
constexpr int kChoiceOrder[] = {1092, 1091, 1094, 1093, 1095, 3, 2, 5, 7, 1, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1001, 1008, 0};

Paper toPaper(const PaperDef& d) {
    return Paper{d.code, QString::fromUtf8(d.name), QSizeF(d.width, d.height)};
}
} // namespace

std::optional<Paper> paperForCode(int code) {
    for (const PaperDef& d : kPapers)
        if (d.code == code) return toPaper(d);
    return std::nullopt;
}

Paper fallbackPaper() {
    return toPaper(kPapers[2]);
}

QString paperChoiceText(const Paper& paper) {
    if (paper.code == 0) return paper.name;
    return QStringLiteral("%1 %2×%3毫米")
        .arg(paper.name)
        .arg(paper.millimetres.width())
        .arg(paper.millimetres.height());
}

QVector<Paper> paperChoices() {
    QVector<Paper> out;
    for (int code : kChoiceOrder)
        out << *paperForCode(code);
    return out;
}

} // namespace tavrin
