/*
 * Adds a CA file edit and an unencrypted-connection check box as two form rows, then copies what
 * they hold into a ServerAddress; applyTo reads the live widgets, so call it while the form
 * exists.
 */
#include "ServerSecurityFields.h"
#include "platform/Ui.h"

namespace tavrin {

ServerSecurityFields::ServerSecurityFields(QWidget* parent, QFormLayout* form) {
    m_caFile = makeEdit(parent, QStringLiteral("CA证书编辑框"));
    m_caFile->setPlaceholderText(QStringLiteral("可不填；填写后验证服务器证书"));
    m_allowUnencrypted = new QCheckBox(QStringLiteral("允许不加密的连接（仅在确认网络可信时）"), parent);
    m_allowUnencrypted->setObjectName(QStringLiteral("不加密复选框"));
    form->addRow(QStringLiteral("CA证书文件"), m_caFile);
    form->addRow(QString(), m_allowUnencrypted);
}

void ServerSecurityFields::applyTo(ServerAddress& address) const {
    // Surrounding blanks are dropped, so a field of spaces alone leaves the CA file empty.
    address.caFile = m_caFile->text().trimmed();
    address.allowUnencrypted = m_allowUnencrypted->isChecked();
}

} // namespace tavrin
