/*
 * Keeps a stack of weak pointers to open windows, top last, around each modal run; the find
 * methods search it from the top down, and windows destroyed while on it drop out as null entries.
 */
#include "Navigator.h"

namespace tavrin {

int Navigator::openModal(QDialog* window) {
    // Removing before appending keeps a window on the stack once, at the top, even when it is
    // reopened.
    m_stack.removeAll(QPointer<QDialog>(window));
    m_stack.append(window);
    const int result = run(window);
    m_stack.removeAll(QPointer<QDialog>(window));
    // Clears out entries whose windows were destroyed during the run.
    m_stack.removeAll(QPointer<QDialog>());
    return result;
}

QDialog* Navigator::findByName(const QString& objectName) const {
    // Walks from the top, so the most recently opened window with that name wins.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (*it && (*it)->objectName() == objectName) return it->data();
    return nullptr;
}

QVector<QDialog*> Navigator::openWindows() const {
    QVector<QDialog*> out;
    for (const auto& w : m_stack)
        if (w) out.append(w.data());
    return out;
}

void Navigator::keepAlive(QDialog* window) {
    // Prepended, so a hidden kept window sits below every open modal one.
    if (!m_stack.contains(QPointer<QDialog>(window))) m_stack.prepend(window);
}

void Navigator::forget(QDialog* window) { m_stack.removeAll(QPointer<QDialog>(window)); }

int TestNavigator::run(QDialog* window) {
    m_opened << window->objectName();
    window->show();
    // With no driver queued, the window counts as rejected.
    int result = QDialog::Rejected;
    if (!m_drivers.isEmpty()) {
        Driver d = m_drivers.takeFirst();
        result = d(*window);
    }
    window->hide();
    return result;
}

} // namespace tavrin
