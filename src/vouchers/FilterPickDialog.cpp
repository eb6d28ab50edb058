/*
 * A dialog for picking one text from a list. setItems stores the full list, and refilter rebuilds
 * the visible list from it on every change of the box text. choose takes currentText, stores it in
 * m_picked and accepts, so the caller reads picked() once the dialog returns. One event filter,
 * installed on both the box and the list, handles Down and plain Enter.
 */
#include "FilterPickDialog.h"
#include "platform/Toolbar.h"
#include "platform/Ui.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace tavrin {

FilterPickDialog::FilterPickDialog(const QString& name, const QString& caption, QWidget* parent) : QDialog(parent) {
    setupWindow(this, name, caption, QSize(420, 420), Placement::Centred, true);
    m_toolbar = new Toolbar(QStringLiteral("工具条1"), this);
    m_edit = makeEdit(this, QStringLiteral("查询编辑框"));
    m_edit->setToolTip(QStringLiteral("输入文字筛选;↓进入列表,Enter选用,Esc关闭"));
    m_edit->installEventFilter(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("列表框"));
    m_list->installEventFilter(this);
    // A double click picks the item just as Enter does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { refilter(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_edit);
    layout->addWidget(m_list, 1);
    m_edit->setFocus();
}

void FilterPickDialog::setHint(const QString& hint) {
    m_edit->setPlaceholderText(hint);
}

void FilterPickDialog::setItems(const QStringList& items) {
    m_items = items;
    refilter();
}

void FilterPickDialog::refilter() {
    // The typed text is trimmed, so spaces alone show the whole list.
    const QString typed = m_edit->text().trimmed();
    m_list->clear();
    for (const QString& s : m_items)
        if (typed.isEmpty() || s.contains(typed, Qt::CaseInsensitive)) m_list->addItem(s);
    // Row 0 is made current, so Enter from the box takes the first match.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
}

QString FilterPickDialog::currentText() const {
    if (QListWidgetItem* i = m_list->currentItem()) return i->text();
    // With no current item it falls back to the first row; an empty list gives an empty string.
    return m_list->count() > 0 ? m_list->item(0)->text() : QString();
}

void FilterPickDialog::choose() {
    const QString s = currentText();
    // An empty result means no pick: the dialog stays open and m_picked keeps its value.
    if (s.isEmpty()) return;
    m_picked = s;
    accept();
}

bool FilterPickDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Only Enter without modifiers picks; Shift+Enter or Ctrl+Enter go on to the default
        // handling.
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier;
        // Down moves into the list only when it has rows; otherwise the key stays with the box.
        if (watched == m_edit && k->key() == Qt::Key_Down && m_list->count() > 0) {
            m_list->setFocus();
            return true;
        }
        if ((watched == m_edit || watched == m_list) && enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
