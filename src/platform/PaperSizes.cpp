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
};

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

QString paperCodeList() {
    QStringList lines;
    for (const PaperDef& d : kPapers) {
        lines << QStringLiteral("%1  %2  %3x%4")
                     .arg(d.code)
                     .arg(QString::fromUtf8(d.name))
                     .arg(d.width)
                     .arg(d.height);
    }
    lines << QStringLiteral("纸张尺寸单位为毫米。打印机不支持所选纸张时，由打印机选择最接近的纸张；"
                            "未列出的代码按A4打印。");
    return lines.join(QLatin1Char('\n'));
}

} // namespace tavrin
