/*
 * A floating frame with a search box over a two-column list of leaf accounts, tied to one voucher
 * grid row. open places the frame, fills the list from the chart and focuses the box. Typing
 * refills the list. Enter or a double click takes the current row and emits picked, and Esc emits
 * cancelled. Both children route their keys through one event filter. close resets m_row to -1, so
 * each signal carries the row that was saved before the close.
 */
#include "AccountPickList.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Fixed size, also used by open to keep the frame inside its parent.
constexpr int kWidth = 400;
constexpr int kHeight = 224;
} // namespace

AccountPickList::AccountPickList(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("查询编辑框"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("查询超级列表框"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称")});
    m_list->setRootIsDecorated(false);
    m_list->setColumnWidth(0, 90);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_list, 1);
    // Both children are filtered, so Enter and Esc work whether the focus is in the box or in the
    // list.
    m_edit->installEventFilter(this);
    m_list->installEventFilter(this);
    // textEdited fires only on typing, so open's setText does not refill a second time; open calls
    // refill itself.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& t) { refill(t); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { take(); });
    hide();
}

void AccountPickList::open(int row, const QPoint& at, const QString& filter) {
    m_row = row;
    const QWidget* p = parentWidget();
    // Clamped so the right edge stays inside the parent: at.x 500 in a parent 800 wide gives 400,
    // and in a parent 300 wide gives 0.
    const int x = p ? std::max(0, std::min(at.x(), p->width() - kWidth)) : at.x();
    // The frame moves up only when it would run past the bottom, and then sits flush with the
    // bottom but never above the top.
    const int y = p && at.y() + kHeight > p->height() ? std::max(0, p->height() - kHeight) : at.y();
    setGeometry(x, y, kWidth, kHeight);
    m_edit->setText(filter);
    refill(filter);
    show();
    raise();
    m_edit->setFocus();
    // The cursor goes to the end without a selection, so typing extends the filter.
    m_edit->end(false);
}

void AccountPickList::close() {
    hide();
    m_edit->clear();
    m_list->clear();
    m_row = -1;
}

void AccountPickList::refill(const QString& filter) {
    m_list->clear();
    if (!m_chart) return;
    QList<QTreeWidgetItem*> items;
    // Leaves only, each with its whole path: two accounts named 社会保险费 must look different here.
    for (const ChartAccount* a : m_chart->matchingLeaves(filter))
        items << new QTreeWidgetItem({a->code, a->path});
    m_list->addTopLevelItems(items);
    // The first match is made current so that Enter takes it at once.
    if (!items.isEmpty()) m_list->setCurrentItem(items.first());
}

void AccountPickList::take() {
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !m_chart) return;
    const ChartAccount* a = m_chart->byCode(item->text(0));
    if (!a) return;
    // The row and the account are saved first, because close clears the list and resets m_row.
    const int row = m_row;
    const ChartAccount account = *a;
    close();
    emit picked(row, account);
}

bool AccountPickList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Up or Down in the box moves the focus into the list and selects the first row if none is
        // current; the key is consumed, so the box cursor stays put.
        if (watched == m_edit && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            m_list->setFocus();
            if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
                m_list->setCurrentItem(m_list->topLevelItem(0));
            return true;
        }
        // With no current item, take does nothing, but the key is still consumed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            take();
            return true;
        }
        if (key == Qt::Key_Escape) {
            const int row = m_row;
            close();
            emit cancelled(row);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tavrin
