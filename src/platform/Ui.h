#pragma once
// Small helpers every window uses for its frame and its labelled controls.
#include <QColor>
#include <QDialog>
#include <QSize>
#include <QString>

class QApplication;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

// Picks a CJK font explicitly: Qt's own fallback does not always find the one fontconfig prefers, and
// Chinese text then renders as empty boxes.
void applyApplicationFont(QApplication& app);

// Loads Qt's own Chinese translations (qtbase_zh_CN: the buttons of message boxes and dialogs, the date
// picker) and makes Chinese the default locale, so "OK" reads "确定" and months are named in Chinese.
// Returns false when the translation file is missing (the program still runs, with English buttons).
bool installChineseTranslations(QApplication& app);

enum class Placement { Centred, Maximized };

// Names the window, sets caption, designed size, placement and background of a task or registry window.
void setupWindow(QDialog* window, const QString& name, const QString& caption, QSize designedSize,
                 Placement placement, bool resizable, const QColor& background = QColor());

// An edit box (with its input shown as "*" for a password) and a push button that never fires on Enter
// pressed elsewhere in the window.
QLineEdit* makeEdit(QWidget* parent, const QString& objectName, bool password = false);
QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption);

QLabel* makeLabel(const QString& text, QWidget* parent, const QString& objectName = QString());

} // namespace tavrin
