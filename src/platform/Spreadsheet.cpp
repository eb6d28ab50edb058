#include "Spreadsheet.h"
#include "Amount.h"
#include "XmlPull.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <limits>
#include <memory>
#include <optional>
#include <xlsxwriter.h>
#include <zip.h>

namespace tavrin {

namespace {

QString displayName(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Sheet column letters as a spreadsheet shows them: 0 → A, 26 → AA.
QString columnName(int column) {
    QString letters;
    for (int k = column + 1; k > 0; k = (k - 1) / 26)
        letters.prepend(QLatin1Char(char('A' + (k - 1) % 26)));
    return letters;
}

// What one read carries along: where it reads, its limits, how far it has come and what it has taken.
struct ReadState {
    QString path;
    SheetLimits limits;
    SheetProgress progress;
    qint64 total = 0; // bytes (or .xls rows) the read will go through, for the progress
    qint64 done = 0;
    int cells = 0;

    // Moves the progress on by n and stops the read when asked to.
    void advance(qint64 n) {
        done += n;
        if (!progress) return;
        const int percent = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 0;
        if (!progress(percent)) throw SheetReadCancelled();
    }

    SpreadsheetError tooManyCells() const {
        return SpreadsheetError(
            QStringLiteral("Excel文件“%1”的单元格超过%2个，无法导入。请分成几个较小的文件再导入。")
                .arg(displayName(path))
                .arg(limits.maxCells));
    }
};

// Puts a cell into the rows read so far, within the limits: a cell right of the last column read is left
// out (so a cell in column XFD pads no row to 16,384 cells); a cell below the last row or longer than a cell
// may be is refused, and so is one cell too many.
void setCell(QVector<QStringList>& rows, int r, int c, const QString& raw, ReadState& state) {
    const SheetLimits& limits = state.limits;
    const QString& path = state.path;
    if (c < 0 || c >= limits.maxColumns || r < 0) return;
    const QString text = cleanSheetText(raw);
    if (text.isEmpty()) return; // rows end at their last filled cell
    if (r >= limits.maxRows)
        throw SpreadsheetError(QStringLiteral("Excel文件“%1”超过%2行，无法导入。请分成几个较小的文件再导入。")
                                   .arg(displayName(path))
                                   .arg(limits.maxRows));
    if (text.size() > limits.maxCellChars)
        throw SpreadsheetError(
            QStringLiteral("Excel文件“%1”的单元格 %2%3 超过%4个字符，无法导入。请缩短这个单元格的内容后再导入。")
                .arg(displayName(path), columnName(c))
                .arg(r + 1)
                .arg(limits.maxCellChars));
    if (++state.cells > limits.maxCells) throw state.tooManyCells();
    if (rows.size() <= r) rows.resize(r + 1);
    QStringList& row = rows[r];
    while (row.size() <= c)
        row.append(QString());
    row[c] = text;
}

SpreadsheetError tooLarge(const ReadState& state) {
    return SpreadsheetError(
        QStringLiteral("Excel文件“%1”的内容解压后超过%2MB，无法导入。请分成几个较小的文件再导入。")
            .arg(displayName(state.path))
            .arg(state.limits.maxPartBytes / (1024 * 1024)));
}

// ---------------------------------------------------------------------------------------------------------
// .xls through FreeXL

QVector<QStringList> readXls(ReadState& state) {
    const QString& path = state.path;
    const SheetLimits& limits = state.limits;
    // FreeXL takes the whole file into memory; an .xls is not compressed, so its size on disk is that memory.
    if (QFileInfo(path).size() > limits.maxPartBytes) throw tooLarge(state);
    const QByteArray file = QFile::encodeName(path);
    const void* handle = nullptr;
    const int rc = freexl_open(file.constData(), &handle);
    struct Closer {
        const void*& h;
        ~Closer() {
            if (h) freexl_close(h);
        }
    } closer{handle};
    if (rc != FREEXL_OK)
        throw SpreadsheetError(
            QStringLiteral("无法读取Excel文件“%1”：文件已损坏或不是Excel工作簿（代码 %2）。")
                .arg(displayName(path))
                .arg(rc));

    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw SpreadsheetError(
            QStringLiteral("Excel文件“%1”有密码保护，请先取消密码再导入。").arg(displayName(path)));
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        throw SpreadsheetError(QStringLiteral("Excel文件“%1”中没有工作表。").arg(displayName(path)));

    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK)
        throw SpreadsheetError(
            QStringLiteral("无法读取Excel文件“%1”的第一张工作表。").arg(displayName(path)));

    QVector<QStringList> rows;
    const int columnsRead = std::min(int(columnCount), limits.maxColumns);
    state.total = rowCount;
    for (unsigned int r = 0; r < rowCount; ++r) {
        state.advance(1);
        for (int c = 0; c < columnsRead; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                throw SpreadsheetError(QStringLiteral("无法读取Excel文件“%1”的单元格（第%2行第%3列）。")
                                           .arg(displayName(path))
                                           .arg(r + 1)
                                           .arg(c + 1));
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = sheetNumberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (cell.value.text_value) text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            setCell(rows, int(r), c, text, state);
        }
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------------------
// .xlsx: a zip of XML parts. Only what the first sheet's values need is read: the workbook and its
// relationships, the shared strings, the cell formats (to tell dates from numbers) and the sheet itself.

// One part of an .xlsx, inflated as the XML reader asks for it, so no part is ever held whole. It stops a part
// that inflates beyond the limit whatever size the archive declares for it, a run of text without markup too
// long for any cell (the XML reader would otherwise build it whole in memory), and a read that was cancelled.
// What stopped it is kept and thrown by the reader's owner: the XML reader only sees the stream end.
class PartStream final : public QIODevice {
public:
    PartStream(zip_file_t* file, ReadState& state) : m_file(file), m_state(state) { open(QIODevice::ReadOnly); }
    ~PartStream() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }

    // Throws what stopped the stream, or the file's damage when the XML reader found the XML broken.
    void check(const QXmlStreamReader& xml) const {
        if (m_stop) std::rethrow_exception(m_stop);
        if (xml.hasError()) throw corrupt(m_state);
    }

    // The same for the pull reader of the large parts, which also refuses a tag or text longer than any cell.
    void check(const XmlPull& xml) const {
        if (m_stop) std::rethrow_exception(m_stop);
        if (xml.problem() == XmlPull::TooLong) throw runTooLong(m_state);
        if (xml.problem() != XmlPull::NoProblem) throw corrupt(m_state);
    }

    static SpreadsheetError runTooLong(const ReadState& state) {
        return SpreadsheetError(QStringLiteral("Excel文件“%1”中有一段超过1MB的连续内容，不是可以导入的工作簿。")
                                    .arg(displayName(state.path)));
    }

    static SpreadsheetError corrupt(const ReadState& state) {
        return SpreadsheetError(
            QStringLiteral("无法读取Excel文件“%1”：文件内容已损坏。").arg(displayName(state.path)));
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_stop) return -1;
        try {
            const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
            if (n < 0) throw corrupt(m_state);
            m_inflated += n;
            if (m_inflated > m_state.limits.maxPartBytes) throw tooLarge(m_state);
            for (zip_int64_t i = 0; i < n; ++i) {
                const char ch = data[i];
                if (ch == '<' || ch == '>')
                    m_run = 0;
                else if (++m_run > kMaxRun)
                    throw runTooLong(m_state);
            }
            m_state.advance(n);
            return n;
        } catch (...) {
            m_stop = std::current_exception();
            return -1;
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kMaxRun = 1024 * 1024;
    zip_file_t* m_file;
    ReadState& m_state;
    qint64 m_inflated = 0;
    qint64 m_run = 0; // bytes since the last < or >
    std::exception_ptr m_stop;
};

class ZipArchive {
public:
    explicit ZipArchive(ReadState& state) : m_state(state) {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(state.path).constData(), ZIP_RDONLY, &error);
        if (!m_zip)
            throw SpreadsheetError(QStringLiteral("无法读取Excel文件“%1”：文件已损坏或不是Excel工作簿。")
                                       .arg(displayName(state.path)));
    }
    ~ZipArchive() {
        if (m_zip) zip_discard(m_zip);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The inflated size the archive declares for a part, 0 when there is no such part.
    qint64 declaredSize(const QString& name) const {
        zip_stat_t st;
        zip_stat_init(&st);
        const zip_int64_t index = locate(name);
        if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return 0;
        return qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
    }

    // The part as a stream, or nothing when the archive has no such part. A part that declares more than the
    // limit is refused before anything is inflated.
    std::unique_ptr<PartStream> open(const QString& name) const {
        const zip_int64_t index = locate(name);
        if (index < 0) return nullptr;
        if (declaredSize(name) > m_state.limits.maxPartBytes) throw tooLarge(m_state);
        zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!f) throw PartStream::corrupt(m_state);
        return std::make_unique<PartStream>(f, m_state);
    }

    SpreadsheetError corrupt() const { return PartStream::corrupt(m_state); }

private:
    zip_int64_t locate(const QString& name) const {
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    ReadState& m_state;
    zip_t* m_zip = nullptr;
};

struct Relationship {
    QString type;
    QString target; // resolved to a part name inside the archive
};

QString folderOf(const QString& part) {
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : part.left(slash);
}

QString resolvePart(const QString& baseFolder, const QString& target) {
    QString p = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                : baseFolder.isEmpty()              ? target
                                                    : baseFolder + QLatin1Char('/') + target;
    p = QDir::cleanPath(p);
    while (p.startsWith(QLatin1String("../")))
        p = p.mid(3);
    return p;
}

QString relsPartOf(const QString& part) {
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file +
           QStringLiteral(".rels");
}

QHash<QString, Relationship> readRelationships(const ZipArchive& zip, const QString& part) {
    QHash<QString, Relationship> rels;
    const auto stream = zip.open(relsPartOf(part));
    if (!stream) return rels;
    const QString base = folderOf(part);
    QXmlStreamReader xml(stream.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {a.value(QLatin1String("Type")).toString(),
                         resolvePart(base, a.value(QLatin1String("Target")).toString())});
        }
    }
    stream->check(xml);
    return rels;
}

std::optional<QString> targetOfType(const QHash<QString, Relationship>& rels, QLatin1String typeSuffix) {
    for (const Relationship& r : rels)
        if (r.type.endsWith(typeSuffix)) return r.target;
    return std::nullopt;
}

// Excel writes characters XML cannot carry (a carriage return, say) as _xHHHH_.
QString decodeEscapes(QString text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The text of a string item (<si> or <is>) the reader stands on, as UTF-8: its <t> elements, rich-text runs
// included, without the phonetic guides (<rPh>) Excel keeps for East Asian text. Leaves the reader on the
// item's end. Appends it to text, Excel's _xHHHH_ escapes still in it.
void readStringItem(XmlPull& xml, QByteArray& text) {
    const int depth = xml.depth();
    int phonetic = 0;
    for (XmlPull::Token t = xml.next(); t != XmlPull::Invalid && t != XmlPull::EndDocument; t = xml.next()) {
        if (t == XmlPull::StartElement) {
            if (xml.name() == "rPh") {
                ++phonetic;
            } else if (xml.name() == "t") {
                if (phonetic == 0) xml.readElementText(text);
                else xml.skipElement();
            }
        } else if (t == XmlPull::EndElement) {
            if (xml.depth() < depth) break;
            if (xml.name() == "rPh") --phonetic;
        }
    }
}

QString stringItemText(const QByteArray& utf8) { return decodeEscapes(QString::fromUtf8(utf8)); }

// The shared texts of a workbook, kept as UTF-8 one after the other: two million short texts take a few
// megabytes instead of a string object each, and all of them together never more than the part they came from.
class SharedTexts {
public:
    int size() const { return int(m_ends.size()); }
    QString at(int index) const {
        const qsizetype start = index == 0 ? 0 : m_ends.at(index - 1);
        return QString::fromUtf8(m_bytes.constData() + start, m_ends.at(index) - start);
    }
    void reserve(qint64 bytes) { m_bytes.reserve(qsizetype(bytes)); }
    // A text is added by appending its bytes to the block and then ending it.
    QByteArray& block() { return m_bytes; }
    void endText() { m_ends.append(m_bytes.size()); }

private:
    QByteArray m_bytes;
    QVector<qsizetype> m_ends;
};

// The shortest cell that uses a shared text, <c t="s"><v>0</v></c>, is 21 bytes of a sheet part. A workbook
// shares no more texts than its sheets have room to use (with some to spare for a producer that keeps a few
// unused), so a table of millions behind a small sheet is refused before it is read.
constexpr qint64 kSharedCellBytes = 20;
constexpr int kSpareSharedTexts = 1000;

SharedTexts readSharedStrings(const ZipArchive& zip, const QString& part, qint64 sheetBytes, const ReadState& state) {
    SharedTexts strings;
    const auto stream = zip.open(part);
    if (!stream) return strings;
    const qint64 usable = sheetBytes / kSharedCellBytes + kSpareSharedTexts;
    // The bytes of the texts are never more than the part's.
    strings.reserve(std::min(zip.declaredSize(part), state.limits.maxPartBytes));
    XmlPull xml(stream.get());
    for (XmlPull::Token t = xml.next(); t != XmlPull::Invalid && t != XmlPull::EndDocument; t = xml.next()) {
        if (t == XmlPull::StartElement && xml.name() == "si") {
            if (strings.size() >= state.limits.maxCells) throw state.tooManyCells();
            if (strings.size() >= usable)
                throw SpreadsheetError(
                    QStringLiteral("Excel文件“%1”的共享文本超过%2个，多于它的工作表能用到的，不是可以导入的工作簿。")
                        .arg(displayName(state.path))
                        .arg(usable));
            // Most texts need no decoding and stay the bytes they came in. A text with escapes is decoded, and
            // one no cell may hold is kept one character too long, so a cell that uses it is refused with its
            // name and an unused one costs little.
            QByteArray& block = strings.block();
            const qsizetype start = block.size();
            readStringItem(xml, block);
            const QByteArrayView text = QByteArrayView(block).sliced(start);
            if (text.contains("_x") || text.size() > state.limits.maxCellChars) {
                QString decoded = stringItemText(text.toByteArray());
                if (decoded.size() > state.limits.maxCellChars) decoded.truncate(state.limits.maxCellChars + 1);
                block.truncate(start);
                block += decoded.toUtf8();
            }
            strings.endText();
        }
    }
    stream->check(xml);
    return strings;
}

// A number format shows a date or time when its code, outside quoted text, escapes and [..] sections, has
// any of the date and time letters.
bool isDateFormatCode(const QString& code) {
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) quoted = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('\\')) {
            ++i;
        } else if (ch == QLatin1Char('[')) {
            ++bracket;
        } else if (ch == QLatin1Char(']')) {
            if (bracket > 0) --bracket;
        } else if (bracket == 0) {
            const char c = ch.toLower().toLatin1();
            if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') return true;
        }
    }
    return false;
}

