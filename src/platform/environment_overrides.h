#pragma once

#include <QStringList>

// Environment variables that point a start at other code or elsewhere than its build: where the toolkit
// loads plugins and QML modules from, the service, a demo folder, the other system's tools. The user's
// environment must not steer a process an administrator's rights run: a release build running elevated
// drops them before anything reads them, and so before the engine inherits them. Tests and development
// builds keep them.
bool environmentOverridesTrusted();

// Unsets every override from this process's environment unless `trusted`; answers the names that were
// set and are gone.
QStringList dropEnvironmentOverrides(bool trusted = environmentOverridesTrusted());
