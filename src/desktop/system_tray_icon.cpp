#include "desktop/system_tray_icon.h"

#include <QCoroSignal>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <stdexcept>

namespace {

QString resolveAsset(const QString& path) {
    if (path.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(path))
        return path;
    return QStringLiteral(":/") + path;
}

} // namespace

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : TrayIcon(parent), m_icon(new QSystemTrayIcon(this)), m_menu(new QMenu) {
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            notifyLeftDown();
        else if (reason == QSystemTrayIcon::Context)
            notifyRightDown();
    });
}

SystemTrayIcon::~SystemTrayIcon() {
    delete m_menu;
}

bool SystemTrayIcon::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QCoro::Task<> SystemTrayIcon::setIcon(QString path) {
    if (!m_icon)
        co_return;
    const QString file = resolveAsset(path);
    const QIcon icon(file);
    if (!QFile::exists(file) || icon.isNull())
        throw std::runtime_error("Tray icon cannot be read: " + path.toStdString());
    m_icon->setIcon(icon);
    // Shown only once it has a picture; a desktop without a tray keeps it invisible and nothing fails.
    if (!m_icon->isVisible())
        m_icon->show();
}

QCoro::Task<> SystemTrayIcon::setToolTip(QString text) {
    if (m_icon)
        m_icon->setToolTip(text);
    co_return;
}

QCoro::Task<> SystemTrayIcon::setContextMenu(QList<TrayMenuItem> items) {
    if (!m_menu)
        co_return;
    m_menu->clear();
    for (const TrayMenuItem& item : items) {
        if (item.isSeparator()) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(item.label);
        action->setEnabled(!item.disabled);
        // Each action carries its own item, so a choice always names an item of this very menu.
        connect(action, &QAction::triggered, this, [this, item] { notifyMenuItemChosen(item); });
    }
}

QCoro::Task<> SystemTrayIcon::popUpContextMenu() {
    if (!m_menu)
        co_return;
    QPointer<QMenu> menu = m_menu;
    if (menu->isVisible())
        menu->hide();
    menu->popup(QCursor::pos());
    // Without being the active window the menu would stay open when the user clicks elsewhere.
    menu->activateWindow();
    if (menu->isVisible())
        co_await qCoro(menu.data(), &QMenu::aboutToHide);
}

QCoro::Task<> SystemTrayIcon::destroy() {
    if (m_menu) {
        m_menu->hide(); // lets a pending pop-up complete
        m_menu->deleteLater();
        m_menu = nullptr;
    }
    if (m_icon) {
        m_icon->hide();
        m_icon->deleteLater();
        m_icon = nullptr;
    }
    co_return;
}

void SystemTrayIcon::showNotification(const QString& title, const QString& text) {
    if (m_icon && m_icon->isVisible())
        m_icon->showMessage(title, text, QSystemTrayIcon::Information);
}
