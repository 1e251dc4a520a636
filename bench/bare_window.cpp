// A bare Qt Quick Controls window: the floor against which the client's start-up is measured.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine(QUrl(QStringLiteral("qrc:/bare_window.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
