#pragma once

#include "ui/home_page_state.h"
#include "ui/qml_home_page_ui.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What the screens of an engine show: the connection controller and the bridge its dialogs answer
// through. The home screen sets both while it runs and clears them before it goes. The screens read it as
// the singleton KivScreen: the one made as that engine's child.
class KivScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(HomePageState* home READ home NOTIFY homeChanged)
    Q_PROPERTY(QmlHomePageUi* homeUi READ homeUi NOTIFY homeUiChanged)

public:
    explicit KivScreen(QQmlEngine& engine);

    // The engine's screen state; none when the engine was given none.
    static KivScreen* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    HomePageState* home() const { return m_home; }
    QmlHomePageUi* homeUi() const { return m_homeUi; }
    void setHome(HomePageState* home);
    void setHomeUi(QmlHomePageUi* ui);

Q_SIGNALS:
    void homeChanged();
    void homeUiChanged();

private:
    QPointer<HomePageState> m_home;
    QPointer<QmlHomePageUi> m_homeUi;
};
