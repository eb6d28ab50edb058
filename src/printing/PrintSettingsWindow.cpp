/*
 * A dialog that edits the 打印设置 row: eleven edit boxes for the numeric fields, a paper combo box
 * for the twelfth, and a checkbox for 金额线. load() fills the controls from the database. save()
 * collects the texts, has savePrintSettings check and store them, and reloads on success.
 * restoreDefaults() only refills the controls. showPaper() keeps at most one entry for a paper
 * code this program does not know, and shows a red warning while that entry is selected.
 */
#include "PrintSettingsWindow.h"
#include "PrintSettings.h"
#include "platform/Amount.h"
#include "platform/PaperSizes.h"
#include "platform/Ui.h"
#include "shell/Guard.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
// Index of 纸张类型 in printSettingFields(); that field uses the combo box instead of an edit box.
constexpr int kPaperBox = 11;
}

PrintSettingsWindow::PrintSettingsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setupWindow(this, QStringLiteral("打印设置"), QStringLiteral("打印设置"), QSize(480, 330), Placement::Centred, false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // Only fields 0 to 10 get edit boxes. Indexes 0 to 5 fill the left column and 6 to 10 fill
    // rows 0 to 4 of the right column.
    for (int i = 0; i < 11; ++i) {
        const PrintSettingField& f = printSettingFields()[size_t(i)];
        m_edits[size_t(i)] = makeEdit(this, f.editName);
        m_edits[size_t(i)]->setMaximumWidth(90);
        // Two columns of six: the row heights on the left, margins, row count and paper on the right.
        const int column = i < 6 ? 0 : 2;
        const int row = i % 6;
        grid->addWidget(makeLabel(f.label, this), row, column);
        grid->addWidget(m_edits[size_t(i)], row, column + 1);
    }
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("纸张类型组合框"));
    // Each entry carries its paper code as item data; save() and showPaper() work with that code,
    // not the shown text.
    for (const Paper& p : paperChoices())
        m_paper->addItem(paperChoiceText(p), p.code);
    m_paper->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(makeLabel(printSettingFields()[kPaperBox].label, this));
    paperRow->addWidget(m_paper, 1);
    m_paperWarning = makeLabel(QString(), this, QStringLiteral("纸张提示标签"));
    m_paperWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_paperWarning->setWordWrap(true);
    m_paperWarning->hide();
    m_ruled = new QCheckBox(QStringLiteral("金额线（金额按亿千百十万千百十元角分分格打印）"), this);
    m_ruled->setObjectName(QStringLiteral("金额线复选框"));
    auto* save = makeButton(this, QStringLiteral("保存设置按钮"), QStringLiteral("保存设置"));
    auto* defaults = makeButton(this, QStringLiteral("默认设置按钮"), QStringLiteral("恢复默认设置"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(defaults);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(paperRow);
    layout->addWidget(m_paperWarning);
    layout->addWidget(m_ruled);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &PrintSettingsWindow::save);
    connect(defaults, &QPushButton::clicked, this, &PrintSettingsWindow::restoreDefaults);
    // Selecting a known paper hides the warning, and selecting the unknown entry shows it again.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this] {
        const bool known = paperForCode(m_paper->currentData().toInt()).has_value();
        m_paperWarning->setVisible(!known);
    });
    load();
}

// Removes every earlier unknown entry from the end backwards, so indexes still to be visited do
// not shift. At most one unknown entry then remains.
void PrintSettingsWindow::showPaper(int code) {
    // An unknown code is offered by its number once, so the user sees what is stored and picks a paper.
    for (int i = m_paper->count() - 1; i >= 0; --i)
        if (!paperForCode(m_paper->itemData(i).toInt())) m_paper->removeItem(i);
    if (!paperForCode(code)) {
        m_paper->addItem(QStringLiteral("未知纸张（代码%1）").arg(code), code);
        m_paperWarning->setText(QStringLiteral("保存的纸张类型%1不是本程序认识的纸张，打印时将按A4纸排版。请选择纸张。").arg(code));
    }
    // findData always finds the code here, either as a known paper or as the entry just added.
    m_paper->setCurrentIndex(m_paper->findData(code));
    m_paperWarning->setVisible(!paperForCode(code));
}

void PrintSettingsWindow::load() {
    guarded(m_ctx.messages, [&] {
        const auto texts = loadPrintSettingTexts(m_ctx.db());
        for (int i = 0; i < 11; ++i)
            m_edits[size_t(i)]->setText(texts ? (*texts)[size_t(i)] : QString());
        // With no stored row, the boxes are left empty and the default paper code is selected. The
        // stored code text is turned back into an int with parseAmountText and truncateToInt.
        showPaper(texts ? truncateToInt(parseAmountText((*texts)[kPaperBox])) : PrintSettings{}.paperCode);
        m_ruled->setChecked(loadRuledAmounts(m_ctx.db()));
    });
}

// The paper box is not read as text: its selected code is passed as a number string, so an unknown
// code kept in the box is checked like any other.
void PrintSettingsWindow::save() {
    std::array<QString, 12> texts;
    for (int i = 0; i < 11; ++i)
        texts[size_t(i)] = m_edits[size_t(i)]->text();
    texts[kPaperBox] = QString::number(m_paper->currentData().toInt());
    Outcome outcome;
    // If guarded returns false, nothing is shown from outcome.
    if (!guarded(m_ctx.messages, [&] { outcome = savePrintSettings(m_ctx.db(), texts, m_ruled->isChecked()); })) return;
    outcome.showWith(m_ctx.messages);
    // Reloading after a successful save shows the values as stored and formatted by numberText.
    if (outcome.ok) load();
}

// Fills the controls from the defaults in printSettingFields() and clears 金额线. Nothing is stored
// until 保存设置 is pressed.
void PrintSettingsWindow::restoreDefaults() {
    for (int i = 0; i < 11; ++i)
        m_edits[size_t(i)]->setText(numberText(printSettingFields()[size_t(i)].defaultValue));
    showPaper(int(printSettingFields()[kPaperBox].defaultValue));
    m_ruled->setChecked(false);
}

} // namespace tavrin
