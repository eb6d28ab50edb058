#pragma once
// The 凭证 window: one voucher at a time. What the header shows (number, date, attachments, signatures),
// the toolbar commands and browsing are here; the form's widgets and the date box's typing are VoucherForm's,
// the lines as typed text, their keys, totals, pick list and auxiliary inputs are the VoucherLineEditor's, the
// 常用凭证 list is TemplateList's; the rules of a line live in VoucherBook and browsing in VoucherBrowser.
#include "VoucherBook.h"
#include "VoucherBrowser.h"
#include "VoucherForm.h"
#include "VoucherLineEditor.h"
#include "shell/AppContext.h"
#include <QDialog>
#include <QMap>

class QAction;
class QToolBar;

namespace tavrin {

class VoucherWindow : public QDialog {
    Q_OBJECT
public:
    VoucherWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Toolbar commands, dispatched on the caption.
    void dispatch(const QString& caption);
    // Returns false when the user kept the shown voucher (its unsaved work) instead.
    bool newVoucher();
    // The shown voucher as a new unsaved voucher of the current period (复制), and a saved voucher's red-ink
    // reversal (红字冲销), also of a closed month, into the current period.
    void copyVoucher();
    void reverseVoucher();
    // 常用凭证: the list of templates; Enter starts a new voucher with the picked one's lines, 存为常用 keeps the
    // shown voucher under the typed name.
    void openTemplates();
    // Returns whether the voucher was stored.
    bool saveVoucher();
    void deleteVoucher();
    void mark(Mark mark);
    void post() { mark(Mark::Post); }
    void unpost() { mark(Mark::Unpost); }
    void audit() { mark(Mark::Audit); }
    void unaudit() { mark(Mark::Unaudit); }
    void exportLines();
    void runQuery();

    // Navigation; each asks first when typed lines are not saved.
    void goFirst();
    void goPrevious();
    void goNext();
    void goLast();

    // Shows the stored voucher of the number and the date's month.
    void showVoucher(int number, const QDate& date);
    // Loads the number in 凭证号编辑框 in the month of 日期框1.
    void loadShown();
    // A new voucher of the current period holding proposed lines, not yet saved.
    bool showDraft(const QVector<VoucherLine>& lines, const QDate& date = {});
    // The voucher that the shown unsaved one reverses; number 0 when it reverses none.
    VoucherKey reverses() const { return m_reverses; }

    void insertRow() { m_editor->insertRow(); }
    void deleteRow() { m_editor->deleteRow(); }

    // Whether the shown voucher holds typed changes that are not stored.
    bool isModified() const;
    // Asks "保存 / 不保存 / 取消" when there are unsaved changes; true when the window may move on.
    bool confirmLeave();

    bool isLocked() const { return m_locked; }
    bool inQueryMode() const { return m_browser.inQueryMode(); }
    int loadedVoucherNumber() const { return m_loadedNumber; }
    QVector<VoucherLine> lines() const { return m_editor->lines(); }
    GridModel& lineGrid() { return m_editor->lineGrid(); }
    GridModel& auxiliaryGrid() { return m_editor->auxiliaryGrid(); }
    GridView* lineView() const { return m_editor->view(); }
    AccountPickList* pickList() const { return m_editor->pickList(); }
    QAction* toolbarAction(const QString& caption) const { return m_actions.value(caption); }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void updateToolbar();
    void setLocked(bool locked);
    int shownNumber() const;
    int shownMonth() const;
    VoucherKey shownKey() const;
    bool isShownLoaded() const;
    bool requireLoaded(const QString& what);
    // The number the window offers for a new voucher of the shown month; a save that finds it taken
    // meanwhile takes the next free one.
    void proposeNumber();
    VoucherDraft draft() const;
    void takeSnapshot();
    void browse(VoucherBrowser::Move move);
    void showKey(const VoucherKey& key);
    void afterNewSave(int number);

    AppContext& m_ctx;
    VoucherBrowser m_browser;
    VoucherLineEditor* m_editor = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMap<QString, QAction*> m_actions;
    VoucherForm m_form;

    int m_proposedNumber = 0;
    int m_loadedNumber = 0;
    int m_loadedMonth = 0;
    VoucherKey m_reverses;
    bool m_locked = false;
    // What the shown voucher held when it was loaded, cleared or saved: the lines that are filled and the
    // attachment count. Typed work differs from it.
    QVector<VoucherLine> m_snapshot;
    QString m_snapshotAttachments;
};

// The app context's voucher opener: the stored voucher of the key in a voucher window, modal.
void openVoucherWindow(AppContext& ctx, QWidget* parent, const VoucherKey& key);

} // namespace tavrin
