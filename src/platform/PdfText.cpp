/*
 * Repairs the text layer of PDFs written by Qt so that radicals and strokes read back as the
 * ideographs drawn with the same glyph. lookAlikeIdeographs builds the code point map from the
 * fonts' glyph tables, with Unicode compatibility decomposition as a fallback. repairPdfTextLayer
 * scans the raw bytes for uncompressed ToUnicode streams and hands each one to repairedCMap.
 * repairedCMap reads the stream's bfchar and bfrange entries through tokens and readMappings,
 * passes every destination through mapped, and writes the body back as bfchar blocks. Each changed
 * stream becomes two byte edits, its /Length digits and its data; the cross-reference offsets are
 * then shifted and the edits applied from the end backwards.
 */
#include "PdfText.h"
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace tavrin {

namespace {
// Code points that CJK faces draw with an ideograph's glyph: the radicals supplement, the Kangxi radicals
// and the strokes. All lie below the ideographs, so Qt's lowest-code-point rule picks them.
constexpr std::pair<char32_t, char32_t> kLookAlikeRanges[] = {{0x2E80, 0x2EFF}, {0x2F00, 0x2FDF}, {0x31C0, 0x31EF}};
} // namespace

// For each font, every glyph is tied to the first ideograph in U+4E00..U+9FFF that uses it, and
// each look-alike drawn with one of those glyphs is mapped to that ideograph. Glyph 0 is the
// missing glyph, so it never links two characters. When several fonts map the same code point, the
// earliest font in the list wins.
QHash<char32_t, char32_t> lookAlikeIdeographs(const QList<QFont>& fonts) {
    QHash<char32_t, char32_t> out;
    QString ideographs;
    for (char16_t u = 0x4E00; u <= 0x9FFF; ++u)
        ideographs += QChar(u);
    QString lookAlikes;
    for (const auto& [from, to] : kLookAlikeRanges)
        for (char32_t u = from; u <= to; ++u)
            lookAlikes += QChar(char16_t(u));
    for (const QFont& font : fonts) {
        const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
        if (!raw.isValid()) continue;
        const QList<quint32> ideographGlyphs = raw.glyphIndexesForString(ideographs);
        QHash<quint32, char32_t> byGlyph;
        // Only the first ideograph per glyph is kept, so when two ideographs share a glyph the
        // lower code point is used.
        for (int i = 0; i < ideographGlyphs.size(); ++i)
            if (ideographGlyphs.at(i) != 0 && !byGlyph.contains(ideographGlyphs.at(i)))
                byGlyph.insert(ideographGlyphs.at(i), ideographs.at(i).unicode());
        const QList<quint32> lookAlikeGlyphs = raw.glyphIndexesForString(lookAlikes);
        for (int i = 0; i < lookAlikeGlyphs.size(); ++i) {
            const char32_t u = lookAlikes.at(i).unicode();
            const auto it = byGlyph.constFind(lookAlikeGlyphs.at(i));
            if (lookAlikeGlyphs.at(i) != 0 && it != byGlyph.constEnd() && !out.contains(u)) out.insert(u, it.value());
        }
    }
    // The Kangxi radicals are also compatibility forms of their ideographs; that holds whatever the font.
    for (char32_t u = 0x2F00; u <= 0x2FD5; ++u) {
        if (out.contains(u)) continue;
        const QString n = QString(QChar(char16_t(u))).normalized(QString::NormalizationForm_KC);
        if (n.size() == 1 && n.at(0).unicode() >= 0x4E00) out.insert(u, n.at(0).unicode());
    }
    return out;
}

namespace {
// One byte-range replacement. position and length count bytes of the input PDF, not of the output.
struct Edit {
    qsizetype position;
    qsizetype length;
    QByteArray replacement;
};

// Four upper-case hex digits per UTF-16 unit, in angle brackets: "一" (U+4E00) becomes "<4E00>".
QByteArray hex(const QString& utf16) {
    QByteArray out = "<";
    for (QChar c : utf16)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// Reads four digits at a time, so "4E00" gives U+4E00; trailing digits short of four are dropped,
// and a surrogate pair comes back as two units.
QString fromHex(const QByteArray& token) {
    QString out;
    for (qsizetype i = 0; i + 4 <= token.size(); i += 4)
        out += QChar(char16_t(token.mid(i, 4).toUInt(nullptr, 16)));
    return out;
}

// Tokens of a CMap body: hex strings (without brackets), "[", "]" and operators.
std::vector<QByteArray> tokens(const QByteArray& text) {
    std::vector<QByteArray> out;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (c == '<') {
            const qsizetype end = text.indexOf('>', i);
            // An unclosed hex string ends the token list; the rest of the body is not read.
            if (end < 0) break;
            out.push_back(text.mid(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '[' || c == ']') {
            out.push_back(QByteArray(1, c));
            ++i;
        } else if (QChar::isSpace(uchar(c))) {
            ++i;
        } else {
            qsizetype end = i;
            while (end < text.size() && !QChar::isSpace(uchar(text.at(end))) && text.at(end) != '<' && text.at(end) != '[')
                ++end;
            out.push_back(QByteArray("#") + text.mid(i, end - i)); // an operator or a count
            i = end;
        }
    }
    return out;
}

// The code -> text pairs of a CMap's bfchar and bfrange blocks; false when the body is not readable.
bool readMappings(const QByteArray& body, std::map<uint, QString>& out, int& codeWidth) {
    // codeWidth ends up as the digit count of the last source code read, and the rewrite pads
    // codes to that width. Hex tokens outside a bfchar or bfrange block are skipped.
    const std::vector<QByteArray> t = tokens(body);
    enum { None, Chars, Ranges } mode = None;
    for (size_t i = 0; i < t.size();) {
        const QByteArray& tok = t[i];
        if (tok == "#beginbfchar") { mode = Chars; ++i; continue; }
        if (tok == "#beginbfrange") { mode = Ranges; ++i; continue; }
        if (tok == "#endbfchar" || tok == "#endbfrange") { mode = None; ++i; continue; }
        if (mode == None || tok.startsWith('#')) { ++i; continue; }
        codeWidth = int(tok.size());
        bool ok = false;
        const uint first = tok.toUInt(&ok, 16);
        if (!ok) return false;
        if (mode == Chars) {
            if (i + 1 >= t.size()) return false;
            out[first] = fromHex(t[i + 1]);
            i += 2;
            continue;
        }
        // A bfrange entry is three tokens: first code, last code, then either one destination
        // string or an array with one string per code.
        if (i + 2 >= t.size()) return false;
        const uint last = t[i + 1].toUInt(&ok, 16);
        // Caps a range at 65536 codes, so a corrupt range cannot fill the map without bound.
        if (!ok || last < first || last - first > 0xFFFF) return false;
        if (t[i + 2] == "[") {
            size_t j = i + 3;
            for (uint code = first; code <= last; ++code, ++j) {
                if (j >= t.size() || t[j] == "]") return false;
                out[code] = fromHex(t[j]);
            }
            if (j >= t.size() || t[j] != "]") return false;
            i = j + 1;
        } else {
            // Only the last UTF-16 unit is stepped: <0010> <0012> <4E00> gives 0010→U+4E00,
            // 0011→U+4E01 and 0012→U+4E02.
            const QString start = fromHex(t[i + 2]);
            if (start.isEmpty()) return false;
            for (uint code = first; code <= last; ++code) {
                QString s = start;
                s[s.size() - 1] = QChar(char16_t(start.at(start.size() - 1).unicode() + (code - first)));
                out[code] = s;
            }
            i += 3;
        }
    }
    return true;
}

// Works on UCS-4 so a surrogate pair is looked up as one code point; code points not in the map
// pass through unchanged.
QString mapped(const QString& text, const QHash<char32_t, char32_t>& lookAlikes) {
    QString out;
    for (char32_t u : text.toUcs4()) {
        const char32_t v = lookAlikes.value(u, u);
        out += QString::fromUcs4(&v, 1);
    }
    return out;
}

// The new body of one ToUnicode stream, or nothing when it needs no change.
std::optional<QByteArray> repairedCMap(const QByteArray& stream, const QHash<char32_t, char32_t>& lookAlikes) {
    // The body runs from the earliest begin keyword to the last end keyword; a stream with neither
    // gives nothing.
    const qsizetype begin = std::min(stream.indexOf("beginbfrange") < 0 ? stream.size() : stream.indexOf("beginbfrange"),
                                     stream.indexOf("beginbfchar") < 0 ? stream.size() : stream.indexOf("beginbfchar"));
    const qsizetype end = std::max(stream.lastIndexOf("endbfrange"), stream.lastIndexOf("endbfchar"));
    if (begin >= stream.size() || end < begin) return std::nullopt;
    // The block count ("2 beginbfrange") belongs to the body.
    const qsizetype lineStart = stream.lastIndexOf('\n', begin) + 1;
    const qsizetype bodyEnd = stream.indexOf('\n', end);
    if (bodyEnd < 0) return std::nullopt;
    std::map<uint, QString> mappings;
    int width = 4;
    if (!readMappings(stream.mid(lineStart, bodyEnd - lineStart), mappings, width)) return std::nullopt;
    bool changed = false;
    for (auto& [code, text] : mappings) {
        const QString m = mapped(text, lookAlikes);
        if (m != text) {
            text = m;
            changed = true;
        }
    }
    // An unchanged stream yields no edit, so its bytes and length stay exactly as written.
    if (!changed) return std::nullopt;
    QByteArray body;
    // Every entry, ranges included, is written back as bfchar in code order (std::map sorts by
    // code), 100 to a block: 250 entries give blocks of 100, 100 and 50.
    auto it = mappings.begin();
    while (it != mappings.end()) {
        QByteArray block;
        int n = 0;
        for (; it != mappings.end() && n < 100; ++it, ++n) // a block holds at most 100 entries
            block += '<' + QByteArray::number(it->first, 16).rightJustified(width, '0').toUpper() + "> " +
                     hex(it->second) + '\n';
        body += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    // The header before the body line and everything after the body's final newline, such as
    // endcmap, are kept byte for byte.
    return stream.left(lineStart) + body + stream.mid(bodyEnd + 1);
}
} // namespace

// Finds the stream around each "begincmap", checks that it can be rewritten safely, and collects
// the edits; the offsets are fixed only when at least one stream changed.
QByteArray repairPdfTextLayer(const QByteArray& pdf, const QHash<char32_t, char32_t>& lookAlikes) {
    std::vector<Edit> edits;
    qsizetype from = 0;
    while (true) {
        const qsizetype cmap = pdf.indexOf("begincmap", from);
        if (cmap < 0) break;
        // Moving from past this match keeps the loop going even when this stream is skipped.
        from = cmap + 1;
        // The nearest "stream" keyword before the CMap, and the nearest "<<" before that keyword,
        // are taken as this stream's start and dictionary.
        const qsizetype streamKey = pdf.lastIndexOf("stream", cmap);
        const qsizetype dictStart = pdf.lastIndexOf("<<", streamKey);
        if (streamKey < 0 || dictStart < 0) continue;
        qsizetype dataStart = streamKey + 6;
        // Data begins after the end-of-line that follows the keyword (CRLF or LF); any other byte
        // means the layout is not read.
        if (pdf.mid(dataStart, 2) == "\r\n") dataStart += 2;
        else if (pdf.at(dataStart) == '\n') dataStart += 1;
        else continue;
        // Only a direct length (Qt writes ToUnicode maps uncompressed, "<< /Length 441 >>").
        const qsizetype lengthKey = pdf.indexOf("/Length", dictStart);
        // The /Length key must fall inside this dictionary, before the stream keyword.
        if (lengthKey < 0 || lengthKey > streamKey) continue;
        qsizetype numberStart = lengthKey + 7;
        while (numberStart < streamKey && pdf.at(numberStart) == ' ') ++numberStart;
        qsizetype numberEnd = numberStart;
        while (numberEnd < streamKey && std::isdigit(uchar(pdf.at(numberEnd)))) ++numberEnd;
        const QByteArray after = pdf.mid(numberEnd, 4).trimmed();
        // An indirect length such as "/Length 12 0 R" is skipped, since only a number written in
        // place can be edited.
        if (numberEnd == numberStart || after.startsWith("0 R")) continue;
        const qsizetype length = pdf.mid(numberStart, numberEnd - numberStart).toLongLong();
        // The declared length must stay inside the file and reach past the "begincmap" it was
        // found from.
        if (dataStart + length > pdf.size() || dataStart + length < cmap) continue;
        const QByteArray stream = pdf.mid(dataStart, length);
        if (stream.contains("/Filter")) continue;
        const std::optional<QByteArray> repaired = repairedCMap(stream, lookAlikes);
        if (!repaired) continue;
        // Two edits per stream: the length digits, which may change width (441 to 1005), and the
        // data itself.
        edits.push_back({numberStart, numberEnd - numberStart, QByteArray::number(repaired->size())});
        edits.push_back({dataStart, length, *repaired});
        from = dataStart + length;
    }
    // Nothing repaired: the input comes back as it was.
    if (edits.empty()) return pdf;

    // The cross-reference table gives byte offsets: each moves by what the edits before it added.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0) return pdf;
    const QByteArray xrefText = pdf.mid(startxref + 9, 24).trimmed().split('\n').value(0).trimmed();
    bool ok = false;
    const qsizetype xref = xrefText.toLongLong(&ok);
    if (!ok || xref <= 0 || !pdf.mid(xref).startsWith("xref")) return pdf;
    // Adds the growth of every edit that starts before the offset. For example, with length
    // "441"→"520" (no change in size) and data 441→520 bytes (+79), an object at 2000 after both
    // moves to 2079.
    auto moved = [&edits](qsizetype offset) {
        qsizetype shift = 0;
        for (const Edit& e : edits)
            if (e.position < offset) shift += e.replacement.size() - e.length;
        return offset + shift;
    };

    QByteArray out = pdf;
    // The table's entries keep their width, so the table is rewritten in place before the edits shift it.
    qsizetype line = pdf.indexOf('\n', xref) + 1;
    while (line > 0 && line < startxref) {
        const qsizetype next = pdf.indexOf('\n', line);
        if (next < 0) break;
        const QByteArray entry = pdf.mid(line, next - line);
        if (entry.startsWith("trailer")) break;
        if (entry.size() >= 18 && entry.at(10) == ' ' && entry.at(17) == 'n') {
            const qsizetype offset = entry.left(10).toLongLong();
            out.replace(line, 10, QByteArray::number(moved(offset)).rightJustified(10, '0'));
        }
        line = next + 1;
    }
    // The startxref number sits after every edited stream, so a change in its width moves nothing
    // the edits point at.
    const qsizetype xrefNumber = pdf.indexOf(xrefText, startxref + 9);
    out.replace(xrefNumber, xrefText.size(), QByteArray::number(moved(xref)));
    // Edits are applied from the last position to the first, so each one still lands on its input
    // position.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.position > b.position; });
    for (const Edit& e : edits)
        out.replace(e.position, e.length, e.replacement);
    return out;
}

} // namespace tavrin