bool isBuiltInDateFormat(int id) {
    // 14..22 and 45..47 everywhere; 27..36 and 50..58 are the East Asian date formats.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// For each cell format index (the s attribute of a cell): whether it shows a date or time.
QVector<bool> readDateStyles(const ZipArchive& zip, const QString& part) {
    QVector<bool> dateStyles;
    const auto stream = zip.open(part);
    if (!stream) return dateStyles;
    QSet<int> customDates;
    QXmlStreamReader xml(stream.get());
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                if (isDateFormatCode(a.value(QLatin1String("formatCode")).toString()))
                    customDates.insert(a.value(QLatin1String("numFmtId")).toInt());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                dateStyles.append(isBuiltInDateFormat(id) || customDates.contains(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    stream->check(xml);
    return dateStyles;
}

// A serial date as the .xls reader gives it: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
QString serialDateText(double serial, bool date1904) {
    if (serial < 0 || serial > 2958466) return sheetNumberText(serial);
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (days == 0 && !date1904) return time.toString(QStringLiteral("HH:mm:ss"));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else // serials 1..60 count from 1900-01-01; 60 is the 1900-02-29 that never was
        date = QDate(1899, 12, 31).addDays(std::min<qint64>(days, 59));
    const QString d = date.toString(Qt::ISODate);
    return seconds == 0 ? d : d + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

// "C5" → column 2 (from 0) and row 4 (from 0); -1 for a part that is missing.
void parseCellReference(QByteArrayView ref, int& column, int& row) {
    column = -1;
    row = -1;
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ((ref.at(i) >= 'A' && ref.at(i) <= 'Z') || (ref.at(i) >= 'a' && ref.at(i) <= 'z'))) {
        const char c = char(ref.at(i) & ~0x20); // upper case
        col = col * 26 + (c - 'A' + 1);
        if (col > 16384) return;
        ++i;
    }
    if (i == 0 || (i < ref.size() && uchar(ref.at(i)) >= 0x80)) return;
    bool ok = false;
    const int r = ref.sliced(i).toInt(&ok);
    column = col - 1;
    if (ok && r >= 1) row = r - 1;
}

struct WorkbookInfo {
    QString firstSheet;
    QStringList sheets; // every worksheet part, the first one included
    QString sharedStrings;
    QString styles;
    bool date1904 = false;
};

WorkbookInfo locateParts(const ZipArchive& zip) {
    WorkbookInfo info;
    const auto rootRels = readRelationships(zip, QString());
    const QString workbook =
        targetOfType(rootRels, QLatin1String("/officeDocument")).value_or(QStringLiteral("xl/workbook.xml"));
    const auto stream = zip.open(workbook);
    if (!stream) throw zip.corrupt();

    QString firstSheetId;
    QXmlStreamReader xml(stream.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = xml.attributes().value(QLatin1String("date1904"));
            info.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet") && firstSheetId.isEmpty()) {
            // The relationship id is r:id, whatever prefix the producer gave its namespace.
            for (const auto& a : xml.attributes())
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    firstSheetId = a.value().toString();
        }
    }
    stream->check(xml);

    const auto rels = readRelationships(zip, workbook);
    const QString base = folderOf(workbook);
    if (rels.contains(firstSheetId))
        info.firstSheet = rels.value(firstSheetId).target;
    else
        info.firstSheet = resolvePart(base, QStringLiteral("worksheets/sheet1.xml"));
    for (const Relationship& r : rels)
        if (r.type.endsWith(QLatin1String("/worksheet")) && !info.sheets.contains(r.target)) info.sheets.append(r.target);
    if (!info.sheets.contains(info.firstSheet)) info.sheets.append(info.firstSheet);
    info.sharedStrings = targetOfType(rels, QLatin1String("/sharedStrings"))
                             .value_or(resolvePart(base, QStringLiteral("sharedStrings.xml")));
    info.styles = targetOfType(rels, QLatin1String("/styles"))
                      .value_or(resolvePart(base, QStringLiteral("styles.xml")));
    return info;
}

QVector<QStringList> readXlsx(ReadState& state) {
    const QString& path = state.path;
    const SheetLimits& limits = state.limits;
    ZipArchive zip(state);
    const WorkbookInfo info = locateParts(zip);
    // The progress runs over the three parts that can be large.
    state.total = zip.declaredSize(info.sharedStrings) + zip.declaredSize(info.styles) +
                  zip.declaredSize(info.firstSheet);
    state.done = 0;
    // The texts are shared by every sheet of the workbook, so the room of all of them bounds the table.
    qint64 sheetBytes = 0;
    for (const QString& sheet : info.sheets) sheetBytes += zip.declaredSize(sheet);
    const SharedTexts shared = readSharedStrings(zip, info.sharedStrings, sheetBytes, state);
    const QVector<bool> dateStyles = readDateStyles(zip, info.styles);
    const auto stream = zip.open(info.firstSheet);
    if (!stream) throw SpreadsheetError(QStringLiteral("Excel文件“%1”中没有工作表。").arg(displayName(path)));

    QVector<QStringList> rows;
    int row = -1, column = -1;
    XmlPull xml(stream.get());
    for (XmlPull::Token t = xml.next(); t != XmlPull::Invalid && t != XmlPull::EndDocument; t = xml.next()) {
        if (t != XmlPull::StartElement) continue;
        if (xml.name() == "row") {
            bool ok = false;
            const int r = xml.attribute("r").trimmed().toInt(&ok);
            row = ok && r >= 1 ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (xml.name() != "c") continue;

        int refColumn, refRow;
        parseCellReference(xml.attribute("r"), refColumn, refRow);
        column = refColumn >= 0 ? refColumn : column + 1;
        if (refRow >= 0) row = refRow;
        // The attributes are read before the cell's content moves the reader on.
        enum class Kind { Number, Shared, Inline, Boolean, Text } kind = Kind::Number;
        const QByteArrayView type = xml.attribute("t");
        if (type == "s") kind = Kind::Shared;
        else if (type == "inlineStr") kind = Kind::Inline;
        else if (type == "b") kind = Kind::Boolean;
        else if (type == "str" || type == "e" || type == "d") kind = Kind::Text;
        const int style = xml.attribute("s").toInt();

        QByteArray value, inlineText;
        bool hasInline = false, hasValue = false, hasFormula = false;
        const int cellDepth = xml.depth();
        for (t = xml.next(); t != XmlPull::Invalid && t != XmlPull::EndDocument; t = xml.next()) {
            if (t == XmlPull::EndElement && xml.depth() < cellDepth) break;
            if (t != XmlPull::StartElement) continue;
            if (xml.name() == "v") {
                xml.readElementText(value);
                hasValue = true;
            } else if (xml.name() == "is") {
                readStringItem(xml, inlineText);
                hasInline = true;
            } else {
                if (xml.name() == "f") hasFormula = true;
                xml.skipElement(); // formulas and extensions
            }
        }

        QString text;
        if (kind == Kind::Shared) {
            bool ok = false;
            const int index = QByteArrayView(value).trimmed().toInt(&ok);
            if (ok && index >= 0 && index < shared.size()) text = shared.at(index);
        } else if (kind == Kind::Inline || hasInline) {
            text = stringItemText(inlineText);
        } else if (kind == Kind::Boolean) {
            text = QByteArrayView(value).trimmed() == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (kind == Kind::Text) {
            text = stringItemText(value);
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (!ok)
                text = QString::fromUtf8(value);
            else if (style >= 0 && style < dateStyles.size() && dateStyles.at(style))
                text = serialDateText(v, info.date1904);
            else
                text = sheetNumberText(v);
        }
        const bool inside = row >= 0 && column >= 0 && column < limits.maxColumns;
        // A workbook written by a program that does not calculate holds the formula alone; read as empty, the
        // cell would make its row look blank and the row would be merged into the one above it.
        if (inside && hasFormula && !hasValue && !hasInline)
            throw SpreadsheetError(QStringLiteral("Excel文件“%1”的单元格 %2%3 是公式，但文件中没有保存它的计算结果，无法导入。"
                                                  "请在电子表格程序中打开这个文件、重新计算并保存后再导入，或把公式改为数值。")
                                       .arg(displayName(path), columnName(column))
                                       .arg(row + 1));
        if (inside) setCell(rows, row, column, text, state);
    }
    stream->check(xml);
    return rows;
}

} // namespace

QString cleanSheetText(const QString& text) {
    bool clean = true;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x200b || u == 0x200c || u == 0x200d ||
            u == 0x2060 || u == 0xfeff || u == 0x2028 || u == 0x2029) {
            clean = false;
            break;
        }
    }
    if (clean) return text;
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == 0x0b || u == 0x0c || u == 0x2028 || u == 0x2029)
            out += QLatin1Char(' ');
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            continue;
        else if (u == 0x200b || u == 0x200c || u == 0x200d || u == 0x2060 || u == 0xfeff)
            continue;
        else
            out += ch;
    }
    return out;
}

