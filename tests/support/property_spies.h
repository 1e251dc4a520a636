#pragma once

#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// One spy on the notify signal of each of the object's own properties, by property name.
std::map<QString, std::unique_ptr<QSignalSpy>> spyOnEveryProperty(QObject& object);
// The names of the properties the spies saw announced, once per emission, sorted.
QStringList announcedNames(const std::map<QString, std::unique_ptr<QSignalSpy>>& spies);
