/*
 * Helpers for application setup and window building: picking a CJK font, loading Qt's Chinese
 * translations, and giving dialogs, edits, buttons and labels their names and settings.
 */
#include "Ui.h"
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLineEdit>
#include <QPushButton>

namespace tavrin {

void applyApplicationFont(QApplication& app) {
    const QStringList families = QFontDatabase::families();
    // Families are tried in this order and the first installed one wins; when none is installed
    // the application font is left unchanged.
    for (const QString& want : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")}) {
        if (families.contains(want)) {
            QFont f(want);
            f.setPointSize(10);
            app.setFont(f);
            return;
        }
    }
}

bool installChineseTranslations(QApplication& app) {
    // The locale is set even when no translation file is found below.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Parented to app, so an installed translator lives as long as the application; one that loads
    // nothing is deleted.
    auto* translator = new QTranslator(&app);
    // Debian installs them with Qt (qt6-translations-l10n); a portable copy may carry them beside the program.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

void setupWindow(QDialog* window, const QString& name, const QString& caption, QSize designedSize,
                 Placement placement, bool resizable, const QColor& background) {
    window->setObjectName(name);
    window->setWindowTitle(caption);
    // setWindowFlags replaces all flags; only a resizable window gets minimize and maximize
    // buttons.
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (resizable) flags |= Qt::WindowMinMaxButtonsHint;
    window->setWindowFlags(flags);
    window->resize(designedSize);
    // Fixing minimum and maximum at the designed size keeps the user from resizing.
    if (!resizable) window->setFixedSize(designedSize);
    if (background.isValid()) {
        QPalette p = window->palette();
        p.setColor(QPalette::Window, background);
        window->setPalette(p);
        // Without auto fill the palette's Window colour is not painted behind the children.
        window->setAutoFillBackground(true);
    }
    // Centred changes nothing here.
    if (placement == Placement::Maximized) window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

QLineEdit* makeEdit(QWidget* parent, const QString& objectName, bool password) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // QDialog makes push buttons auto-default, which would let Enter in any edit press this one.
    b->setAutoDefault(false);
    return b;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const QString& objectName) {
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    return l;
}

} // namespace tavrin
