// A bare Qt Quick Controls window: the floor against which the client's start-up is measured.
#include "ui/first_frame_report.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine(QUrl(QStringLiteral("qrc:/bare_window.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window && qEnvironmentVariableIsSet("KIV_BENCH_FIRST_FRAME"))
        reportFirstFrameAndQuit(window);
    return app.exec();
}
