/*
 * Serves the 模糊查询 popup and the functions that open it. A lookup kind picks a fixed table with its
 * code and name fields, and lookupRows reads that table's rows, either filtered by text or all of
 * them. LookupPopup calls lookupRows again on every edit, reading the kind from
 * ctx.login.lookupKind, and rebuilds its list from the result. Keyboard handling runs through one
 * event filter on the edit box and the list: Down moves into the list and Enter accepts a row.
 * lookUp and lookUpInto set the kind first, open the popup modal and read pick() once it closes.
 */
#include "LookupPopup.h"
#include "platform/Ui.h"
#include "store/Dialect.h"
#include "shell/Guard.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Holds the names of one kind's table and fields as UTF-8 literals; they are converted to QString
// only when a statement is built.
struct KindTable {
    const char* table;
    const char* code;
    const char* name;
};

// Table and fields per kind; the only names that ever reach the statement text.
const KindTable* tableOf(int kind) {
    // Kinds 3 and 4 share the 项目 row, so primary and secondary project lookups read the same table
    // and fields.
    static const KindTable tables[] = {{"资产", "资产编码", "资产名称"},
                                       {"流量", "流量编码", "流量名称"},
                                       {"项目", "项目编码", "项目名称"},
                                       {"项目", "项目编码", "项目名称"},
                                       {"科目", "科目编码", "科目名称"}};
    // Kind k maps to tables[k - 1]; for example, kind 5 gives 科目. A kind of 0 or 6 gives nullptr,
    // and lookupRows then lists nothing.
    return kind >= 1 && kind <= 5 ? &tables[kind - 1] : nullptr;
}

} // namespace

int lookupKindForField(const QString& fieldName) {
    static const QHash<QString, int> kinds = {{QStringLiteral("资产编码"), LookupKind::Assets},
                                              {QStringLiteral("流量编码"), LookupKind::CashFlowItems},
                                              {QStringLiteral("主项目编码"), LookupKind::PrimaryProjects},
                                              {QStringLiteral("次项目编码"), LookupKind::SecondaryProjects},
                                              {QStringLiteral("科目编码"), LookupKind::Accounts}};
    // A field not in the map gives 0, which tableOf rejects.
    return kinds.value(fieldName, 0);
}

QVector<LookupPick> lookupRows(const Database& db, int kind, const QString& text, bool showAll) {
    QVector<LookupPick> rows;
    const KindTable* t = tableOf(kind);
    // Returns an empty list for an unknown kind or for a text search on empty text, so clearing
    // the box clears the list.
    if (!t || (!showAll && text.isEmpty())) return rows;
    const QString code = QString::fromUtf8(t->code), name = QString::fromUtf8(t->name);
    // Only names from the fixed table enter the statement text; the user's text never does.
    QString sql = QStringLiteral("select %1, %2 from %3").arg(code, name, QString::fromUtf8(t->table));
    Params params;
    if (!showAll) {
        // Matches rows whose code or name contains the text. The two conditions each take one
        // bound pattern, added in the same order.
        sql += QStringLiteral(" where ") + db.dialect().containsCondition(code) + QStringLiteral(" or ") +
               db.dialect().containsCondition(name);
        params << Dialect::containsPattern(text) << Dialect::containsPattern(text);
    }
    sql += QStringLiteral(" order by ") + code;
    // Reads the rows in code order, taking column 0 as the code and column 1 as the name.
    db.forEach(sql, params, [&](const QSqlQuery& q) {
        rows.append({q.value(0).toString(), q.value(1).toString()});
        return true;
    });
    return rows;
}

LookupPopup::LookupPopup(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("模糊查询"), QStringLiteral("模糊查询"), {360, 320}, Placement::Centred,
                false, QColor(255, 255, 172));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("模糊查询编辑框"));
    m_showAll = new QCheckBox(QStringLiteral("显示全部"), this);
    m_showAll->setObjectName(QStringLiteral("选择框1"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 230);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("关闭按钮"));
    m_close->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_edit, 1);
    top->addWidget(m_showAll);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_close, 0, Qt::AlignRight);

    // Any edit unticks 显示全部 before searching, so after typing the list always follows the box.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        m_showAll->setChecked(false);
        searchByText();
    });
    // clicked, not toggled: unticking it by typing must not search twice.
    connect(m_showAll, &QCheckBox::clicked, this, [this](bool on) { setShowAll(on); });
    // Rejects without setting m_pick, so lookUp returns no value.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_edit->installEventFilter(this);
    m_list->installEventFilter(this);
}

void LookupPopup::showRows(const QVector<LookupPick>& rows) {
    // Clears the old rows, then adds all the new items in one call.
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const LookupPick& p : rows)
        items << new QTreeWidgetItem(QStringList{p.code, p.name});
    m_list->addTopLevelItems(items);
}

void LookupPopup::searchByText() {
    guarded(m_ctx.messages,
            [&] { showRows(lookupRows(m_ctx.db(), m_ctx.login.lookupKind, m_edit->text(), false)); });
}

void LookupPopup::setShowAll(bool on) {
    // Keeps the box in step when setShowAll is called from code rather than by a click.
    m_showAll->setChecked(on);
    // Unticking falls back to the text search; ticking lists every row whatever the box holds.
    if (!on) return searchByText();
    guarded(m_ctx.messages,
            [&] { showRows(lookupRows(m_ctx.db(), m_ctx.login.lookupKind, QString(), true)); });
}

void LookupPopup::choose() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // With nothing selected, the popup stays open and m_pick stays empty.
    if (selected.isEmpty()) return;
    // Takes the first selected row; its column 0 holds the code and column 1 the name.
    m_pick = LookupPick{selected.first()->text(0), selected.first()->text(1)};
    accept();
}

bool LookupPopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_edit && key == Qt::Key_Down) {
            // The first row is picked out as the list takes the focus: otherwise the row under the cursor
            // would look current but not be selected, and Enter on it would do nothing.
            if (m_list->selectedItems().isEmpty() && m_list->topLevelItemCount() > 0)
                m_list->setCurrentItem(m_list->topLevelItem(0));
            m_list->setFocus();
            // Consumes Down so the edit box never handles it.
            return true;
        }
        if (watched == m_list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            choose();
            return true;
        }
    }
    // All other events go to the base filter.
    return QDialog::eventFilter(watched, event);
}

std::optional<LookupPick> lookUp(AppContext& ctx, int kind, QWidget* parent) {
    // Set before the popup is built, because every search reads the kind from ctx.login.
    ctx.login.lookupKind = kind;
    LookupPopup popup(ctx, parent);
    // pick() is read once the modal popup has closed; it holds a value only if choose() accepted a
    // row.
    ctx.navigator.openModal(&popup);
    return popup.pick();
}

bool lookUpInto(AppContext& ctx, int kind, QLineEdit* codeEdit, QLabel* nameLabel, QWidget* parent) {
    const auto pick = lookUp(ctx, kind, parent);
    // When nothing was picked, neither widget is touched and the result is false.
    if (!pick) return false;
    // A null edit box or label is skipped, so either one can be left out.
    if (codeEdit) codeEdit->setText(pick->code);
    if (nameLabel) nameLabel->setText(pick->name);
    return true;
}

} // namespace tavrin
