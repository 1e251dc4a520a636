#pragma once

#include "desktop/tray_icon.h"
#include "model/close_action.h"
#include "model/vpn_ui_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppWindow;
class CompletionLatch;
class PreferenceStore;

// A server as the tray menu offers it.
struct TrayEndpoint {
    QString id;
    QString title;
};

struct KivTrayTiming {
    // Bursts of unforced refreshes within this time give one menu rebuild.
    std::chrono::milliseconds menuDebounce{400};
};

// The tray icon and its menu. It knows nothing of connections: it reads what it shows through callbacks
// and reports what the user chooses through callbacks.
class KivTrayController : public QObject, public TrayListener {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<VpnUiState()> getState;
        std::function<QList<TrayEndpoint>()> getEndpoints;
        std::function<std::optional<QString>()> getSelectedEndpointId;
        std::function<void()> onShowWindow;
        std::function<QCoro::Task<>()> onToggleConnection;
        std::function<QCoro::Task<>(QString)> onSelectEndpoint;
        std::function<QCoro::Task<>()> onExit;
    };

    // Every callback is required.
    KivTrayController(TrayIcon& tray, Callbacks callbacks, KivTrayTiming timing = {},
                      QObject* parent = nullptr);

    QCoro::Task<> init();
    // Forced: icon and menu now. Unforced (only once initialised): the icon if the state changed, the menu
    // after a quiet spell.
    QCoro::Task<> refreshMenu(bool force = false);
    QCoro::Task<> destroy();
    void showNotification(const QString& title, const QString& text);

    // Key of the menu last handed to the tray.
    std::optional<QString> menuKey() const { return m_menuKey; }

    void onIconLeftDown() override;
    void onIconRightDown() override;
    void onMenuItemChosen(const TrayMenuItem& item) override;

private:
    QCoro::Task<> applyIcon(bool force);
    QCoro::Task<> queuedIconStep(std::shared_ptr<CompletionLatch> previous,
                                 std::shared_ptr<CompletionLatch> done, bool force);
    QCoro::Task<> iconStep(bool force);
    QCoro::Task<> applyMenu();
    QCoro::Task<> showContextMenu();

    TrayIcon& m_tray;
    Callbacks m_callbacks;
    KivTrayTiming m_timing;

    bool m_initialized = false;
    bool m_menuOpen = false;
    bool m_menuDirty = false;
    QTimer m_menuDebounce;
    std::optional<QString> m_menuKey;
    std::optional<VpnUiState> m_lastIconState;
    // Tail of the serial queue of icon updates: opens when the last queued update has ended.
    std::shared_ptr<CompletionLatch> m_iconChain;
};

QCoro::Task<> showAndFocusWindow(AppWindow& window);
QCoro::Task<> saveCloseAction(PreferenceStore& store, CloseAction action);
QCoro::Task<CloseAction> loadCloseAction(PreferenceStore& store);
// Path of the tray picture for a state, relative to the program's assets.
QString trayIconAsset(VpnUiState state);
