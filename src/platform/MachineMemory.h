#pragma once
// What the program remembers on this machine for its user between runs: the sets used lately, the last set
// and user picked at login (never a password), the folder the last export went to. It lives in the user's
// own settings, not in the program folder, which may be read-only or shared by several people.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrin {

class MachineMemory {
public:
    virtual ~MachineMemory() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;

    QString text(const QString& key) const { return value(key).toString(); }
    QStringList list(const QString& key) const { return value(key).toStringList(); }
};

// An ini file; by default the user's settings folder (~/.config/tavrin/tavrin.ini on Linux).
class SettingsMemory : public MachineMemory {
public:
    explicit SettingsMemory(QString file = defaultFile());
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    static QString defaultFile();

private:
    QString m_file;
};

// For tests: forgets everything when it goes.
class InMemoryMemory : public MachineMemory {
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }

private:
    QMap<QString, QVariant> m_values;
};

} // namespace tavrin
