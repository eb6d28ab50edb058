#pragma once
// The manual opens in a window of the program: its pictures, a table of contents and a search, whatever the
// desktop offers (a desktop may have no browser, or say it opened one when it did not). A button hands it to
// the desktop's browser: the manual and its pictures are written into the program folder for that (again
// whenever the program brings a different one, so an upgrade never leaves an old manual behind), or into
// the temporary folder when the program folder cannot be written.
#include "shell/AppContext.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace tavrin {

// Writes the manual and its pictures into the folder; returns the manual's path (empty when it cannot be
// written, with the reason in *error).
QString writeManual(const QString& folder, QString* error = nullptr);

// The manual's chapters as its table of contents lists them: anchor and title.
struct ManualChapter {
    QString anchor, title;
};
QVector<ManualChapter> manualChapters(const QString& html);

class ManualWindow : public QDialog {
    Q_OBJECT
public:
    ManualWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Finds the next place holding the text (from the top again after the last one); false when none.
    bool findNext(const QString& text);
    void openInBrowser();

private:
    AppContext& m_ctx;
    QTextBrowser* m_browser;
    QListWidget* m_contents;
    QLineEdit* m_search;
    QLabel* m_searchState;
};

void openManual(AppContext& ctx, QWidget* parent);

} // namespace tavrin
