#include "MachineMemory.h"
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tavrin {

SettingsMemory::SettingsMemory(QString file) : m_file(std::move(file)) {}

QString SettingsMemory::defaultFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tavrin/tavrin.ini"));
}

QVariant SettingsMemory::value(const QString& key) const {
    return QSettings(m_file, QSettings::IniFormat).value(key);
}

void SettingsMemory::setValue(const QString& key, const QVariant& value) {
    // Remembering is a convenience: a settings file that cannot be written costs the user nothing typed.
    QSettings s(m_file, QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
}

} // namespace tavrin
