#pragma once
// How long work tells how far it has come: the domain code calls setValue with a position from 0 to 100,
// and whoever started the work decides where that shows (the main window's bar, a window's own bar, or
// nowhere in a test).
#include <functional>

class QProgressBar;

namespace tavrin {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void setValue(int percent) = 0;
    // The work is over; the bar goes back to empty.
    virtual void finish() { setValue(0); }
};

class NoProgress final : public Progress {
public:
    void setValue(int) override {}
};

// Shows the position on a progress bar and lets the bar paint, so a long fill does not look frozen.
class BarProgress final : public Progress {
public:
    // A bar that hides when idle (the main window's) is shown while work runs and hidden at finish().
    explicit BarProgress(QProgressBar* bar, bool hideWhenIdle = false) : m_bar(bar), m_hide(hideWhenIdle) {}
    void setValue(int percent) override;
    void finish() override;

private:
    QProgressBar* m_bar;
    bool m_hide;
};

// Hands each position to a function (tests record them).
class FunctionProgress final : public Progress {
public:
    explicit FunctionProgress(std::function<void(int)> fn) : m_fn(std::move(fn)) {}
    void setValue(int percent) override {
        if (m_fn) m_fn(percent);
    }

private:
    std::function<void(int)> m_fn;
};

// A progress that shows nothing, for callers that have none.
Progress& noProgress();

} // namespace tavrin
