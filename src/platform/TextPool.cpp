/*
 * Stores each distinct text once in m_texts and finds it again through a linearly probed hash
 * table of slots; add() inserts new texts and calls grow() to double the table once it passes half
 * full.
 */
#include "TextPool.h"
#include <QHash>

namespace tavrin {

// Index 0 holds the empty text and never enters the table; 64 slots keep the size a power of two
// for the mask.
TextPool::TextPool() : m_texts{QString()}, m_slots(64, 0) {}

int TextPool::add(QStringView text) {
    if (text.isEmpty()) return 0;
    const size_t mask = size_t(m_slots.size()) - 1;
    for (size_t i = qHash(text) & mask;; i = (i + 1) & mask) {
        const int slot = m_slots.at(qsizetype(i));
        if (slot == 0) {
            const int index = int(m_texts.size());
            m_texts.append(text.toString());
            m_slots[qsizetype(i)] = index + 1;
            // Kept at most half full, so a search ends soon at a free slot.
            if (m_texts.size() * 2 > m_slots.size()) grow();
            return index;
        }
        if (m_texts.at(slot - 1) == text) return slot - 1;
    }
}

void TextPool::grow() {
    m_slots = QVector<int>(m_slots.size() * 2, 0);
    const size_t mask = size_t(m_slots.size()) - 1;
    for (int index = 1; index < m_texts.size(); ++index) {
        size_t i = qHash(QStringView(m_texts.at(index))) & mask;
        while (m_slots.at(qsizetype(i)) != 0) i = (i + 1) & mask;
        m_slots[qsizetype(i)] = index + 1;
    }
}

} // namespace tavrin
