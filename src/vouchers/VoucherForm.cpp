/*
 * VoucherDateBox reads the keys typed into it, builds up a text of digits and dashes, and sets the
 * date from that text after each key and again on Enter. VoucherForm::build creates the header and
 * signature widgets and sets out two unparented rows for the caller to place.
 */
#include "VoucherForm.h"
#include "VoucherBook.h"
#include "platform/Ui.h"
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace tavrin {

VoucherDateBox::VoucherDateBox(QWidget* parent) : QDateEdit(parent) {
    setObjectName(QStringLiteral("日期框1"));
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The box filters its own events, so keys reach takeKey before QDateEdit handles them.
    installEventFilter(this);
}

bool VoucherDateBox::eventFilter(QObject* watched, QEvent* event) {
    // Each visit starts a fresh typed text, so digits from an earlier visit never join new ones.
    if (watched == this && event->type() == QEvent::FocusIn) m_typed.clear();
    if (watched == this && event->type() == QEvent::KeyPress && takeKey(static_cast<QKeyEvent*>(event))) return true;
    return QDateEdit::eventFilter(watched, event);
}

bool VoucherDateBox::takeKey(const QKeyEvent* ke) {
    const int key = ke->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        m_typed.clear();
        // addDays crosses month and year ends, so Up on a month's last day gives the next month's
        // first.
        setDate(date().addDays(key == Qt::Key_Up ? 1 : -1));
        return true;
    }
    const QString text = ke->text();
    if (text.size() == 1 && (text.at(0).isDigit() || QStringLiteral("-/.").contains(text.at(0)))) {
        // A digit is stored through digitValue, so any character Qt counts as a digit adds its
        // plain digit. All three separators become "-", so "12/25" and "12.25" both read as
        // "12-25".
        m_typed += text.at(0).isDigit() ? QString(QChar('0' + text.at(0).digitValue())) : QStringLiteral("-");
        // A text that gives no date yet leaves the shown date as it is but stays kept, so later
        // keys can complete it.
        const QDate d = typedDate(m_typed, date(), false);
        if (d.isValid()) setDate(d);
        return true;
    }
    // With nothing typed, Backspace goes on to QDateEdit; chopping does not set the date again.
    if (key == Qt::Key_Backspace && !m_typed.isEmpty()) {
        m_typed.chop(1);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QDate d = typedDate(m_typed, date(), true);
        if (d.isValid()) setDate(d);
        // entered is emitted even when the typed text gives no valid date.
        m_typed.clear();
        emit entered();
        return true;
    }
    // Any other key is left to QDateEdit's own handling.
    return false;
}

void VoucherForm::build(QWidget* parent) {
    // The heading of the national voucher form, as on the paper the voucher is filed on.
    heading = makeLabel(QStringLiteral("记账凭证"), parent, QStringLiteral("凭证标题标签"));
    QFont hf = heading->font();
    hf.setPointSize(20);
    hf.setBold(true);
    hf.setUnderline(true);
    hf.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    heading->setFont(hf);
    heading->setAlignment(Qt::AlignCenter);
    company = makeLabel(QString(), parent, QStringLiteral("单位透明标签1"));
    condition = makeLabel(QString(), parent, QStringLiteral("条件透明标签"));
    // Long texts (a company name, a condition of several comparisons, a project name) take the room there
    // is and wrap; they never push the window wider than its screen.
    for (QLabel* l : {company, condition}) {
        l->setWordWrap(true);
        // An Ignored horizontal policy lets the layout make these labels narrower than their text.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    number = new QLineEdit(parent);
    number->setObjectName(QStringLiteral("凭证号编辑框"));
    // Only non-negative numbers up to the validator's bound can be typed into the number and
    // attachment boxes.
    number->setValidator(new QIntValidator(0, 999999999, number));
    number->setMaximumWidth(70);
    number->setAlignment(Qt::AlignCenter);
    date = new VoucherDateBox(parent);
    attachments = new QLineEdit(parent);
    attachments->setObjectName(QStringLiteral("附件编辑框"));
    attachments->setValidator(new QIntValidator(0, 99999, attachments));
    attachments->setMaximumWidth(50);
    attachments->setAlignment(Qt::AlignCenter);

    auditor = makeLabel(QString(), parent, QStringLiteral("审核透明标签"));
    poster = makeLabel(QString(), parent, QStringLiteral("记账透明标签"));
    preparer = makeLabel(QString(), parent, QStringLiteral("制单透明标签"));
    // The minimum width keeps room for each signature even while its label is empty.
    for (QLabel* l : {auditor, poster, preparer})
        l->setMinimumWidth(110);

    header = new QHBoxLayout;
    header->addWidget(makeLabel(QStringLiteral("核算单位:"), parent));
    // The company takes twice the share of spare width that the stretch before 记字第 gets.
    header->addWidget(company, 2);
    header->addWidget(makeLabel(QStringLiteral("日期"), parent));
    header->addWidget(date);
    header->addStretch(1);
    header->addWidget(makeLabel(QStringLiteral("记字第"), parent));
    header->addWidget(number);
    header->addWidget(makeLabel(QStringLiteral("号"), parent));
    header->addSpacing(16);
    header->addWidget(makeLabel(QStringLiteral("附单据"), parent));
    header->addWidget(attachments);
    header->addWidget(makeLabel(QStringLiteral("张"), parent));
    signatures = new QHBoxLayout;
    signatures->addWidget(makeLabel(QStringLiteral("记账"), parent));
    signatures->addWidget(poster);
    signatures->addStretch();
    signatures->addWidget(makeLabel(QStringLiteral("审核"), parent));
    signatures->addWidget(auditor);
    signatures->addStretch();
    signatures->addWidget(makeLabel(QStringLiteral("制单"), parent));
    signatures->addWidget(preparer);
}

} // namespace tavrin
