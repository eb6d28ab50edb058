#pragma once
// The two fields every server address is typed with besides host, port, database and user: the CA file that
// verifies the server, and the explicit allowance to reach a server without encryption.
#include "store/Database.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace tavrin {

class ServerSecurityFields {
public:
    // Adds the rows to `form`, whose widget owns them.
    ServerSecurityFields(QWidget* parent, QFormLayout* form);
    // Sets the CA file and the allowance of `address` from what is typed.
    void applyTo(ServerAddress& address) const;

private:
    QLineEdit* m_caFile;
    QCheckBox* m_allowUnencrypted;
};

} // namespace tavrin
