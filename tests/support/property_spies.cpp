/*
 * Watches a QObject's property notify signals through one spy per property and turns the spies'
 * counts into a list of names.
 */
#include "property_spies.h"

#include <QMetaProperty>

std::map<QString, std::unique_ptr<QSignalSpy>> spyOnEveryProperty(QObject& object) {
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = object.metaObject();
    // Starting at propertyOffset() leaves out inherited properties, such as QObject's objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            spies[QString::fromLatin1(property.name())] =
                std::make_unique<QSignalSpy>(&object, property.notifySignal());
    }
    return spies;
}

QStringList announcedNames(const std::map<QString, std::unique_ptr<QSignalSpy>>& spies) {
    QStringList names;
    // A property announced three times is listed three times, so a superfluous emission shows.
    for (const auto& [name, spy] : spies)
        for (qsizetype i = 0; i < spy->count(); ++i)
            names << name;
    names.sort();
    return names;
}
