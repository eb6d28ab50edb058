#include "WindowPlaces.h"
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace tavrin {

QString WindowPlaces::key(const QWidget* window) const {
    // Names and numbers are written percent-encoded, so "/" or "=" in a set name cannot reach another
    // group of the file.
    const auto part = [](const QString& s) { return QString::fromLatin1(s.toUtf8().toPercentEncoding()); };
    return part(m_user) + QLatin1Char('/') + part(window->objectName());
}

bool WindowPlaces::hasPlace(const QWidget* window) const {
    if (m_user.isEmpty() || window->objectName().isEmpty()) return false;
    return QSettings(m_path, QSettings::IniFormat).contains(key(window));
}

bool WindowPlaces::restore(QWidget* window) const {
    bool restored = false;
    if (hasPlace(window)) {
        const QByteArray geometry = QSettings(m_path, QSettings::IniFormat).value(key(window)).toByteArray();
        restored = window->restoreGeometry(geometry);
    }
    fitToScreen(window);
    return restored;
}

void WindowPlaces::save(const QWidget* window) const {
    if (m_user.isEmpty() || window->objectName().isEmpty()) return;
    QSettings settings(m_path, QSettings::IniFormat);
    settings.setValue(key(window), window->saveGeometry());
}

void WindowPlaces::watch(QApplication& app) { app.installEventFilter(this); }

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Hide) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    // Task windows and the main window; message boxes and Qt's own dialogs have no name and are left alone.
    if (!window || !window->isWindow() || qobject_cast<QMessageBox*>(window) ||
        !(qobject_cast<QDialog*>(window) || qobject_cast<QMainWindow*>(window)))
        return false;
    if (type == QEvent::Polish) restore(window);
    else if (!window->objectName().isEmpty()) save(window);
    return false;
}

void fitToScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame (title bar and borders) is not part of the size we set; leave room for a usual one.
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->size() : QSize(16, 40);
    const QSize room = area.size() - frame;
    const QSize size = window->size().boundedTo(room);
    if (size != window->size()) {
        // A fixed-size window designed for a larger screen still has to fit on this one.
        window->setMinimumSize(window->minimumSize().boundedTo(room));
        window->resize(size);
    }
    QPoint at = window->pos();
    if (at.x() + size.width() + frame.width() > area.right() + 1) at.setX(area.right() + 1 - size.width() - frame.width());
    if (at.y() + size.height() + frame.height() > area.bottom() + 1)
        at.setY(area.bottom() + 1 - size.height() - frame.height());
    at.setX(qMax(area.left(), at.x()));
    at.setY(qMax(area.top(), at.y()));
    if (at != window->pos()) window->move(at);
}

int messageBoxTitleWidth(const QString& title) {
    // The window manager draws the title in its own (often larger, bold) font beside an icon and three
    // buttons; leave room for all of them.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    return QFontMetrics(font).horizontalAdvance(title) + 200;
}

void fitTitle(QMessageBox& box) {
    // A short message makes a narrow box whose title the window manager then cuts ("系… 息").
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(messageBoxTitleWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

namespace {
class DateBoxWidth final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish && event->type() != QEvent::FontChange) return false;
        auto* box = qobject_cast<QDateEdit*>(watched);
        if (!box) return false;
        // The widest date of the box's format, measured as the box draws it.
        const QString widest = box->locale().toString(QDate(2026, 12, 28), box->displayFormat());
        QStyleOptionSpinBox option;
        option.initFrom(box);
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
        const QSize text(box->fontMetrics().horizontalAdvance(widest + QStringLiteral("  ")) + 24,
                         box->fontMetrics().height());
        const int width = box->style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, box).width();
        if (box->minimumWidth() < width) box->setMinimumWidth(width);
        return false;
    }
};
} // namespace

void keepDateBoxesWhole(QApplication& app) { app.installEventFilter(new DateBoxWidth(&app)); }

} // namespace tavrin
