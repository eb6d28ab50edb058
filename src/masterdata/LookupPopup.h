#pragma once
// The lookup popup 模糊查询: finds a code by part of its code or name while the user types in a code field.
//
// How a window uses it (F3 on a code field):
//   - an edit box:      lookUpInto(ctx, LookupKind::CashFlowItems, m_cashFlowEdit, m_cashFlowNameLabel,
//   this);
//                       (code into the edit box, name into the label; pass no label to write the code only)
//   - a field chosen by name (查询, 凭证打印):
//                       lookUpInto(ctx, lookupKindForField(fieldName), m_valueEdit, nullptr, this);
//   - anything else:    if (auto pick = lookUp(ctx, kind, this)) { ... pick->code, pick->name ... }
// Each of them sets ctx.login.lookupKind, opens the popup modal through ctx.navigator (so tests drive it with
// TestNavigator::onNextOpen) and writes nothing when the user closes the popup without a pick. They return
// whether something was picked.
//
// Inside the popup: typing searches code and name ("contains", bound as a parameter); an empty box empties
// the list; "显示全部" lists the whole table by code; Down moves into the list; Enter on a selected row
// returns it; 关闭按钮 closes without a pick.
#include "platform/GridModel.h"
#include "shell/AppContext.h"
#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tavrin {

// What the popup lists; the numbers are the values of LoginContext::lookupKind.
namespace LookupKind {
constexpr int Assets = 1;            // 资产
constexpr int CashFlowItems = 2;     // 流量
constexpr int PrimaryProjects = 3;   // 项目, as primary project
constexpr int SecondaryProjects = 4; // 项目, as secondary project
constexpr int Accounts = 5;          // 科目
} // namespace LookupKind

struct LookupPick {
    QString code;
    QString name;
};

// The kind that serves a field of 凭证 chosen by name in the query and print windows: "资产编码" 1,
// "流量编码" 2, "主项目编码" 3, "次项目编码" 4, "科目编码" 5; 0 (nothing to look up) for any other field.
int lookupKindForField(const QString& fieldName);

// The rows the popup lists for a kind: by text (code or name contains it; nothing for an empty text) or all
// rows ordered by code. An unknown kind lists nothing.
QVector<LookupPick> lookupRows(const Database& db, int kind, const QString& text, bool showAll);

class LookupPopup : public QDialog {
    Q_OBJECT
public:
    explicit LookupPopup(AppContext& ctx, QWidget* parent = nullptr);

    // Set when the user pressed Enter on a row; the popup is then accepted.
    const std::optional<LookupPick>& pick() const { return m_pick; }

    void searchByText();
    void setShowAll(bool on);
    // Enter in the list: returns the selected row; with no row selected nothing happens.
    void choose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows(const QVector<LookupPick>& rows);

    AppContext& m_ctx;
    QLineEdit* m_edit;
    QCheckBox* m_showAll;
    QTreeWidget* m_list;
    QPushButton* m_close;
    std::optional<LookupPick> m_pick;
};

// Sets the lookup kind, opens the popup modal and returns what the user picked.
std::optional<LookupPick> lookUp(AppContext& ctx, int kind, QWidget* parent = nullptr);

// Code into codeEdit and, when given, the name into nameLabel.
bool lookUpInto(AppContext& ctx, int kind, QLineEdit* codeEdit, QLabel* nameLabel = nullptr,
                QWidget* parent = nullptr);

} // namespace tavrin
