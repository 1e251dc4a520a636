#pragma once

#include <QJSEngine>
#include <QQmlEngine>

// The singleton of type T that an engine's screens read: the object of that type its owner made as the
// engine's child. The owner keeps it, so the engine must not delete it with the singletons it made itself.
// None when the owner made none.
template <class T> T* engineSingleton(QQmlEngine* engine) {
    auto* object = engine->findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
