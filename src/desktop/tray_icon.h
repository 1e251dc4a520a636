#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

// One entry of the tray's context menu. Separators are disabled and carry neither key nor label.
struct TrayMenuItem {
    QString key;
    QString type; // "normal" or "separator"
    QString label;
    bool disabled = false;

    static TrayMenuItem normal(const QString& key, const QString& label) {
        return {key, QStringLiteral("normal"), label, false};
    }
    static TrayMenuItem separator() { return {{}, QStringLiteral("separator"), {}, true}; }
    bool isSeparator() const { return type == QLatin1String("separator"); }
    friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

// Receives what the user does with the tray icon.
class TrayListener {
public:
    virtual ~TrayListener() = default;
    virtual void onIconLeftDown() = 0;
    virtual void onIconRightDown() = 0;
    // An item of the menu most recently handed over with setContextMenu.
    virtual void onMenuItemChosen(const TrayMenuItem& item) = 0;
};

// The icon in the notification area. The icon path is relative to the program's assets
// ("assets/icons/tray_idle.ico").
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False where the desktop has no notification area: an icon set there is never seen, so hiding the
    // window would leave the user no way back to it.
    virtual bool available() const = 0;

    virtual QCoro::Task<> setIcon(QString path) = 0;
    virtual QCoro::Task<> setToolTip(QString text) = 0;
    virtual QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) = 0;
    // Shows the menu last handed over at the pointer, bringing the application to the front; completes
    // when the menu closes.
    virtual QCoro::Task<> popUpContextMenu() = 0;
    // Removes the icon for good.
    virtual QCoro::Task<> destroy() = 0;
    // A notification of the system's, from the icon.
    virtual void showNotification(const QString& title, const QString& text) = 0;

    void subscribe(TrayListener* listener);
    void unsubscribe(TrayListener* listener);

protected:
    void notifyLeftDown();
    void notifyRightDown();
    void notifyMenuItemChosen(const TrayMenuItem& item);

private:
    QList<TrayListener*> m_listeners;
};
