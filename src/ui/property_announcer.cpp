/*
 * Compares an object's properties with the values last announced and invokes the notify signals of
 * those that differ.
 */
#include "ui/property_announcer.h"

#include <QMetaProperty>

PropertyAnnouncer::PropertyAnnouncer(QObject& object) : m_object(object) {
    const QMetaObject* meta = object.metaObject();
    // Starts at the class's own properties, so inherited ones such as objectName are not watched.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            m_watched.append({property, property.read(&object)});
    }
}

void PropertyAnnouncer::announceChanges() {
    // All values are taken first, so every handler sees the object as it now is.
    QList<QMetaMethod> due;
    for (Watched& watched : m_watched) {
        QVariant now = watched.property.read(&m_object);
        if (now != watched.announced) {
            // Stored before any signal goes out, so a handler that calls announceChanges() again
            // does not repeat this change.
            watched.announced = std::move(now);
            due.append(watched.property.notifySignal());
        }
    }
    for (const QMetaMethod& signal : due)
        signal.invoke(&m_object, Qt::DirectConnection);
}
