/*
 * Runs the 常用凭证 list as a modal FilterPickDialog whose items are the template names, read again
 * after every save or delete. The filter text doubles as the name 存为常用 saves under, the current
 * item is the one 删除 removes, and the 保存金额 box decides whether the saved lines keep their amounts.
 * Toolbar commands run through guarded, so their failures reach ctx.messages.
 */
#include "TemplateList.h"
#include "FilterPickDialog.h"
#include "VoucherTemplates.h"
#include "platform/Toolbar.h"
#include "shell/Guard.h"
#include <QCheckBox>
#include <QLineEdit>

namespace tavrin {

QVector<VoucherLine> pickTemplate(AppContext& ctx, QWidget* parent, const QVector<VoucherLine>& shown) {
    const QString attention = QStringLiteral("注意");
    FilterPickDialog d(QStringLiteral("常用凭证"), QStringLiteral("常用凭证"), parent);
    Database& db = ctx.db();
    auto* keepAmounts = new QCheckBox(QStringLiteral("保存金额"), &d);
    keepAmounts->setObjectName(QStringLiteral("保存金额复选框"));
    keepAmounts->setChecked(true);
    // The lambdas capture locals by reference, which holds because the dialog runs modally and is
    // closed before this function returns.
    const auto refresh = [&] { d.setItems(templateNames(db)); };
    d.toolbar()->setGuard([&ctx](const Toolbar::Handler& h) { guarded(ctx.messages, h); });
    d.toolbar()->addCommand(
        QStringLiteral("存为常用"),
        [&] {
            const QString name = d.filterEdit()->text().trimmed();
            // An empty name skips the question and is handed to saveTemplate as it is; only a name
            // already stored asks before replacing.
            if (!name.isEmpty() && templateExists(db, name) &&
                !ctx.messages.question(QStringLiteral("常用凭证“%1”已存在,是否用当前凭证替换?").arg(name), attention))
                return;
            saveTemplate(db, name, shown, keepAmounts->isChecked()).showWith(ctx.messages);
            refresh();
        },
        QKeySequence(Qt::CTRL | Qt::Key_S));
    d.toolbar()->addCommand(
        QStringLiteral("删除"),
        [&] {
            const QString name = d.currentText();
            if (name.isEmpty() || !ctx.messages.question(QStringLiteral("删除常用凭证“%1”?").arg(name), attention))
                return;
            deleteTemplate(db, name);
            refresh();
        },
        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    d.toolbar()->addWidget(keepAmounts);
    d.setHint(QStringLiteral("输入名称筛选,Enter插入;输入新名称按Ctrl+S存为常用凭证"));
    refresh();
    // Lines come back only when the dialog was accepted with a picked name.
    if (ctx.navigator.openModal(&d) != QDialog::Accepted || !d.picked()) return {};
    return templateLines(db, *d.picked());
}

} // namespace tavrin
