#pragma once
// Message boxes of the program. Windows show every result, refusal and error through this interface, so
// tests can record them (RecordingMessages) instead of blocking on a modal box.
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace tavrin {

class Messages {
public:
    enum class Icon { Information, Warning, Error, Question };
    // The answer to "保存 / 不保存 / 取消" before typed work would be lost.
    enum class SaveChoice { Save, Discard, Cancel };
    virtual ~Messages() = default;
    virtual void information(const QString& text, const QString& title) = 0;
    virtual void warning(const QString& text, const QString& title) = 0;
    virtual void error(const QString& text, const QString& title) = 0;
    // OK/Cancel; returns true for OK.
    virtual bool question(const QString& text, const QString& title) = 0;
    // 保存 / 不保存 / 取消, asked before a window with unsaved work closes or moves away.
    virtual SaveChoice askSave(const QString& text, const QString& title) = 0;

    void show(Icon icon, const QString& text, const QString& title);
};

// Also usable without the class name (tavrin::SaveChoice::Save).
using SaveChoice = Messages::SaveChoice;

class DialogMessages : public Messages {
public:
    void information(const QString& text, const QString& title) override;
    void warning(const QString& text, const QString& title) override;
    void error(const QString& text, const QString& title) override;
    bool question(const QString& text, const QString& title) override;
    SaveChoice askSave(const QString& text, const QString& title) override;
};

class RecordingMessages : public Messages {
public:
    struct Shown {
        Icon icon;
        QString text;
        QString title;
    };
    void information(const QString& text, const QString& title) override { record(Icon::Information, text, title); }
    void warning(const QString& text, const QString& title) override { record(Icon::Warning, text, title); }
    void error(const QString& text, const QString& title) override { record(Icon::Error, text, title); }
    bool question(const QString& text, const QString& title) override;
    // Recorded with the Question icon. Answered from answerSaveNext() in order; once those are used up the
    // answer is Cancel: the window stays open with its work, so a test that did not expect the question
    // fails on what it finds instead of losing or storing anything behind its back.
    SaveChoice askSave(const QString& text, const QString& title) override;

    // Answers for the next questions, in order; once used up every question is answered with OK.
    void answerNext(bool ok) { m_answers.append(ok); }
    void answerSaveNext(SaveChoice choice) { m_saveAnswers.append(choice); }

    const QVector<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    const Shown* last() const { return m_shown.isEmpty() ? nullptr : &m_shown.last(); }
    void clear() { m_shown.clear(); }

private:
    void record(Icon icon, const QString& text, const QString& title) { m_shown.append({icon, text, title}); }
    QVector<Shown> m_shown;
    QVector<bool> m_answers;
    QVector<SaveChoice> m_saveAnswers;
};

} // namespace tavrin
