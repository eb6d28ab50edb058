#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

// Hands documents and workbooks to the application the desktop associates with them.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openDocument(const QString& path) = 0;
};

class SystemDesktop : public Desktop {
public:
    bool openDocument(const QString& path) override;
};

class RecordingDesktop : public Desktop {
public:
    bool openDocument(const QString& path) override {
        opened << path;
        return canOpen;
    }
    QStringList opened;
    bool canOpen = true; // false: a desktop without a program for the document
};

// The open-file dialog used to pick a workbook.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Returns the chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> openFile(const QString& title, const QString& filter) = 0;
    // The save dialog, opened on the suggested path (folder and name); the chosen path, or nothing on Cancel.
    virtual std::optional<QString> saveFile(const QString& title, const QString& suggestedPath, const QString& filter) = 0;
};

class SystemFileDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const QString& title, const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& suggestedPath, const QString& filter) override;
};

class ScriptedFileDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const QString&, const QString& filter) override {
        lastFilter = filter;
        if (answers.isEmpty()) return std::nullopt;
        QString a = answers.takeFirst();
        if (a.isEmpty()) return std::nullopt;
        return a;
    }
    // Without a scripted answer the user takes the suggested path, as Enter in the dialog does.
    std::optional<QString> saveFile(const QString&, const QString& suggestedPath, const QString& filter) override {
        lastFilter = filter;
        suggested << suggestedPath;
        if (saveAnswers.isEmpty()) return suggestedPath;
        QString a = saveAnswers.takeFirst();
        if (a.isEmpty()) return std::nullopt;
        return a;
    }
    QStringList answers; // an empty entry stands for Cancel
    QStringList saveAnswers; // likewise, for the save dialog
    QStringList suggested; // the paths the save dialog was opened on
    QString lastFilter;
};

} // namespace tavrin
