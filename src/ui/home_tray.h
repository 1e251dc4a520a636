#pragma once

#include "desktop/kiv_tray.h"
#include "ui/home_seams.h"

#include <memory>

class AppWindow;
class HomePageState;
class TrayIcon;

// The connection controller's tray: the tray controller reading the controller's state and starting its
// operations.
class KivHomeTray : public HomeTray {
public:
    KivHomeTray(HomePageState& home, std::unique_ptr<TrayIcon> icon, AppWindow& window,
                KivTrayTiming timing = {});
    ~KivHomeTray() override;

    QCoro::Task<> init() override { return m_controller->init(); }
    QCoro::Task<> refreshMenu(bool force) override { return m_controller->refreshMenu(force); }
    QCoro::Task<> destroy() override { return m_controller->destroy(); }
    bool available() const override;
    void notify(const QString& title, const QString& text) override {
        m_controller->showNotification(title, text);
    }

    // What the tray shows: idle while a disconnect runs, connected while an engine is still held.
    static VpnUiState shownState(const HomePageState& home);

private:
    std::unique_ptr<TrayIcon> m_icon;
    std::unique_ptr<KivTrayController> m_controller;
};
