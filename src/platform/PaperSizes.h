#pragma once
// Paper by the numeric code of the print settings: 0 for the printer's own paper, 1 to 16 for the named
// sizes, and the extended codes of a width and height in millimetres (1091 is the common voucher paper).
#include <QSizeF>
#include <QString>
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

// The codes and sizes, one per line, for the settings window.
QString paperCodeList();

} // namespace tavrin
