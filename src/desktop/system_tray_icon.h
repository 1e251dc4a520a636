#pragma once

#include "desktop/tray_icon.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

// The tray icon of the desktop, with a menu the controller pops up itself on the right button.
//
// The desktop reports clicks, not presses: a left click arrives as a left "down", the context click (right
// button, or the keyboard's menu key on the icon) as a right "down". Double and middle clicks are ignored.
class SystemTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    bool available() const override;

    // A relative path is looked up among the program's built-in assets.
    QCoro::Task<> setIcon(QString path) override;
    QCoro::Task<> setToolTip(QString text) override;
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    QCoro::Task<> destroy() override;
    void showNotification(const QString& title, const QString& text) override;

    // The menu as handed to the desktop; none once destroyed.
    QMenu* menu() const { return m_menu; }

private:
    QPointer<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
};
