#pragma once
// Windows that fit the screen and are found again where they were left.
//
// Each user's windows open where that user left them: a bookkeeper who made the voucher window wide
// finds it wide again, and a colleague at the same desk keeps their own arrangement. The places are kept
// beside the registry in the program folder, keyed by account set and user number, so moving a window
// never writes to an account set. Every window also ends up within the screen it opens on, and message
// boxes and date boxes are made wide enough that nothing in them is cut.
#include <QObject>
#include <QString>

class QApplication;
class QMessageBox;
class QWidget;

namespace tavrin {

class WindowPlaces : public QObject {
public:
    explicit WindowPlaces(QString iniPath, QObject* parent = nullptr)
        : QObject(parent), m_path(std::move(iniPath)) {}
    // The user whose places are kept ("set/user number"); empty before a login: windows are fitted to the
    // screen but nothing is remembered.
    void setUser(const QString& key) { m_user = key; }
    const QString& user() const { return m_user; }

    // Every dialog and main window of the application: put in place when first shown, remembered when hidden.
    void watch(QApplication& app);

    bool hasPlace(const QWidget* window) const;
    // Puts the window where this user left it, if they did; either way the window ends up within the screen.
    // True when a stored place was used.
    bool restore(QWidget* window) const;
    // Remembers the window's place for this user (a window without an object name is not remembered).
    void save(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString key(const QWidget* window) const;
    QString m_path;
    QString m_user;
};

// Shrinks a window that is larger than the available area of its screen and moves it fully onto it.
void fitToScreen(QWidget* window);

// Makes a message box wide enough that the window manager shows its whole title beside its buttons.
void fitTitle(QMessageBox& box);
int messageBoxTitleWidth(const QString& title);

// Every date box of the program, wherever it is made, is kept at least as wide as its widest date
// ("2026-12-28" with its calendar button), so no layout squeezes it to "2026-12-1".
void keepDateBoxesWhole(QApplication& app);

} // namespace tavrin
