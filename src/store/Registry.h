#pragma once
// The registry index.mdb and the account-set files it lists: creation from the template, deletion under
// the delete password, company name, backup.
#include "Database.h"
#include "platform/Outcome.h"
#include <optional>

namespace tavrin {

struct AccountSetEntry {
    qint64 key = 0;       // the registry row: a set deleted and created again under its name is another row
    QString name;         // 账套名称
    QString databaseName; // 数据库名称
    QString companyName;  // 单位名称
    int startYear = 0;
    int startPeriod = 1;
    int codeLength = 4;
    // Set for a set kept on a database server; invalid for a file in the program folder.
    ServerAddress server;
    bool onServer() const { return server.isValid(); }
};

// What a set carries about itself (table 账套信息), so that every machine that lists it works in the same year
// with the same code length.
struct SetSettings {
    QString companyName;
    int startYear = 0;
    int startPeriod = 1;
    int codeLength = 4;
    bool operator==(const SetSettings& o) const {
        return companyName == o.companyName && startYear == o.startYear && startPeriod == o.startPeriod &&
               codeLength == o.codeLength;
    }
};
// Nothing for a set made before sets kept them.
std::optional<SetSettings> readSetSettings(const Database& set);
void writeSetSettings(const Database& set, const SetSettings& settings);

struct NewAccountSet {
    QString name, databaseName, companyName, startPeriod, startYear, codeLength; // as typed
};

class Registry {
public:
    // Opens index.mdb in the program folder, creating it and the template modle/modle.mdb when missing.
    static Registry open(const QString& programFolder);

    const QString& programFolder() const { return m_folder; }
    Database& database() { return m_db; }

    QStringList setNames() const;
    std::optional<AccountSetEntry> find(const QString& name) const;

    static QString registryPath(const QString& programFolder);
    static QString templatePath(const QString& programFolder);
    QString accountSetPath(const QString& databaseName) const;
    // Why a typed database name cannot be a file name of ours, or empty when it can.
    static QString databaseNameProblem(const QString& name);
    // The same, and also that the file lies in the program folder itself; used on every name read back from
    // the registry too, since index.mdb can be edited outside the program.
    QString setFileProblem(const QString& databaseName) const;
    // Whether databaseName names an account-set file of ours that no registry row lists (its row was lost).
    bool isUnregisteredSetFile(const QString& databaseName) const;

    Outcome createSet(const NewAccountSet& input);
    // Lists an existing account-set file whose registry row was lost, under the typed name, company and
    // periods; the file itself is left as it is.
    Outcome registerExistingSet(const NewAccountSet& input);
    // Creates a set in the database at `address` (`input.databaseName` is ignored: the registry lists the set
    // under the server's database name, which also names its backup copies). The database is created
    // through the server's maintenance database when it does not exist; the schema and the template go
    // into it; the registry row with the address comes last. A failure leaves no row and no half-made set on
    // the server (a database created here is dropped again).
    Outcome createServerSet(const NewAccountSet& input, const ServerAddress& address, const QString& password);
    // The refusal of typed inputs for a server set (empty fields, a name taken, an address that cannot be
    // used), or success; asks nothing of the server.
    Outcome checkServerSet(const NewAccountSet& input, const ServerAddress& address) const;
    // The part of that check a machine joining an existing set needs: the set's name and the address.
    Outcome checkServerPlace(const QString& setName, const ServerAddress& address) const;
    // Lists here a set that another machine created on the server; its books are left as they are. Company,
    // year, start period and code length are the set's own; the typed ones count only for a set made before
    // sets kept them (and are then written into it, once they agree with its vouchers).
    Outcome registerServerSet(const NewAccountSet& input, const ServerAddress& address, const QString& password);
    // Deletes the set under its delete password: its file, or its database on the server (reached with
    // `serverPassword`; empty: the user's own password file). A set that another copy of the program has
    // open, on this or any machine, is not deleted.
    Outcome deleteSet(const QString& name, const QString& password, const QString& serverPassword = {});
    Outcome changeDeletePassword(const QString& name, const QString& oldPassword, const QString& newPassword);
    Outcome changeCompany(const QString& name, const QString& company);
    // Where the set lives from now on: on the server at `server`, or (an invalid address) in its file in the
    // program folder. Only the registry row changes; moving the books is the caller's.
    void setServer(const QString& name, const ServerAddress& server);

    // Opens the set a row lists: its file, or its database on the server with `password` (empty: the
    // client library looks in the user's own password file).
    Database openSet(const AccountSetEntry& entry, const QString& password = {}) const;

    // The three backup folders: mybake in the user's home, beside the working folder, and in the program folder.
    static QStringList backupFolders(const QString& programFolder);
    // Copies the open account set (databaseFile as "/abc.mdb") and index.mdb into every folder.
    Outcome backup(const Database& accountSet, const QString& databaseFile, const QStringList& folders) const;

private:
    Registry(QString folder, Database db) : m_folder(std::move(folder)), m_db(std::move(db)) {}
    static void ensureTemplate(const QString& programFolder);
    // The checks shared by creating and registering: the trimmed, converted inputs, or the refusal.
    struct CheckedInput {
        QString name, databaseName, company;
        int year = 0, period = 0, codeLength = 0;
    };
    std::optional<CheckedInput> checkInput(const NewAccountSet& input, Outcome& refusal) const;
    // The same for a set on a server: the database name is the server's, and the address is checked too.
    std::optional<CheckedInput> checkServerInput(const NewAccountSet& input, const ServerAddress& address,
                                                 Outcome& refusal) const;
    // deleteHash: the hash of the empty delete password when computed beforehand (empty: computed here).
    void addRow(const CheckedInput& in, const ServerAddress& server = {}, const QString& deleteHash = {});
    // Clears what a killed creation of a set file left in the program folder.
    void sweepCreations();
    // A move onto the server stopped after this row was switched over: finishes it (see SetMove).
    void finishInterruptedMove(const AccountSetEntry& entry, const QString& password) const;

    QString m_folder;
    Database m_db;
};

// The period being worked: one more than the highest closed month, the start period while nothing is
// closed (only opening rows of period 0 count as nothing closed).
int computeCurrentPeriod(const Database& accountSet, int startPeriod);

} // namespace tavrin
