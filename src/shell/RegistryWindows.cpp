#include "RegistryWindows.h"
#include "Guard.h"
#include "platform/Ui.h"
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

namespace {
const QColor kWhite(255, 255, 255);
} // namespace

CreateAccountSetWindow::CreateAccountSetWindow(Registry& registry, Messages& messages, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages) {
    setupWindow(this, QStringLiteral("创建账套"), QStringLiteral("创建账套"), {287, 282}, Placement::Centred, false, kWhite);
    m_name = makeEdit(this, QStringLiteral("账套编辑框"));
    m_database = makeEdit(this, QStringLiteral("数据库编辑框"));
    m_company = makeEdit(this, QStringLiteral("单位编辑框"));
    m_year = makeEdit(this, QStringLiteral("启用年份编辑框"));
    m_year->setText(QString::number(QDate::currentDate().year()));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("启用期间组合框"));
    for (int i = 1; i <= 12; ++i) m_period->addItem(QString::number(i));
    m_codeLength = new QComboBox(this);
    m_codeLength->setObjectName(QStringLiteral("科目长度组合框"));
    for (int i = 3; i <= 12; ++i) m_codeLength->addItem(QString::number(i));
    m_codeLength->setCurrentText(QStringLiteral("4"));
    auto* createButton = makeButton(this, QStringLiteral("创建按钮"), QStringLiteral("创建"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账套"), m_name);
    form->addRow(QStringLiteral("数据库"), m_database);
    form->addRow(QStringLiteral("单位名"), m_company);
    auto* periodRow = new QWidget(this);
    auto* pr = new QHBoxLayout(periodRow);
    pr->setContentsMargins(0, 0, 0, 0);
    pr->addWidget(m_year, 1);
    pr->addWidget(new QLabel(QStringLiteral("年"), periodRow));
    pr->addWidget(m_period);
    pr->addWidget(new QLabel(QStringLiteral("月"), periodRow));
    form->addRow(QStringLiteral("启用期间"), periodRow);
    form->addRow(QStringLiteral("一级科目编码长度"), m_codeLength);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(createButton, 0, Qt::AlignHCenter);
    connect(createButton, &QPushButton::clicked, this, &CreateAccountSetWindow::create);
}

void CreateAccountSetWindow::create() {
    guarded(m_messages, [&] {
        const NewAccountSet input{m_name->text(),   m_database->text(), m_company->text(),
                                  m_period->currentText(), m_year->text(), m_codeLength->currentText()};
        Outcome o;
        // A file of ours that no registry row lists has lost its row (an edited or restored index.mdb): it is
        // offered for registering again instead of being refused for ever as an existing file.
        if (m_registry.isUnregisteredSetFile(input.databaseName)) {
            const QString file = input.databaseName.trimmed() + QStringLiteral(".mdb");
            if (!m_messages.question(QStringLiteral("数据库文件 %1 已存在，但不在账套列表中（它的登记可能已丢失）。\n"
                                                    "要把它重新登记为账套吗？文件中的数据保持不变。")
                                         .arg(file),
                                     QStringLiteral("注意")))
                return;
            o = m_registry.registerExistingSet(input);
        } else {
            o = m_registry.createSet(input);
        }
        o.showWith(m_messages);
        if (o.ok) accept();
    });
}

DeleteAccountSetWindow::DeleteAccountSetWindow(Registry& registry, Messages& messages, Navigator& navigator,
                                               QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages), m_navigator(navigator) {
    setupWindow(this, QStringLiteral("删除账套"), QStringLiteral("删除账套"), {242, 213}, Placement::Centred, false, kWhite);
    m_sets = new DropDownList(this);
    m_sets->setObjectName(QStringLiteral("账套组合框"));
    m_password = makeEdit(this, QStringLiteral("密码编辑框"), true);
    auto* deleteButton = makeButton(this, QStringLiteral("删除按钮"), QStringLiteral("删除账套"));
    m_change = makeButton(this, QStringLiteral("修改按钮"), QStringLiteral("修改密码"));
    m_change->hide();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账套"), m_sets);
    form->addRow(QStringLiteral("密码"), m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteButton);
    buttons->addWidget(m_change);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(makeLabel(QStringLiteral("删除账套初始密码为空"), this, QStringLiteral("透明标签3")));
    layout->addStretch();
    layout->addLayout(buttons);
    connect(m_sets, &DropDownList::aboutToDropDown, this, &DeleteAccountSetWindow::fillSets);
    connect(m_sets, &QComboBox::textActivated, this, [this] { m_change->show(); });
    connect(deleteButton, &QPushButton::clicked, this, &DeleteAccountSetWindow::deleteSet);
    connect(m_change, &QPushButton::clicked, this, &DeleteAccountSetWindow::openChangePassword);
}

void DeleteAccountSetWindow::fillSets() {
    guarded(m_messages, [&] {
        m_sets->clear();
        m_sets->addItems(m_registry.setNames());
        m_sets->setCurrentIndex(-1);
        m_change->hide();
    });
}

void DeleteAccountSetWindow::deleteSet() {
    if (!m_messages.question(QStringLiteral("真的要删除账套吗"), QStringLiteral("注意"))) return;
    if (m_sets->currentIndex() < 0) {
        m_messages.information(QStringLiteral("请选择账套"), QStringLiteral("提示"));
        return;
    }
    guarded(m_messages, [&] {
        const Outcome o = m_registry.deleteSet(m_sets->currentText(), m_password->text());
        o.showWith(m_messages);
        if (o.ok) accept();
    });
}

void DeleteAccountSetWindow::openChangePassword() {
    ChangeDeletePasswordWindow w(m_registry, m_messages, m_sets->currentText(), this);
    m_navigator.openModal(&w);
}

ChangeDeletePasswordWindow::ChangeDeletePasswordWindow(Registry& registry, Messages& messages, QString setName,
                                                       QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages), m_setName(std::move(setName)) {
    setupWindow(this, QStringLiteral("修改删除账套密码"), QStringLiteral("修改删除账套密码"), {198, 167}, Placement::Centred,
                false, kWhite);
    m_old = makeEdit(this, QStringLiteral("旧密码编辑框"), true);
    m_new = makeEdit(this, QStringLiteral("新密码编辑框"), true);
    auto* button = makeButton(this, QStringLiteral("修改按钮"), QStringLiteral("修改"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(button, 0, Qt::AlignHCenter);
    connect(button, &QPushButton::clicked, this, &ChangeDeletePasswordWindow::change);
}

void ChangeDeletePasswordWindow::change() {
    guarded(m_messages, [&] {
        const Outcome o = m_registry.changeDeletePassword(m_setName, m_old->text(), m_new->text());
        o.showWith(m_messages);
        if (o.ok) accept();
    });
}

ChangeCompanyWindow::ChangeCompanyWindow(Registry& registry, Messages& messages, QString setName,
                                         std::function<void()> refreshMain, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_messages(messages), m_setName(std::move(setName)),
      m_refreshMain(std::move(refreshMain)) {
    setupWindow(this, QStringLiteral("修改单位"), QStringLiteral("修改单位"), {375, 104}, Placement::Centred, false, kWhite);
    m_company = makeEdit(this, QStringLiteral("单位编辑框"));
    auto* button = makeButton(this, QStringLiteral("修改按钮"), QStringLiteral("修改"));
    auto* row = new QHBoxLayout(this);
    row->addWidget(new QLabel(QStringLiteral("单位名称"), this));
    row->addWidget(m_company, 1);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, &ChangeCompanyWindow::change);
}

void ChangeCompanyWindow::change() {
    guarded(m_messages, [&] {
        const Outcome o = m_registry.changeCompany(m_setName, m_company->text());
        o.showWith(m_messages);
        if (m_refreshMain) m_refreshMain();
        accept();
    });
}

} // namespace tavrin
