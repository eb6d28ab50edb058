#pragma once
// 助记码: the first letters of the pinyin of a name, so "yhck" finds 银行存款. The readings come from ICU's
// Han-Latin transliterator, which gives one reading per character; for the few words of account and
// company names where that reading is wrong (银行 is yin hang, not yin xing) a short list of words adds the
// word's reading. A character read two ways matches by either initial, so a search never misses an account
// because the reading was guessed wrong.
#include <QString>
#include <QStringList>

namespace tavrin {

class PinyinInitials {
public:
    // The initials as shown in the chart: one letter per Chinese character (the word's reading where the
    // word list knows it better), letters and digits kept in lower case, anything else left out.
    static QString of(const QString& text);
    // The letters each position of of(text) may stand for: "h" and "x" for 行 in 银行.
    static QStringList alternativesOf(const QString& text);
    // Whether `typed` (letters and digits; case is ignored) begins the initials of `text`, with any reading
    // of a character accepted.
    static bool startsWith(const QString& text, const QString& typed);
    // The same test on alternativesOf(text) worked out once (a chart searched at every keystroke).
    static bool startsWith(const QStringList& alternatives, const QString& typed);
    // Whether the typed text looks like initials at all (ASCII letters, at least one, digits allowed after).
    static bool isInitials(const QString& typed);
};

} // namespace tavrin
