#include "Progress.h"
#include <QCoreApplication>
#include <QProgressBar>

namespace tavrin {

void BarProgress::setValue(int percent) {
    if (!m_bar) return;
    m_bar->setRange(0, 100);
    m_bar->setValue(percent);
    if (m_hide && !m_bar->isVisible()) m_bar->show();
    // Work runs in the handler that started it; without this the bar would only paint once it is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BarProgress::finish() {
    if (!m_bar) return;
    m_bar->setValue(0);
    if (m_hide) m_bar->hide();
}

Progress& noProgress() {
    static NoProgress none;
    return none;
}

} // namespace tavrin
