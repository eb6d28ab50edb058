#pragma once
// Opens task windows modal and keeps the chain of open windows, which answers "is window X open" for the
// windows that change what they show by what else is open.
#include <QDialog>
#include <QPointer>
#include <QVector>
#include <functional>

namespace tavrin {

class Navigator {
public:
    virtual ~Navigator() = default;

    // Runs the window modal and returns its result; the window is on the stack while it runs.
    int openModal(QDialog* window);

    template <typename T> T* find() const {
        for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
            if (auto* w = qobject_cast<T*>(it->data())) return w;
        return nullptr;
    }
    QDialog* findByName(const QString& objectName) const;
    QVector<QDialog*> openWindows() const;

    // Windows that stay alive while hidden (left for a later run) are registered so find() sees them too.
    void keepAlive(QDialog* window);
    void forget(QDialog* window);

protected:
    virtual int run(QDialog* window) = 0;

private:
    QVector<QPointer<QDialog>> m_stack;
};

class DialogNavigator : public Navigator {
protected:
    int run(QDialog* window) override { return window->exec(); }
};

// Tests drive an opened window in a callback instead of blocking in exec().
class TestNavigator : public Navigator {
public:
    using Driver = std::function<int(QDialog&)>;
    // Drivers are used in order; with none left the window is just shown and closed again.
    void onNextOpen(Driver d) { m_drivers.append(std::move(d)); }
    QStringList openedNames() const { return m_opened; }

protected:
    int run(QDialog* window) override;

private:
    QVector<Driver> m_drivers;
    QStringList m_opened;
};

} // namespace tavrin
