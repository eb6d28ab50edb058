/*
 * Shows the program's message boxes, modal over whichever window is active, and answers the
 * questions asked through them; a recording variant keeps every shown text for tests. The standard
 * boxes go through showBox with a single default button, while askSave builds its own three
 * labelled buttons.
 */
#include "Messages.h"
#include "WindowPlaces.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tavrin {

// Sends each icon to its own box. For Question the OK/Cancel answer is thrown away, so a caller
// that needs the answer calls question() directly.
void Messages::show(Icon icon, const QString& text, const QString& title) {
    switch (icon) {
    case Icon::Information: information(text, title); break;
    case Icon::Warning: warning(text, title); break;
    case Icon::Error: error(text, title); break;
    case Icon::Question: question(text, title); break;
    }
}

// With no active window this is null and the box opens without a parent.
static QWidget* activeParent() { return QApplication::activeWindow(); }

namespace {
// Shared by the standard boxes: fitTitle is applied before the box runs, and exec() returns the
// standard button that closed it.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault) {
    QMessageBox box(icon, title, text, buttons, activeParent());
    box.setDefaultButton(byDefault);
    fitTitle(box);
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

void DialogMessages::information(const QString& text, const QString& title) {
    showBox(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
void DialogMessages::warning(const QString& text, const QString& title) {
    showBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
void DialogMessages::error(const QString& text, const QString& title) {
    showBox(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
bool DialogMessages::question(const QString& text, const QString& title) {
    return showBox(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}

Messages::SaveChoice DialogMessages::askSave(const QString& text, const QString& title) {
    // NoButton leaves the box empty, so only the three labelled buttons added next appear.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, activeParent());
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Enter on an unfocused box must not throw work away: the safe answer is the default, Esc cancels.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    fitTitle(box);
    box.exec();
    // Closing the box in any way other than Save or Discard, including the title bar's close
    // button, counts as Cancel.
    if (box.clickedButton() == save) return SaveChoice::Save;
    if (box.clickedButton() == discard) return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

bool RecordingMessages::question(const QString& text, const QString& title) {
    record(Icon::Question, text, title);
    // Once the queued answers run out, every question counts as OK, so a test that queued nothing
    // goes ahead.
    if (m_answers.isEmpty()) return true;
    return m_answers.takeFirst();
}

Messages::SaveChoice RecordingMessages::askSave(const QString& text, const QString& title) {
    record(Icon::Question, text, title);
    // Unlike question(), an empty queue answers Cancel here.
    if (m_saveAnswers.isEmpty()) return SaveChoice::Cancel;
    return m_saveAnswers.takeFirst();
}

QStringList RecordingMessages::texts() const {
    QStringList out;
    for (const Shown& s : m_shown) out << s.text;
    return out;
}

} // namespace tavrin
