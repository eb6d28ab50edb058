#pragma once
// The auxiliary inputs of the current voucher line: quantities, invoice mark, asset, cash-flow item and the
// two projects, each group shown only when the line's account asks for it. The panel knows nothing of the
// grids: the window fills it for a line and writes back what the user changes.
#include "VoucherBook.h"
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tavrin {

class AuxiliaryPanel : public QWidget {
    Q_OBJECT
public:
    // The F3 lookup of a code input: the kind (1 asset, 2 cash-flow item, 3 primary, 4 secondary project)
    // and the picked code and name, or none.
    struct Pick {
        QString code;
        QString name;
    };
    using Lookup = std::function<std::optional<Pick>(int kind)>;
    // The name of a typed code ("" for an unknown code).
    using NameOf = std::function<QString(AuxKind kind, const QString& code)>;
    // Told the lookup kind of the code input a key was pressed in (the program-wide lookup kind).
    using KindTouched = std::function<void(int kind)>;

    AuxiliaryPanel(Lookup lookup, NameOf nameOf, KindTouched kindTouched, QWidget* parent = nullptr);

    // Shows the groups the account's flags ask for (none without an account) and the line's values. A cash
    // account's item is not asked when the voucher asks none (`asksFlowItem` false), unless the line holds one
    // already, which stays in sight to be read or cleared.
    void showFor(const ChartAccount* account, const VoucherLine& line, bool asksFlowItem = true);
    void hideAll();
    void setLocked(bool locked);
    // The keyboard into the first input the shown account asks for; false when it asks for none.
    bool enter();

signals:
    // The user changed a value; a code input reports its code column and then its name column.
    void edited(int auxColumn, const QString& text);
    // Enter in one of the inputs: the user is done here.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CodeInput {
        QLineEdit* edit;
        QLabel* name;
        AuxColumn codeColumn;
        AuxKind kind;
        int lookupKind;
    };
    void codeEdited(const CodeInput& input, const QString& code);
    const CodeInput* codeInputFor(QObject* o) const;
    // The inputs shown for the line, in the order Enter walks them.
    QVector<QWidget*> shownInputs() const;

    Lookup m_lookup;
    NameOf m_nameOf;
    KindTouched m_kindTouched;
    QLineEdit* m_stockIn;
    QLineEdit* m_stockOut;
    QComboBox* m_invoice;
    QVector<CodeInput> m_codes; // asset, flow, primary, secondary
    QVector<QWidget*> m_quantityGroup, m_invoiceGroup, m_assetGroup, m_flowGroup, m_primaryGroup,
        m_secondaryGroup;
    bool m_filling = false;
};

} // namespace tavrin
