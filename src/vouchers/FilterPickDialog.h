#pragma once
// A short list to pick one text from, kept by the keyboard: typing filters the list (the typed text contained,
// case ignored), Down moves into it, Enter takes the current row (from the box: the first row shown), Esc
// closes without a pick. The 常用摘要 and 常用凭证 lists are made of it, each adding its own commands.
#include <QDialog>
#include <optional>

class QLineEdit;
class QListWidget;

namespace tavrin {

class Toolbar;

class FilterPickDialog : public QDialog {
    Q_OBJECT
public:
    FilterPickDialog(const QString& name, const QString& caption, QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    // What the box is for, shown while it is empty.
    void setHint(const QString& hint);
    QLineEdit* filterEdit() const { return m_edit; }
    QListWidget* list() const { return m_list; }
    Toolbar* toolbar() const { return m_toolbar; }
    // The row under the cursor, or the first row shown; empty when nothing is shown.
    QString currentText() const;
    const std::optional<QString>& picked() const { return m_picked; }
    void choose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refilter();
    QStringList m_items;
    QLineEdit* m_edit;
    QListWidget* m_list;
    Toolbar* m_toolbar;
    std::optional<QString> m_picked;
};

} // namespace tavrin
