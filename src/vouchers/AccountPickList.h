#pragma once
// The account pick list of the voucher lines: a search box over a two-column list (code, full path) of the
// leaf accounts, floating at the account cell. What the user typed into the cell is its first filter; the
// list matches a code prefix, a part of a name or path, or pinyin initials ("yhck"), a parent standing for
// its leaves, and its first row is ready to be taken with Enter.
#include "VoucherBook.h"
#include <QFrame>

class QLineEdit;
class QTreeWidget;

namespace tavrin {

class AccountPickList : public QFrame {
    Q_OBJECT
public:
    explicit AccountPickList(QWidget* parent = nullptr);

    void setChart(const AccountChart* chart) { m_chart = chart; }
    // Shows the list for grid row `row` at the given place (in the parent's coordinates), filtered by
    // `filter`, with the focus in the search box.
    void open(int row, const QPoint& at, const QString& filter);
    void close();
    bool isOpen() const { return !isHidden(); }
    int row() const { return m_row; }
    void refill(const QString& filter);

    QLineEdit* searchBox() const { return m_edit; }
    QTreeWidget* list() const { return m_list; }

signals:
    // Enter (in the box or the list) or a double click on a row.
    void picked(int row, const ChartAccount& account);
    // Esc: the list closed without a pick.
    void cancelled(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take();

    const AccountChart* m_chart = nullptr;
    QLineEdit* m_edit;
    QTreeWidget* m_list;
    int m_row = -1;
};

} // namespace tavrin
