#include "PrintSettingsWindow.h"
#include "PrintSettings.h"
#include "platform/Amount.h"
#include "platform/PaperSizes.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

PrintSettingsWindow::PrintSettingsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("打印设置"), QStringLiteral("打印设置"), QSize(454, 366), Placement::Centred, false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    for (int i = 0; i < 12; ++i) {
        const PrintSettingField& f = printSettingFields()[size_t(i)];
        m_edits[size_t(i)] = makeEdit(this, f.editName);
        m_edits[size_t(i)]->setMaximumWidth(90);
        // Two columns of six: the row heights on the left, margins, row count and paper on the right.
        const int column = i < 6 ? 0 : 2;
        const int row = i % 6;
        grid->addWidget(makeLabel(f.label, this), row, column);
        grid->addWidget(m_edits[size_t(i)], row, column + 1);
    }
    auto* hint = makeLabel(QStringLiteral("请输入数字常量,如输入1091"), this);
    auto* codes = new QPlainTextEdit(this);
    codes->setObjectName(QStringLiteral("超级编辑框1"));
    codes->setReadOnly(true);
    codes->setPlainText(paperCodeList());
    auto* save = makeButton(this, QStringLiteral("保存设置按钮"), QStringLiteral("保存设置"));
    auto* defaults = makeButton(this, QStringLiteral("默认设置按钮"), QStringLiteral("恢复默认设置"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(defaults);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(hint);
    layout->addWidget(codes, 1);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &PrintSettingsWindow::save);
    connect(defaults, &QPushButton::clicked, this, &PrintSettingsWindow::restoreDefaults);
    load();
}

void PrintSettingsWindow::load() {
    guarded(m_ctx.messages, [&] {
        const auto texts = loadPrintSettingTexts(m_ctx.db());
        for (int i = 0; i < 12; ++i)
            m_edits[size_t(i)]->setText(texts ? (*texts)[size_t(i)] : QString());
    });
}

void PrintSettingsWindow::save() {
    std::array<QString, 12> texts;
    for (int i = 0; i < 12; ++i)
        texts[size_t(i)] = m_edits[size_t(i)]->text();
    Outcome outcome;
    if (!guarded(m_ctx.messages, [&] { outcome = savePrintSettings(m_ctx.db(), texts); })) return;
    outcome.showWith(m_ctx.messages);
    if (outcome.ok) load();
}

void PrintSettingsWindow::restoreDefaults() {
    for (int i = 0; i < 12; ++i)
        m_edits[size_t(i)]->setText(numberText(printSettingFields()[size_t(i)].defaultValue));
}

} // namespace tavrin
