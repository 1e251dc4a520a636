#pragma once

#include "desktop/tray_icon.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <functional>

// A tray that records every call and lets a test press the buttons, choose menu items, hold icon updates
// and close the pop-up menu.
class FakeTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    struct Call {
        QString op; // "icon", "tooltip", "menu", "popup", "destroy", "notification"
        QString text;
        QList<TrayMenuItem> menu;
        qint64 atMs = 0; // since the fake was made
    };

    FakeTrayIcon();

    bool available() const override { return trayAvailable; }
    QCoro::Task<> setIcon(QString path) override;
    QCoro::Task<> setToolTip(QString text) override;
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    QCoro::Task<> destroy() override;
    void showNotification(const QString& title, const QString& text) override {
        record(QStringLiteral("notification"), title + QLatin1Char('|') + text);
    }

    // Successful calls, in order.
    QList<Call> calls;
    QList<Call> callsOf(const QString& op) const;
    QStringList icons() const;
    QStringList toolTips() const;
    QList<QList<TrayMenuItem>> menus() const;
    QList<TrayMenuItem> lastMenu() const;

    bool trayAvailable = true;
    // The next call of that kind fails once.
    bool failNextIcon = false;
    bool failNextToolTip = false;
    bool failNextMenu = false;
    // While set, setIcon waits for releaseIcons().
    bool holdIcons = false;
    int iconsStarted = 0;
    // Runs inside setIcon, after the picture is recorded.
    std::function<void(const QString&)> whenIconSet;

    qint64 now() const { return m_clock.elapsed(); }
    bool menuOnScreen() const { return m_menuOnScreen; }
    void closeMenu();
    void releaseIcons();

    void pressLeft() { notifyLeftDown(); }
    void pressRight() { notifyRightDown(); }
    // Chooses the item with that key from the menu most recently handed over.
    void choose(const QString& key);
    void chooseItem(const TrayMenuItem& item) { notifyMenuItemChosen(item); }

Q_SIGNALS:
    void menuClosed();
    void iconsReleased();

private:
    void record(const QString& op, const QString& text, const QList<TrayMenuItem>& menu = {});

    QElapsedTimer m_clock;
    bool m_menuOnScreen = false;
};
