#pragma once
// Keeps the program's windows painted while a long command runs on the window's own thread. The embedded
// engine calls back between the steps of its work; every `intervalMs` the pulse runs (typically: move a
// progress bar and let the windows paint). A server gives no such call: its statements end when they end,
// and the command's own progress steps are all the pulses there are.
//
// What it guarantees: the engine forbids using a connection from inside its callback, so no statement may
// start while a pulse runs, on any connection of the program: Database refuses it (DbError, Busy) instead
// of corrupting the running one. A pulse must therefore only paint and tick; it never reads the books.
#include <QElapsedTimer>
#include <functional>

namespace tavrin {

class Database;

class EnginePulse {
public:
    EnginePulse(const Database& db, std::function<void()> pulse, int intervalMs = 100);
    ~EnginePulse();
    EnginePulse(const EnginePulse&) = delete;
    EnginePulse& operator=(const EnginePulse&) = delete;

    // Whether a pulse is running now (on any connection).
    static bool running();

private:
    static int onEngineStep(void* self);
    void* m_handle = nullptr;
    std::function<void()> m_pulse;
    int m_interval;
    QElapsedTimer m_since;
};

} // namespace tavrin
