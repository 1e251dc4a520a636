// Photographs the tray icon and its open menu in each connection state, for review:
//   render_tray OUTDIR
// writes OUTDIR/tray-<state>.png, the top right corner of the screen at twice its size. It needs an X
// display with a notification area docked at the top right, e.g.
//   xvfb-run -a sh -c 'trayer --edge top --align right --widthtype request --height 32 & sleep 1;
//                      build/tests/bin/render_tray /tmp/tray'
#include "core/wait_for.h"
#include "desktop/kiv_tray.h"
#include "desktop/system_tray_icon.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdio>

namespace {

const QList<TrayEndpoint> servers = {{QStringLiteral("nl-1"), QStringLiteral("Нидерланды · Амстердам")},
                                     {QStringLiteral("de-1"), QStringLiteral("Германия · Франкфурт")},
                                     {QStringLiteral("fi-1"), QStringLiteral("Финляндия · Хельсинки")}};

const QList<std::pair<const char*, VpnUiState>> states = {{"idle", VpnUiState::Idle},
                                                          {"connecting", VpnUiState::Connecting},
                                                          {"connected", VpnUiState::Connected},
                                                          {"failed", VpnUiState::Failed}};

QImage topRightCorner(QSize size) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area(screen->geometry().width() - size.width(), 0, size.width(), size.height());
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .scaled(size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_tray OUTDIR\n");
        return 64;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 2;
    }
    if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000)) {
        std::fprintf(stderr, "no notification area on this display; start one (e.g. trayer) first\n");
        return 1;
    }

    SystemTrayIcon tray;
    VpnUiState state = VpnUiState::Idle;
    KivTrayController controller(
        tray, {.getState = [&] { return state; },
               .getEndpoints = [] { return servers; },
               .getSelectedEndpointId = [] { return std::optional<QString>(servers[1].id); },
               .onShowWindow = [] {},
               .onToggleConnection = []() -> QCoro::Task<> { co_return; },
               .onSelectEndpoint = [](QString) -> QCoro::Task<> { co_return; },
               .onExit = []() -> QCoro::Task<> { co_return; }});
    waitForTask(controller.init());

    // The menu opens at the pointer: just left of the icons, so it unfolds downwards into the picture.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.width() - 120, 34);

    int failures = 0;
    for (const auto& [name, value] : states) {
        state = value;
        waitForTask(controller.refreshMenu(true));
        controller.onIconRightDown();
        const bool menuShown = QTest::qWaitFor([&] { return tray.menu() && tray.menu()->isVisible(); }, 2000);
        QTest::qWait(300); // the icon and the menu are painted
        const QString file = outDir + QStringLiteral("/tray-%1.png").arg(QLatin1String(name));
        if (!menuShown || !topRightCorner(QSize(360, 220)).save(file)) {
            std::fprintf(stderr, "%s: not captured\n", name);
            ++failures;
        } else {
            std::printf("%s  (menu %s)\n", qPrintable(file), qPrintable(controller.menuKey().value_or(QString())));
        }
        tray.menu()->hide();
        QTest::qWait(100);
    }
    waitForTask(controller.destroy());
    return failures == 0 ? 0 : 1;
}
