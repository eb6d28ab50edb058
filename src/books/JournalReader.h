#pragma once
// The 流水账 read in blocks, so a long month shows its first screen at once and the rest follows while the
// window is idle. Every block is a whole statement of its own (no result is held open between blocks), so
// the window may read, open a voucher or stop between any two of them.
//
// The order: by date, number and the order the lines were written. Lines without a number (a fault; they
// are listed, not lost) follow the numbered lines of their month when the condition names its months, of
// their day otherwise; lines without a date come last.
//
// How: a condition that names its months (期间 equal to a month, or a list) is read month by month through
// the index on month, date and number, each block continuing after the key of the last line read (date,
// number, row order), so no block sorts anything or reads again what an earlier one read (when the condition
// compares other fields too, the planner may take another index and sort: then a month's first block is
// followed by the rest of that month in one read). Any other
// condition cannot be served in that order by an index: its first block is the first lines of the whole
// result (one sorted read with a limit), and the rest is one more read of the whole result that skips the
// lines already shown, so it costs two sorts in all, never one per block.
#include "platform/Progress.h"
#include "platform/ReportRows.h"
#include "shell/LoginContext.h"
#include "store/Database.h"
#include <QVariant>
#include <memory>

namespace tavrin {

class Dialect;
class JournalLines;

class JournalReader {
public:
    // Enough for the first screen and the column widths; the blocks after it are bigger, and each still
    // reads well within a frame of the window's idle time.
    static constexpr int kFirstBlock = 1000;
    static constexpr int kBlock = 5000;

    JournalReader(const Database& db, const QueryCondition& condition);
    ~JournalReader();
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;

    // Reads at least `lines` more where there are that many (a month's lines without a number, or the rest
    // of a condition read at once, may make it more) and returns how many it read. They are part of rows()
    // only once published.
    int readMore(int lines);
    // Reads everything left, with the progress shown.
    void readAll(Progress& progress);
    bool atEnd() const { return m_atEnd; }

    // The lines read and not published yet; publish() makes them rows of rows().
    int pending() const;
    void publish();
    // The report over the published lines; it grows with every later publish.
    ReportRows rows() const;

    // A block of one month's numbered lines: the condition's values, the month, and after the first block
    // the key of the last line read (date, number, row order) follow as bound values.
    static QString monthBlockSql(const Dialect& d, const QString& condition, bool afterKey, int limit);

private:
    static QString selectSql(const Dialect& d, const QString& where, const QString& orderBy, int limit);
    int readMonthBlock(int lines);
    int readUnnumbered();
    int readAnyCondition(int lines);
    // Appends the lines of a statement, passing over its first `skip`; with a limit, keeps the last one's key.
    int read(const QString& sql, const Params& params, int limit, int skip);
    void nameNewCodes();

    const Database& m_db;
    QueryCondition m_condition;
    std::shared_ptr<JournalLines> m_lines;
    bool m_atEnd = false;
    // By months: the month being read, and the key of the last line read in it (none at its start).
    int m_month = 0;
    bool m_monthsOnly = true; // nothing but 期间 compared: every block is a range of the month index
    bool m_haveKey = false;
    QString m_lastDate;
    QVariant m_lastNumber;
    qint64 m_lastRow = 0;
    // Any other condition: the lines read so far.
    int m_read = 0;
};

} // namespace tavrin
