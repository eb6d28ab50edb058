#pragma once
// The text layer of a PDF written by Qt, made to read as what was drawn.
//
// Qt names each embedded glyph in the font's ToUnicode map by the lowest code point the font maps to that
// glyph. The CJK faces draw a Kangxi or supplement radical with the glyph of its ideograph (⽉ and 月, ⺠
// and 民), so 月, 日, 金 and a dozen more common characters read back as radicals, and a search of an
// archived voucher for 金额 finds nothing. The repair maps those code points back to the ideograph that
// shares their glyph.
#include <QByteArray>
#include <QHash>
#include <QList>

class QFont;

namespace tavrin {

// Radical (or stroke) code point -> the ideograph drawn with the same glyph, for each of the fonts; a
// radical that none of them draws like an ideograph is left out.
QHash<char32_t, char32_t> lookAlikeIdeographs(const QList<QFont>& fonts);

// The PDF with the destinations of every ToUnicode map rewritten by `lookAlikes`, the stream lengths and
// the cross-reference table adjusted. A PDF it cannot read (not Qt's plain layout) is returned unchanged.
QByteArray repairPdfTextLayer(const QByteArray& pdf, const QHash<char32_t, char32_t>& lookAlikes);

} // namespace tavrin
