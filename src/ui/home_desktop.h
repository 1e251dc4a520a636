#pragma once

#include "ui/home_page_timing.h"
#include "ui/home_seams.h"
#include "ui/operation_guard.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

class AppWindow;
class CompletionLatch;
class DeepLinkSource;
class HomePageUi;
class PreferenceStore;

// The connection controller's desktop side: the tray, the window's close request, hiding to the tray and
// exit, which ends the run with its last stop (the final presence report, then the tunnel down, each
// within its time limit).
class HomeDesktop : public QObject {
    Q_OBJECT
public:
    struct Parts {
        // The main window; absent in tests that do not close it.
        AppWindow* window = nullptr;
        DeepLinkSource* links = nullptr;
        // Ends the application; called once an exit's stop sequence is over.
        std::function<void()> quit;
        // Builds the tray once attached; absent where the desktop has none.
        std::function<std::unique_ptr<HomeTray>()> makeTray;
        // Shared with the last stop of the run, which may outlive the controller by its time limits.
        std::shared_ptr<HomePresence> presence;
        std::shared_ptr<HomeTunnel> tunnel;
        // Called as an exit begins, before anything else is stopped.
        std::function<void()> onExit;
    };

    HomeDesktop(PreferenceStore& prefs, Parts parts, HomePageTiming timing, QObject* parent = nullptr);
    ~HomeDesktop() override;

    void setUi(HomePageUi* ui) { m_ui = ui; }
    // Builds the tray and takes exit requests from later starts of the program.
    void attach();
    // Takes the tray down and starts the last stop of the run.
    void dispose();
    bool isAttached() const { return m_attached; }

    // Asks, or follows the stored choice, whether to hide the window or exit.
    QCoro::Task<> onCloseRequest();
    QCoro::Task<> hideToTray();
    QCoro::Task<> exitApp();
    // Completes once the last stop of the run has ended.
    QCoro::Task<> waitUntilStopped();

    // The tray shows the controller's state: at once (sync) or after a quiet spell (refresh).
    void syncTray();
    QCoro::Task<> syncTrayAwait();
    void refreshTray();
    // A notification of the system's from the tray, only while the window is hidden there: shown, the
    // window says it itself. True when it was shown.
    bool notifyWhileHidden(const QString& title, const QString& text);

private:
    using Guard = OperationGuard<HomeDesktop>;
    QCoro::Task<> initTray();
    // Starts the last stop of the run once; later calls find it running.
    void startFinalStop();

    PreferenceStore& m_prefs;
    Parts m_parts;
    const HomePageTiming m_timing;
    HomePageUi* m_ui = nullptr;
    bool m_attached = false;
    std::unique_ptr<HomeTray> m_tray;
    bool m_closeDialogOpen = false;
    std::shared_ptr<CompletionLatch> m_stopped;
};
