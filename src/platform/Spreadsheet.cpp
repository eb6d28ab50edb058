#include "Spreadsheet.h"
#include "Amount.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <optional>
#include <xlsxwriter.h>
#include <zip.h>

namespace tavrin {

namespace {

QString displayName(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void setCell(QVector<QStringList>& rows, int r, int c, const QString& text) {
    if (text.isEmpty()) return; // rows end at their last filled cell
    if (rows.size() <= r) rows.resize(r + 1);
    QStringList& row = rows[r];
    while (row.size() <= c)
        row.append(QString());
    row[c] = text;
}

// ---------------------------------------------------------------------------------------------------------
// .xls through FreeXL

QVector<QStringList> readXls(const QString& path) {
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
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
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
            setCell(rows, int(r), int(c), text);
        }
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------------------
// .xlsx: a zip of XML parts. Only what the first sheet's values need is read: the workbook and its
// relationships, the shared strings, the cell formats (to tell dates from numbers) and the sheet itself.

class ZipArchive {
public:
    explicit ZipArchive(const QString& path) : m_path(path) {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip)
            throw SpreadsheetError(QStringLiteral("无法读取Excel文件“%1”：文件已损坏或不是Excel工作簿。")
                                       .arg(displayName(path)));
    }
    ~ZipArchive() {
        if (m_zip) zip_discard(m_zip);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The part's bytes, or nothing when the archive has no such part.
    std::optional<QByteArray> read(const QString& name) const {
        const QByteArray n = name.toUtf8();
        const zip_int64_t index = zip_name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
        if (index < 0) return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        // A workbook part beyond this size is no bookkeeping sheet; refusing it keeps a hostile file from
        // taking all memory.
        constexpr zip_uint64_t maxPart = 512ull * 1024 * 1024;
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > maxPart)
            throw corrupt();
        zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!f) throw corrupt();
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(f, data.data() + got, st.size - zip_uint64_t(got));
            if (n <= 0) break;
            got += n;
        }
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) throw corrupt();
        return data;
    }

    SpreadsheetError corrupt() const {
        return SpreadsheetError(
            QStringLiteral("无法读取Excel文件“%1”：文件内容已损坏。").arg(displayName(m_path)));
    }

private:
    QString m_path;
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

void checkXml(const QXmlStreamReader& xml, const ZipArchive& zip) {
    if (xml.hasError()) throw zip.corrupt();
}

QHash<QString, Relationship> readRelationships(const ZipArchive& zip, const QString& part) {
    QHash<QString, Relationship> rels;
    const auto data = zip.read(relsPartOf(part));
    if (!data) return rels;
    const QString base = folderOf(part);
    QXmlStreamReader xml(*data);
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
    checkXml(xml, zip);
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

// The text of a string item (<si> or <is>) the reader stands on: its <t> elements, rich-text runs included,
// without the phonetic guides (<rPh>) Excel keeps for East Asian text. Leaves the reader on the item's end.
QString readStringItem(QXmlStreamReader& xml) {
    QString text;
    int depth = 1, phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
                ++depth;
            } else if (xml.name() == QLatin1String("t")) {
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (phonetic == 0) text += t;
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh")) --phonetic;
            --depth;
        }
    }
    return decodeEscapes(text);
}

QStringList readSharedStrings(const ZipArchive& zip, const QString& part) {
    QStringList strings;
    const auto data = zip.read(part);
    if (!data) return strings;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) strings.append(readStringItem(xml));
    }
    checkXml(xml, zip);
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
    const auto data = zip.read(part);
    if (!data) return dateStyles;
    QSet<int> customDates;
    QXmlStreamReader xml(*data);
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
    checkXml(xml, zip);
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
void parseCellReference(QStringView ref, int& column, int& row) {
    column = -1;
    row = -1;
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        const char c = ref.at(i).toUpper().toLatin1();
        if (c < 'A' || c > 'Z') return;
        col = col * 26 + (c - 'A' + 1);
        if (col > 16384) return;
        ++i;
    }
    if (i == 0) return;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    column = col - 1;
    if (ok && r >= 1) row = r - 1;
}

struct WorkbookInfo {
    QString firstSheet;
    QString sharedStrings;
    QString styles;
    bool date1904 = false;
};

