// Times the import of workbooks: an honest sheet of 100,000 rows (read and laid into a grid, as 导入 does),
// and hostile ones that are refused: a sheet part that inflates to 1 GB, one that stays under the size limit
// but holds millions of cells, and one of millions of shared texts. Each is printed beside the floor: inflating
// the same part and nothing else. Peak memory is the process's own (getrusage), so run one case a process:
//   bench_workbooks honest|declared|cells|shared|sharedroom [rows]
#include "exchange/GridExchange.h"
#include "platform/Spreadsheet.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <zip.h>

using namespace tavrin;

namespace {

// A part made of a head, a body repeated n times and a tail, generated as libzip asks for it, so a part of a
// gigabyte never sits in memory.
struct Generated {
    QByteArray head, body, tail;
    qint64 repeats = 0;
    qint64 position = 0;

    qint64 size() const { return head.size() + body.size() * repeats + tail.size(); }
    qint64 read(char* out, qint64 want) {
        qint64 written = 0;
        while (written < want && position < size()) {
            const QByteArray* piece;
            qint64 offset;
            if (position < head.size()) {
                piece = &head;
                offset = position;
            } else if (position < head.size() + body.size() * repeats) {
                piece = &body;
                offset = (position - head.size()) % body.size();
            } else {
                piece = &tail;
                offset = position - head.size() - body.size() * repeats;
            }
            const qint64 n = std::min(want - written, piece->size() - offset);
            memcpy(out + written, piece->constData() + offset, size_t(n));
            written += n;
            position += n;
        }
        return written;
    }
};

zip_int64_t generatedSource(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* g = static_cast<Generated*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        g->position = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return g->read(static_cast<char*>(data), qint64(len));
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(g->size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete g;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

void writeWorkbookParts(const QString& path, Generated* sheet, Generated* shared) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    auto* workbook = new Generated{"<workbook xmlns=\"" + kMain + "\"><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>", "", "", 0};
    const std::pair<const char*, Generated*> parts[] = {
        {"xl/workbook.xml", workbook}, {"xl/worksheets/sheet1.xml", sheet}, {"xl/sharedStrings.xml", shared}};
    for (const auto& [name, g] : parts) {
        zip_source_t* src = zip_source_function(z, generatedSource, g);
        zip_file_add(z, name, src, 0);
    }
    zip_close(z);
}

Generated* sheetOf(const QByteArray& row, qint64 rows) {
    return new Generated{"<worksheet xmlns=\"" + kMain + "\"><sheetData>", row, "</sheetData></worksheet>", rows};
}
Generated* sharedOf(const QByteArray& item, qint64 items) {
    return new Generated{"<sst xmlns=\"" + kMain + "\">", item, "</sst>", items};
}

// The floor: inflating every part of the archive and nothing else.
double inflateMs(const QString& path) {
    QElapsedTimer t;
    t.start();
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        while (zip_fread(f, buffer.data(), zip_uint64_t(buffer.size())) > 0) {
        }
        zip_fclose(f);
    }
    zip_discard(z);
    return double(t.nsecsElapsed()) / 1e6;
}

long peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("honest");
    const int rows = argc > 2 ? atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(which + QStringLiteral(".xlsx"));

    if (which == QLatin1String("honest")) {
        // Ten columns as an account import has them: a code, a name and amounts.
        QVector<QStringList> sheet{{"科目编码", "科目名称", "类别", "数量", "期初借方", "期初贷方", "项目", "流量", "备注", "单位"}};
        for (int i = 0; i < rows; ++i)
            sheet.append({QString::number(1000000 + i), QStringLiteral("科目名称%1").arg(i), QStringLiteral("资产"),
                          QString::number(i % 97), QString::number(i * 1.25, 'f', 2), QString::number(i % 13 * 100),
                          QStringLiteral("P%1").arg(i % 3000), QStringLiteral("%1").arg(i % 40), QStringLiteral("备注"),
                          QStringLiteral("个")});
        writeWorkbook(path, QStringLiteral("honest"), sheet);
    } else if (which == QLatin1String("declared")) {
        // 1 GB of rows, honestly declared.
        writeWorkbookParts(path, sheetOf("<row><c><v>1</v></c></row>", 40000000), sharedOf("", 0));
    } else if (which == QLatin1String("cells")) {
        // 63 MB of filled cells: under the size limit, over the cell limit.
        writeWorkbookParts(path, sheetOf("<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>", 1300000), sharedOf("", 0));
    } else if (which == QLatin1String("shared")) {
        // 3,500,000 shared texts in 60 MB.
        writeWorkbookParts(path, sheetOf("", 0), sharedOf("<si><t>x</t></si>", 3500000));
    } else if (which == QLatin1String("sharedroom")) {
        // The same texts behind a sheet with room to use 2,200,000 of them (46 MB of cells that share one).
        writeWorkbookParts(path, sheetOf("<c t=\"s\"><v>1</v></c>", 2200000), sharedOf("<si><t>x</t></si>", 3500000));
    } else {
        fprintf(stderr, "usage: bench_workbooks honest|declared|cells|shared|sharedroom [rows]\n");
        return 2;
    }
    const long before = peakMb();
    const qint64 fileKb = QFileInfo(path).size() / 1024;
    QElapsedTimer t;
    t.start();
    QString outcome = QStringLiteral("read");
    int read = 0;
    double readMs = 0;
    try {
        const QVector<QStringList> sheet = readFirstSheet(path);
        readMs = double(t.nsecsElapsed()) / 1e6;
        read = int(sheet.size());
        if (which == QLatin1String("honest")) {
            GridModel grid;
            grid.setHeader({"", "科目编码", "科目名称", "类别", "数量", "期初借方", "期初贷方", "项目", "流量", "备注", "单位"});
            fillGridFromSheet(grid, sheet, ImportForm::Marker);
            read = grid.rows() - 1;
        }
    } catch (const SpreadsheetError& e) {
        outcome = QStringLiteral("refused: ") + e.message();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const long peak = peakMb();
    const double floorMs = inflateMs(path);
    printf("%-8s file %lld KB  %s\n", qPrintable(which), fileKb, qPrintable(outcome));
    printf("%-8s %8.0f ms (rows %d)  inflate alone %7.0f ms  ratio %.1f  peak %ld MB (%ld MB before the read)\n",
           qPrintable(which), ms, read, floorMs, ms / std::max(floorMs, 0.001), peak, before);
    if (which == QLatin1String("honest")) printf("%-8s of which the sheet read %.0f ms\n", qPrintable(which), readMs);
    return 0;
}
