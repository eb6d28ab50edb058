/*
 * Turns a name into 助记码 letters and matches typed letters against them. positionsOf gives one
 * Position per kept character. An ASCII letter or digit keeps itself; a Han character gets the
 * initial of ICU's reading, taken from a shared, mutex-guarded transliterator that caches its
 * results. kWords then moves each listed word's own initial to the front. of takes the first
 * letter at each position, alternativesOf keeps all of them, and startsWith checks typed letters
 * against those positions one by one.
 */
#include "PinyinInitials.h"
#include <QHash>
#include <QMutex>
#include <QVector>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace tavrin {

namespace {

// Words of account, bank and company names whose reading ICU gets wrong, with the initials they are read
// by. Only words whose initials differ matter (差旅 is chai lü against ICU's cha: the same "c").
struct WordReading {
    const char* word;
    const char* initials;
};
const WordReading kWords[] = {
    {"银行", "yh"}, {"商行", "sh"}, {"车行", "ch"}, {"行业", "hy"}, {"长期", "cq"}, {"长沙", "cs"},
    {"长春", "cc"}, {"长安", "ca"}, {"长江", "cj"}, {"长城", "cc"}, {"长途", "ct"}, {"厦门", "xm"},
    {"会计", "kj"}, {"调整", "tz"}, {"调剂", "tj"}, {"乐清", "yq"}, {"西藏", "xz"}, {"重庆", "cq"},
};

// The transliterator is built on the first lookup only. If that fails, every character reads as 0
// and is dropped from the initials. Results, zeros included, are cached per character under the
// same mutex.
class HanLatin {
public:
    // The initial ICU reads a Chinese character by, or 0 when it has no Latin reading.
    char initialOf(char32_t c) {
        QMutexLocker lock(&m_mutex);
        const auto it = m_cache.constFind(c);
        if (it != m_cache.constEnd()) return it.value();
        char initial = 0;
        if (!m_ready) {
            m_ready = true;
            UErrorCode status = U_ZERO_ERROR;
            // Latin-ASCII strips the tone marks from the Han-Latin output, so the first letter
            // found is plain ASCII.
            m_transliterator.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
            if (U_FAILURE(status)) m_transliterator.reset();
        }
        if (m_transliterator) {
            icu::UnicodeString s(static_cast<UChar32>(c));
            m_transliterator->transliterate(s);
            for (int i = 0; i < s.length(); ++i) {
                const UChar u = s.charAt(i);
                if (u < 128 && std::isalpha(u)) {
                    initial = static_cast<char>(std::tolower(u));
                    break;
                }
            }
        }
        m_cache.insert(c, initial);
        return initial;
    }

private:
    QMutex m_mutex;
    bool m_ready = false;
    std::unique_ptr<icu::Transliterator> m_transliterator;
    QHash<char32_t, char> m_cache;
};

// One instance for the whole process, built on first use, so the transliterator and cache are
// shared.
HanLatin& hanLatin() {
    static HanLatin instance;
    return instance;
}

bool isHan(char32_t c) {
    return QChar::script(c) == QChar::Script_Han;
}

struct Position {
    QString letters; // the first is the one shown
};

// outAt maps each code point of text to its position in out, or -1 for a dropped character, so
// word matches found in points reach the right positions.
QVector<Position> positionsOf(const QString& text) {
    const QList<uint> points = text.toUcs4();
    QVector<Position> out;
    QVector<int> outAt(points.size(), -1);
    for (int i = 0; i < points.size(); ++i) {
        const char32_t c = points.at(i);
        if (c < 128) {
            if (std::isalnum(static_cast<int>(c))) {
                outAt[i] = out.size();
                out.append({QString(QChar(static_cast<char16_t>(std::tolower(static_cast<int>(c)))))});
            }
            continue;
        }
        if (!isHan(c)) continue;
        const char initial = hanLatin().initialOf(c);
        if (!initial) continue;
        outAt[i] = out.size();
        out.append({QString(QLatin1Char(initial))});
    }
    // In each match, the word's letter is removed and then put first, so it is shown without being
    // listed twice: 行 in 银行 goes from "x" to "hx". Where matches overlap, the word later in kWords
    // is put in front last and so is shown.
    for (const WordReading& w : kWords) {
        const QList<uint> word = QString::fromUtf8(w.word).toUcs4();
        for (int i = 0; i + word.size() <= points.size(); ++i) {
            if (!std::equal(word.begin(), word.end(), points.begin() + i)) continue;
            for (int k = 0; k < word.size(); ++k) {
                const int at = outAt.at(i + k);
                if (at < 0) continue;
                const QChar wanted = QLatin1Char(w.initials[k]);
                QString& letters = out[at].letters;
                letters.remove(wanted);
                letters.prepend(wanted);
            }
        }
    }
    return out;
}

} // namespace

QString PinyinInitials::of(const QString& text) {
    QString out;
    for (const Position& p : positionsOf(text))
        out.append(p.letters.at(0));
    return out;
}

QStringList PinyinInitials::alternativesOf(const QString& text) {
    QStringList out;
    for (const Position& p : positionsOf(text))
        out.append(p.letters);
    return out;
}

bool PinyinInitials::startsWith(const QString& text, const QString& typed) {
    return startsWith(alternativesOf(text), typed);
}

// A typed letter at index i must be one of the letters of position i. With alternatives
// ["y","hx","c","k"], "yx" matches and "yhckz" does not (too long).
bool PinyinInitials::startsWith(const QStringList& alternatives, const QString& typed) {
    const QString wanted = typed.trimmed().toLower();
    if (wanted.isEmpty() || wanted.size() > alternatives.size()) return false;
    for (int i = 0; i < wanted.size(); ++i)
        if (!alternatives.at(i).contains(wanted.at(i))) return false;
    return true;
}

// The first character must be an ASCII letter and the rest ASCII letters or digits: "a1" passes,
// "1a" fails.
bool PinyinInitials::isInitials(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty() || !t.at(0).isLetter() || t.at(0).unicode() >= 128) return false;
    for (const QChar c : t)
        if (c.unicode() >= 128 || !c.isLetterOrNumber()) return false;
    return true;
}

} // namespace tavrin
