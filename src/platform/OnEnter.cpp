/*
 * Makes Return or Enter on a button run a given command instead of the button's own key handling.
 * The filter is parented to the button, so it is deleted along with it.
 */
#include "OnEnter.h"
#include <QEvent>
#include <QKeyEvent>

namespace tavrin {

namespace {
class EnterFilter : public QObject {
public:
    EnterFilter(QAbstractButton* button, std::function<void()> command)
        : QObject(button), m_command(std::move(command)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_command();
                // Consuming the key keeps the button from ever seeing Enter. Every other key
                // passes on unchanged.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_command;
};
} // namespace

void onEnter(QAbstractButton* button, std::function<void()> command) {
    button->installEventFilter(new EnterFilter(button, std::move(command)));
}

} // namespace tavrin
