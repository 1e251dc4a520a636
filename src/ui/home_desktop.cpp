#include "ui/home_desktop.h"

#include "core/completion_latch.h"
#include "core/spawn.h"
#include "desktop/app_window.h"
#include "desktop/kiv_tray.h"
#include "model/deep_link_source.h"
#include "ui/home_page_ui.h"
#include "ui/home_texts.h"
#include "ui/task_guards.h"

HomeDesktop::HomeDesktop(PreferenceStore& prefs, Parts parts, HomePageTiming timing, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_parts(std::move(parts)), m_timing(std::move(timing)) {}

HomeDesktop::~HomeDesktop() = default;

void HomeDesktop::attach() {
    m_attached = true;
    if (m_parts.links) {
        const auto exitOnRequest = [this] { spawn(exitApp(), QStringLiteral("exit request")); };
        connect(m_parts.links, &DeepLinkSource::exitRequested, this, exitOnRequest);
        // One that came while the window was being put up is carried out now, with no tray made for it.
        if (m_parts.links->exitWasRequested()) {
            exitOnRequest();
            return;
        }
    }
    spawn(initTray(), QStringLiteral("tray"));
}

void HomeDesktop::dispose() {
    m_attached = false;
    if (m_tray)
        spawn(m_tray->destroy(), QStringLiteral("tray"));
    if (m_parts.links)
        disconnect(m_parts.links, nullptr, this, nullptr);
    startFinalStop();
}

namespace {

// Each step holds what it works on until it has ended, even past its time limit and the controller.
QCoro::Task<> finalReport(std::shared_ptr<HomePresence> presence) {
    co_await presence->stop(true);
}

QCoro::Task<> tunnelDown(std::shared_ptr<HomeTunnel> tunnel) {
    co_await tunnel->stop(false);
}

// The last stop of the run: the final presence report, then the tunnel down, each waited for at most its
// limit whatever the tools do; an engine still held after that is ended directly, so none outlives the
// client. Failures have nowhere to show.
QCoro::Task<> finalStop(std::shared_ptr<HomePresence> presence, std::shared_ptr<HomeTunnel> tunnel,
                        HomePageTiming timing, std::shared_ptr<CompletionLatch> stopped) {
    co_await awaitAtMost(finalReport(presence), timing.exitFinalReport);
    presence->dispose();
    co_await awaitAtMost(tunnelDown(tunnel), timing.exitTunnelStop);
    tunnel->endEngineNow();
    stopped->open();
}

} // namespace

void HomeDesktop::startFinalStop() {
    if (m_stopped)
        return;
    m_stopped = std::make_shared<CompletionLatch>();
    spawn(finalStop(m_parts.presence, m_parts.tunnel, m_timing, m_stopped), QStringLiteral("final stop"));
}

QCoro::Task<> HomeDesktop::waitUntilStopped() {
    if (const std::shared_ptr<CompletionLatch> stopped = m_stopped)
        co_await stopped->wait();
}

QCoro::Task<> HomeDesktop::onCloseRequest() {
    if (m_closeDialogOpen)
        co_return;
    const Guard guard(*this);
    const CloseAction stored = co_await loadCloseAction(m_prefs);
    if (!guard.alive())
        co_return;
    if (stored == CloseAction::Hide) {
        co_await hideToTray();
        co_return;
    }
    if (stored == CloseAction::Exit) {
        co_await exitApp();
        co_return;
    }
    if (!m_attached || !m_ui)
        co_return;

    m_closeDialogOpen = true;
    CloseDialogTexts dialog{texts::closeTitle, texts::closeExplanation, texts::rememberChoice,
                            texts::hideToTray, texts::exitApp};
    const std::optional<CloseAnswer> answer = co_await m_ui->askClose(std::move(dialog));
    if (!guard.alive())
        co_return;
    m_closeDialogOpen = false;
    if (!answer || answer->action == CloseAction::Ask)
        co_return;
    if (answer->remember)
        co_await saveCloseAction(m_prefs, answer->action);
    if (!guard.alive())
        co_return;
    if (answer->action == CloseAction::Hide)
        co_await hideToTray();
    else
        co_await exitApp();
}

QCoro::Task<> HomeDesktop::hideToTray() {
    if (!m_parts.window)
        co_return;
    // Without a tray icon a hidden window could not be brought back: minimise it instead.
    if (m_tray && m_tray->available())
        m_parts.window->hide();
    else
        m_parts.window->minimize();
}

QCoro::Task<> HomeDesktop::exitApp() {
    if (m_parts.onExit)
        m_parts.onExit();
    // A link or a new start from now on belongs to the next client, not to this one that is ending.
    if (m_parts.links)
        m_parts.links->release();
    // Nothing on screen waits for the stop, but the process does: it ends once the stop sequence is over
    // or has reached its limits, so no engine of ours outlives the client. Disposal later joins this stop.
    startFinalStop();
    const Guard guard(*this);
    if (m_tray)
        co_await ignoringFailure(m_tray->destroy());
    if (!guard.alive())
        co_return;
    if (m_parts.window)
        m_parts.window->destroy();
    co_await waitUntilStopped();
    if (guard.alive() && m_parts.quit)
        m_parts.quit();
}

QCoro::Task<> HomeDesktop::initTray() {
    if (!m_parts.makeTray || m_tray)
        co_return;
    m_tray = m_parts.makeTray();
    if (m_tray)
        co_await m_tray->init();
}

void HomeDesktop::syncTray() {
    if (m_tray)
        spawn(m_tray->refreshMenu(true), QStringLiteral("tray"));
}

QCoro::Task<> HomeDesktop::syncTrayAwait() {
    if (m_tray)
        co_await m_tray->refreshMenu(true);
}

void HomeDesktop::refreshTray() {
    if (m_tray)
        spawn(m_tray->refreshMenu(false), QStringLiteral("tray"));
}

bool HomeDesktop::notifyWhileHidden(const QString& title, const QString& text) {
    if (!m_tray || !m_tray->available() || !m_parts.window || m_parts.window->isShown())
        return false;
    m_tray->notify(title, text);
    return true;
}
