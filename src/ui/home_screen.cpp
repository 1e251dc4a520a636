/*
 * Joins the connection controller to the loaded window for one run. The constructor only builds
 * the controller and its dialogs; start() shows them to the screen and attaches the controller
 * after the first frame. shutDown() is awaited before destruction, because the destructor waits
 * for nothing.
 */
#include "ui/home_screen.h"

#include "core/spawn.h"
#include "desktop/app_window.h"
#include "desktop/tray_icon.h"
#include "ui/first_frame.h"
#include "ui/home_tray.h"
#include "ui/kiv_app.h"

#include <QCoreApplication>

HomeScreen::HomeScreen(KivApp& app, PreferenceStore& prefs, HomePageParts parts, TrayIconFactory makeTrayIcon,
                       std::function<void()> quit, const HomePageTiming& timing)
    : m_app(app), m_ui(std::make_unique<QmlHomePageUi>(*app.windowControl())) {
    AppWindow* window = app.windowControl();
    parts.window = window;
    parts.quit = std::move(quit);
    // The factory keeps the bare window pointer until the controller makes its tray, so the window
    // must outlive it.
    parts.makeTray = [window, makeTrayIcon = std::move(makeTrayIcon)](HomePageState& home) {
        return std::make_unique<KivHomeTray>(home, makeTrayIcon(), *window);
    };
    m_state = std::make_unique<HomePageState>(prefs, std::move(parts), timing);
    m_state->setUi(m_ui.get());
}

HomeScreen::~HomeScreen() {
    m_app.windowControl()->setCloseHandler({});
    // The screens go before the controller they read.
    m_app.screen().setHome(nullptr);
    m_app.screen().setHomeUi(nullptr);
    // Runs deletions queued with deleteLater() now, while m_state and m_ui still exist; members
    // are destroyed only after this body.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void HomeScreen::start() {
    m_app.screen().setHomeUi(m_ui.get());
    m_app.screen().setHome(m_state.get());
    // The QPointer turns a close request arriving after the controller's end into nothing.
    m_app.windowControl()->setCloseHandler([state = QPointer<HomePageState>(m_state.get())] {
        if (state)
            spawn(state->onCloseRequest(), QStringLiteral("close request"));
    });
    // The first frame shows the title bar; reading the stored key, the tray and the rest of start-up go on
    // while it is drawn.
    runAfterFirstFrame(m_app.window(), m_state.get(), [this] {
        // shutDown() can come before the first frame; a disposed controller must not be attached
        // then.
        if (!m_ending)
            m_state->attach();
    });
}

QCoro::Task<> HomeScreen::shutDown() {
    m_ending = true;
    m_state->dispose();
    co_await m_state->waitUntilStopped();
}
