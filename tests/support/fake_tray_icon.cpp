/*
 * Plays a tray icon without touching the desktop: operations that succeed are recorded in calls
 * with text, menu and time, and the other getters filter that one list. A test steers it through
 * flags that hold icon changes or fail the next operation, and by closing the menu or choosing an
 * item as a user would.
 */
#include "fake_tray_icon.h"

#include <QCoroSignal>

#include <stdexcept>

FakeTrayIcon::FakeTrayIcon() {
    m_clock.start();
}

void FakeTrayIcon::record(const QString& op, const QString& text, const QList<TrayMenuItem>& menu) {
    calls.append({op, text, menu, m_clock.elapsed()});
}

QCoro::Task<> FakeTrayIcon::setIcon(QString path) {
    // Counted before any wait or failure, so it can run ahead of the icons recorded in calls.
    ++iconsStarted;
    if (holdIcons)
        co_await qCoro(this, &FakeTrayIcon::iconsReleased);
    // exchange() clears the flag as it reads it, so one call uses it up. Being read after the
    // hold, it fails the first call to get this far, not the first one started.
    if (std::exchange(failNextIcon, false))
        throw std::runtime_error("icon refused");
    record(QStringLiteral("icon"), path);
    if (whenIconSet)
        whenIconSet(path);
}

QCoro::Task<> FakeTrayIcon::setToolTip(QString text) {
    if (std::exchange(failNextToolTip, false))
        throw std::runtime_error("tooltip refused");
    record(QStringLiteral("tooltip"), text);
    co_return;
}

QCoro::Task<> FakeTrayIcon::setContextMenu(QList<TrayMenuItem> items) {
    if (std::exchange(failNextMenu, false))
        throw std::runtime_error("menu refused");
    record(QStringLiteral("menu"), {}, items);
    co_return;
}

QCoro::Task<> FakeTrayIcon::popUpContextMenu() {
    record(QStringLiteral("popup"), {});
    m_menuOnScreen = true;
    // The task stays open until closeMenu() emits menuClosed, as with a menu that waits to be
    // dismissed.
    co_await qCoro(this, &FakeTrayIcon::menuClosed);
}

QCoro::Task<> FakeTrayIcon::destroy() {
    record(QStringLiteral("destroy"), {});
    co_return;
}

void FakeTrayIcon::closeMenu() {
    m_menuOnScreen = false;
    Q_EMIT menuClosed();
}

void FakeTrayIcon::releaseIcons() {
    // Cleared before the signal, so an icon change started by a resumed call is not held again.
    holdIcons = false;
    Q_EMIT iconsReleased();
}

void FakeTrayIcon::choose(const QString& key) {
    // Searches only the menu set last, and the first match wins. An unknown key throws, so a test
    // cannot go on as if something had been chosen.
    for (const TrayMenuItem& item : lastMenu())
        if (item.key == key)
            return notifyMenuItemChosen(item);
    throw std::logic_error("no menu item with key " + key.toStdString());
}

QList<FakeTrayIcon::Call> FakeTrayIcon::callsOf(const QString& op) const {
    QList<Call> found;
    for (const Call& call : calls)
        if (call.op == op)
            found.append(call);
    return found;
}

QStringList FakeTrayIcon::icons() const {
    QStringList paths;
    for (const Call& call : callsOf(QStringLiteral("icon")))
        paths.append(call.text);
    return paths;
}

QStringList FakeTrayIcon::toolTips() const {
    QStringList texts;
    for (const Call& call : callsOf(QStringLiteral("tooltip")))
        texts.append(call.text);
    return texts;
}

QList<QList<TrayMenuItem>> FakeTrayIcon::menus() const {
    QList<QList<TrayMenuItem>> handed;
    for (const Call& call : callsOf(QStringLiteral("menu")))
        handed.append(call.menu);
    return handed;
}

QList<TrayMenuItem> FakeTrayIcon::lastMenu() const {
    const auto handed = menus();
    // last() needs a non-empty list, so before the first menu the result is an empty one.
    return handed.isEmpty() ? QList<TrayMenuItem>{} : handed.last();
}
