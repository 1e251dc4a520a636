// The main window's close request, hiding to the tray and exit.
#include "app/home_page_state.h"

#include "app/home_texts.h"
#include "app/task_guards.h"
#include "desktop/app_window.h"
#include "desktop/kiv_tray.h"

QCoro::Task<> HomePageState::onCloseRequest() {
    if (_closeDialogOpen)
        co_return;
    const Guard guard(*this);
    const CloseAction stored = co_await loadCloseAction(_prefs);
    if (!guard.alive())
        co_return;
    if (stored == CloseAction::hide) {
        co_await hideToTray();
        co_return;
    }
    if (stored == CloseAction::exit) {
        co_await exitApp();
        co_return;
    }
    if (!_attached || !_ui)
        co_return;

    _closeDialogOpen = true;
    CloseDialogTexts dialog{texts::closeTitle, texts::closeExplanation, texts::rememberChoice,
                            texts::hideToTray, texts::exitApp};
    const std::optional<CloseAnswer> answer = co_await _ui->askClose(std::move(dialog));
    if (!guard.alive())
        co_return;
    _closeDialogOpen = false;
    if (!answer || answer->action == CloseAction::ask)
        co_return;
    if (answer->remember)
        co_await saveCloseAction(_prefs, answer->action);
    if (!guard.alive())
        co_return;
    if (answer->action == CloseAction::hide)
        co_await hideToTray();
    else
        co_await exitApp();
}

QCoro::Task<> HomePageState::hideToTray() {
    if (!_window)
        co_return;
    // Without a tray icon a hidden window could not be brought back: minimise it instead.
    if (_tray && _tray->available())
        _window->hide();
    else
        _window->minimize();
}

QCoro::Task<> HomePageState::exitApp() {
    _clearSessionTimer();
    // A link or a new start from now on belongs to the next client, not to this one that is ending.
    if (_links)
        _links->release();
    // Nothing on screen waits for the stop, but the process does: it ends once the stop sequence is over
    // or has reached its limits, so no engine of ours outlives the client. Disposal later joins this stop.
    _startFinalStop();
    const Guard guard(*this);
    if (_tray)
        co_await ignoringFailure(_tray->destroy());
    if (!guard.alive())
        co_return;
    if (_window)
        _window->destroy();
    co_await waitUntilStopped();
    if (guard.alive() && _quit)
        _quit();
}
