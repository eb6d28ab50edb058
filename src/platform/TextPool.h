#pragma once
// Each distinct text once, and a number for it: a long list of typed lines keeps the numbers (codes, voucher
// numbers and summaries repeat from line to line) and turns one back into its text only when it is shown.
#include <QString>
#include <QStringView>
#include <QVector>

namespace tavrin {

class TextPool {
public:
    TextPool();
    // The number of the text, adding it when it is new; the empty text is always 0. The text is copied, so a
    // view into a buffer that is about to change may be given.
    int add(QStringView text);
    const QString& at(int index) const { return m_texts.at(index); }
    int size() const { return int(m_texts.size()); }

private:
    void grow();

    QVector<QString> m_texts;
    QVector<int> m_slots; // open addressing: index + 1 of a text, 0 for a free slot; a power of two long
};

} // namespace tavrin
