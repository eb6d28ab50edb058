#include "EnginePulse.h"
#include "Database.h"
#include <QSqlDriver>
#include <sqlite3.h>

namespace tavrin {

namespace {
// The window thread is the only one that runs statements; a plain flag serves.
bool g_running = false;
// Steps of the engine's virtual machine between two looks at the clock: about a microsecond of work, so
// even a run of small inserts looks now and then.
constexpr int kStepsBetweenLooks = 100;
} // namespace

EnginePulse::EnginePulse(const Database& db, std::function<void()> pulse, int intervalMs)
    : m_pulse(std::move(pulse)), m_interval(intervalMs) {
    m_since.start();
    if (db.isServer() || !db.isOpen()) return;
    const QVariant handle = const_cast<Database&>(db).connection().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    m_handle = h;
    sqlite3_progress_handler(h, kStepsBetweenLooks, &EnginePulse::onEngineStep, this);
}

EnginePulse::~EnginePulse() {
    if (m_handle) sqlite3_progress_handler(static_cast<sqlite3*>(m_handle), 0, nullptr, nullptr);
}

bool EnginePulse::running() { return g_running; }

int EnginePulse::onEngineStep(void* self) {
    auto* p = static_cast<EnginePulse*>(self);
    if (g_running || !p->m_pulse || p->m_since.elapsed() < p->m_interval) return 0;
    g_running = true;
    p->m_pulse();
    g_running = false;
    p->m_since.restart();
    return 0; // never interrupts the statement
}

} // namespace tavrin
