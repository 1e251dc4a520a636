// The main window's close request, hiding to the tray and exit.
#include "app/home_page_state.h"

#include "core/spawn.h"
#include "desktop/kiv_tray.h"
#include "platform/app_window.h"
#include "platform/event_latch.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Waits for the task at most `limit`; it goes on by itself afterwards. Failures are dropped: the work
// that waits here only helps.
QCoro::Task<> awaitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit) {
    auto ended = std::make_shared<EventLatch>();
    spawn([](QCoro::Task<> work, std::shared_ptr<EventLatch> done) -> QCoro::Task<> {
        try {
            co_await std::move(work);
        } catch (...) {
        }
        done->set();
    }(std::move(task), ended));
    const bool inTime = co_await ended->wait(limit);
    Q_UNUSED(inTime);
}

} // namespace

QCoro::Task<> HomePageState::onCloseRequest() {
    if (_closeDialogOpen)
        co_return;
    QPointer<HomePageState> self(this);
    const CloseAction stored = co_await loadCloseAction(_prefs);
    if (!self)
        co_return;
    if (stored == CloseAction::hide) {
        co_await _hideToTray();
        co_return;
    }
    if (stored == CloseAction::exit) {
        co_await _exitApp();
        co_return;
    }
    if (!_attached || !_ui)
        co_return;

    _closeDialogOpen = true;
    CloseDialogTexts dialog{QStringLiteral("Скрыть или выйти?"),
                            QStringLiteral("Скрыть — приложение останется в трее, VPN не отключится."),
                            QStringLiteral("Запомнить выбор"), QStringLiteral("Скрыть"),
                            QStringLiteral("Выйти")};
    const std::optional<CloseAnswer> answer = co_await _ui->askClose(std::move(dialog));
    if (!self)
        co_return;
    _closeDialogOpen = false;
    if (!answer || answer->action == CloseAction::ask)
        co_return;
    if (answer->remember)
        co_await saveCloseAction(_prefs, answer->action);
    if (!self)
        co_return;
    if (answer->action == CloseAction::hide)
        co_await _hideToTray();
    else
        co_await _exitApp();
}

QCoro::Task<> HomePageState::_hideToTray() {
    if (!_window)
        co_return;
    // Without a tray icon a hidden window could not be brought back: minimise it instead.
    if (_tray && _tray->available())
        _window->hide();
    else
        _window->minimize();
}

QCoro::Task<> HomePageState::_exitApp() {
    _clearSessionTimer();
    // Nothing on screen waits for the stop, but the process does: it ends once the stop sequence is over
    // or has reached its limits, so no engine of ours outlives the client.
    _stopped = std::make_shared<CompletionLatch>();
    spawn(_stopForExit(), QStringLiteral("exit"));
    QPointer<HomePageState> self(this);
    if (_tray)
        co_await _tray->destroy();
    if (!self)
        co_return;
    if (_window)
        _window->destroy();
    co_await waitUntilStopped();
    if (self && _quit)
        _quit();
}

QCoro::Task<> HomePageState::_stopForExit() {
    const std::shared_ptr<CompletionLatch> stopped = _stopped;
    co_await awaitAtMost(_presence->stop(true), _timing.exitFinalReport);
    co_await awaitAtMost(_tunnel->stop(false), _timing.exitTunnelStop);
    stopped->open();
}