WorkbookInfo locateParts(const ZipArchive& zip) {
    WorkbookInfo info;
    const auto rootRels = readRelationships(zip, QString());
    const QString workbook =
        targetOfType(rootRels, QLatin1String("/officeDocument")).value_or(QStringLiteral("xl/workbook.xml"));
    const auto data = zip.read(workbook);
    if (!data) throw zip.corrupt();

    QString firstSheetId;
    QXmlStreamReader xml(*data);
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
    checkXml(xml, zip);

    const auto rels = readRelationships(zip, workbook);
    const QString base = folderOf(workbook);
    if (rels.contains(firstSheetId))
        info.firstSheet = rels.value(firstSheetId).target;
    else
        info.firstSheet = resolvePart(base, QStringLiteral("worksheets/sheet1.xml"));
    info.sharedStrings = targetOfType(rels, QLatin1String("/sharedStrings"))
                             .value_or(resolvePart(base, QStringLiteral("sharedStrings.xml")));
    info.styles = targetOfType(rels, QLatin1String("/styles"))
                      .value_or(resolvePart(base, QStringLiteral("styles.xml")));
    return info;
}

QVector<QStringList> readXlsx(const QString& path) {
    ZipArchive zip(path);
    const WorkbookInfo info = locateParts(zip);
    const QStringList shared = readSharedStrings(zip, info.sharedStrings);
    const QVector<bool> dateStyles = readDateStyles(zip, info.styles);
    const auto data = zip.read(info.firstSheet);
    if (!data) throw SpreadsheetError(QStringLiteral("Excel文件“%1”中没有工作表。").arg(displayName(path)));

    constexpr int maxRows = 1048576, maxColumns = 16384;
    QVector<QStringList> rows;
    int row = -1, column = -1;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            row = ok && r >= 1 ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c")) continue;

        const auto a = xml.attributes();
        int refColumn, refRow;
        parseCellReference(a.value(QLatin1String("r")), refColumn, refRow);
        column = refColumn >= 0 ? refColumn : column + 1;
        if (refRow >= 0) row = refRow;
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();

        QString value, inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = readStringItem(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement(); // formulas and extensions
            }
        }

        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.trimmed().toInt(&ok);
            if (ok && index >= 0 && index < shared.size()) text = shared.at(index);
        } else if (type == QLatin1String("inlineStr") || hasInline) {
            text = inlineText;
        } else if (type == QLatin1String("b")) {
            text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
            text = decodeEscapes(value);
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double v = value.trimmed().toDouble(&ok);
            if (!ok)
                text = value;
            else if (style >= 0 && style < dateStyles.size() && dateStyles.at(style))
                text = serialDateText(v, info.date1904);
            else
                text = sheetNumberText(v);
        }
        if (row >= 0 && row < maxRows && column >= 0 && column < maxColumns) setCell(rows, row, column, text);
    }
    checkXml(xml, zip);
    return rows;
}

} // namespace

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
            if (numeric && rows.isNumber(r, c)) {
                // A zero the book leaves blank stays blank in the workbook too.
                if (rows.text(r, c).isEmpty()) continue;
                error = worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), kind == ColumnKind::Amount ? round2(rows.number(r, c)) : rows.number(r, c),
                                               amountFormat);
            } else {
                writeText(r + 1, c, rows.text(r, c));
            }
        }
    }
    // Closing also frees the workbook, so it runs even after a failed cell.
    const lxw_error closeError = workbook_close(workbook);
    if (error == LXW_NO_ERROR) error = closeError;
    if (error != LXW_NO_ERROR) throw fail(QString::fromUtf8(lxw_strerror(error)));
}

QVector<QStringList> readFirstSheet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SpreadsheetError(
            QStringLiteral("无法打开Excel文件“%1”：%2").arg(displayName(path), f.errorString()));
    const QByteArray magic = f.read(8);
    f.close();
    // Told apart by content: a workbook saved as .xlsx but named .xls (or the other way round) is common.
    if (magic.startsWith(QByteArrayLiteral("PK\x03\x04"))) return readXlsx(path);
    if (magic == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return readXls(path);
    throw SpreadsheetError(
        QStringLiteral("文件“%1”不是Excel工作簿（.xls 或 .xlsx）。").arg(displayName(path)));
}

} // namespace tavrin
