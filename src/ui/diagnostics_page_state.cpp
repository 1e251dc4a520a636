/*
 * Runs one gathering of the report at a time and publishes its outcome to the page. Construction
 * starts the first gathering, so the page opens already busy.
 */
#include "ui/diagnostics_page_state.h"

#include "core/failure.h"
#include "core/spawn.h"

#include <exception>

DiagnosticsPageState::DiagnosticsPageState(Gather gather, Copy copy, QObject* parent)
    : QObject(parent), m_gather(std::move(gather)), m_copy(std::move(copy)) {
    refresh();
}

void DiagnosticsPageState::refresh() {
    if (m_gathering || !m_attached)
        return;
    // Set before the coroutine is spawned, so a second refresh() is turned away.
    m_gathering = true;
    redraw();
    spawn(runGather(), QStringLiteral("diagnostics"));
}

QCoro::Task<> DiagnosticsPageState::runGather() {
    const Guard guard(*this);
    QString report;
    try {
        report = co_await m_gather();
    } catch (...) {
        // A failure is shown as the report itself, so it can be copied too.
        report = failureText(std::current_exception());
    }
    // The page may have closed during the wait, so no member is touched before this check.
    if (!guard.attached())
        co_return;
    m_gathering = false;
    m_report = report;
    // The clipboard still holds the earlier report.
    m_copied = false;
    redraw();
}

void DiagnosticsPageState::copy() {
    if (m_report.isEmpty() || !m_copy)
        return;
    m_copy(m_report);
    m_copied = true;
    redraw();
}

void DiagnosticsPageState::pageClosed() {
    if (!m_attached)
        return;
    m_attached = false;
    Q_EMIT closed();
}
