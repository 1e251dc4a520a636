#pragma once

#include "ui/home_page_state.h"
#include "ui/qml_home_page_ui.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class KivApp;
class PreferenceStore;
class TrayIcon;

// The main screen for one run: the connection controller on the loaded window, the dialogs that answer
// its questions, the tray and the window's close requests. The owner ends it with shutDown() before the
// application goes away.
class HomeScreen {
public:
    using TrayIconFactory = std::function<std::unique_ptr<TrayIcon>()>;

    // Takes the controller's parts as made for this installation, with the links and theme set; the
    // window, the tray and the way to end the application come from here.
    HomeScreen(KivApp& app, PreferenceStore& prefs, HomePageParts parts, TrayIconFactory makeTrayIcon,
               std::function<void()> quit, const HomePageTiming& timing = {});
    ~HomeScreen();

    // Shows the controller to the window and starts it once the window has its first frame.
    void start();
    // Disposes the controller and completes once its stop has ended.
    QCoro::Task<> shutDown();

    HomePageState& state() { return *m_state; }
    QmlHomePageUi& ui() { return *m_ui; }

private:
    KivApp& m_app;
    std::unique_ptr<QmlHomePageUi> m_ui;
    std::unique_ptr<HomePageState> m_state;
    bool m_ending = false;
};