QString sheetNumberText(double v) {
    if (!std::isfinite(v)) return QString::number(v);
    if (v == 0) return QStringLiteral("0");
    // Fifteen significant digits, as a spreadsheet shows them, so 0.1 + 0.2 reads 0.3 and 1001 never 1001.0.
    const int magnitude = int(std::floor(std::log10(std::fabs(v))));
    const int decimals = std::clamp(14 - magnitude, 0, 340);
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

void writeWorkbook(const QString& path, const QString& title, const QVector<QStringList>& rows) {
    int columns = 0;
    for (const QStringList& row : rows) columns = std::max(columns, int(row.size()));
    QVector<ReportColumn> cols(columns);
    if (!rows.isEmpty())
        for (int c = 0; c < rows.first().size(); ++c) cols[c].title = rows.first().at(c);
    ReportRows report(cols);
    report.reserve(int(rows.size()));
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const int i = report.addRow();
        for (int c = 0; c < rows.at(r).size(); ++c) report.setText(i, c, rows.at(r).at(c));
    }
    writeWorkbook(path, title, report);
}

void writeWorkbook(const QString& path, const QString& title, const ReportRows& rows, int columnLimit) {
    const auto fail = [&](const QString& why) {
        QFile::remove(path);
        return SpreadsheetError(QStringLiteral("无法写入Excel文件“%1”：%2").arg(displayName(path), why));
    };
    if (rows.rowCount() + 1 > int(LXW_ROW_MAX)) throw fail(QStringLiteral("行数超过工作表的上限。"));
    const int columns = columnLimit < 0 ? rows.columnCount() : std::min(columnLimit, rows.columnCount());

    const QByteArray file = QFile::encodeName(path);
    const QByteArray titleText = title.toUtf8();
    // Rows go out in order, so each can be flushed as soon as it is written: a ledger of 100,000 lines then
    // needs no more memory than one row.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook) throw fail(QStringLiteral("内存不足。"));
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(titleText.constData());
    lxw_error error = workbook_set_properties(workbook, &properties);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    if (!sheet && error == LXW_NO_ERROR) error = LXW_ERROR_MEMORY_MALLOC_FAILED;

    lxw_format* amountFormat = workbook_add_format(workbook);
    if (amountFormat) format_set_num_format(amountFormat, "#,##0.00");
    if (columns > LXW_COL_MAX) error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    const auto writeText = [&](int r, int c, const QString& t) {
        if (t.isEmpty()) return;
        const QByteArray text = t.toUtf8();
        error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(), nullptr);
    };
    for (int c = 0; c < columns && error == LXW_NO_ERROR; ++c) writeText(0, c, rows.columns().at(c).title);
    for (int r = 0; r < rows.rowCount() && error == LXW_NO_ERROR; ++r) {
        for (int c = 0; c < columns && error == LXW_NO_ERROR; ++c) {
            const ColumnKind kind = rows.columns().at(c).kind;
            const bool numeric = kind == ColumnKind::Amount || kind == ColumnKind::Quantity;
            // Taken once: rows read as typed lines are formatted as they are asked for.
            const ReportRows::Cell cell = rows.cellAt(r, c);
            if (numeric && cell.value.typeId() == QMetaType::Double) {
                // A zero the book leaves blank stays blank in the workbook too.
                if (cell.text.isEmpty()) continue;
                const double v = cell.value.toDouble();
                error = worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                               kind == ColumnKind::Amount ? round2(v) : v, amountFormat);
            } else {
                writeText(r + 1, c, cell.text);
            }
        }
    }
    // Closing also frees the workbook, so it runs even after a failed cell.
    const lxw_error closeError = workbook_close(workbook);
    if (error == LXW_NO_ERROR) error = closeError;
    if (error != LXW_NO_ERROR) throw fail(QString::fromUtf8(lxw_strerror(error)));
}

QVector<QStringList> readFirstSheet(const QString& path, const SheetLimits& limits, const SheetProgress& progress) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SpreadsheetError(
            QStringLiteral("无法打开Excel文件“%1”：%2").arg(displayName(path), f.errorString()));
    const QByteArray magic = f.read(8);
    f.close();
    // Told apart by content: a workbook saved as .xlsx but named .xls (or the other way round) is common.
    ReadState state{path, limits, progress};
    if (magic.startsWith(QByteArrayLiteral("PK\x03\x04"))) return readXlsx(state);
    if (magic == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return readXls(state);
    throw SpreadsheetError(
        QStringLiteral("文件“%1”不是Excel工作簿（.xls 或 .xlsx）。").arg(displayName(path)));
}

} // namespace tavrin
