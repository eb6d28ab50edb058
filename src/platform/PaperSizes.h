#pragma once
// Paper by the numeric code of the print settings: 0 for the printer's own paper, 1 to 16 for the named
// sizes, and the extended codes of a width and height in millimetres: 1091 (235×105), 1092 (241×140, the
// common continuous voucher paper), 1093 (210×127) and 1094 (240×140) are voucher papers.
#include <QSizeF>
#include <QString>
#include <QVector>
#include <optional>

namespace tavrin {

struct Paper {
    int code = 0;
    QString name;
    QSizeF millimetres; // width x height as the sheet is printed
};

// The paper of a code, or nothing when the code is not one this program knows.
std::optional<Paper> paperForCode(int code);

// The paper used for an unknown code, and for code 0 when there is no printer to ask: A4.
Paper fallbackPaper();

// Every known paper, in the order the settings window offers them (voucher papers first).
QVector<Paper> paperChoices();
// "连续凭证纸 241×140毫米": how a paper is named where the user picks it.
QString paperChoiceText(const Paper& paper);

} // namespace tavrin
