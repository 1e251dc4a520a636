#pragma once

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

// Emits the notify signal of each property of an object whose value differs from the last one announced,
// and no other: views bound to one property are not re-evaluated when only another one changed.
class PropertyAnnouncer {
public:
    // Takes the object's present values as already announced.
    explicit PropertyAnnouncer(QObject& object);

    void announceChanges();

private:
    struct Watched {
        QMetaProperty property;
        QVariant announced;
    };
    QObject& m_object;
    QList<Watched> m_watched;
};
