#pragma once

#include <QLoggingCategory>

// The log category of the keys layer; its parts may add sub-categories under it.
Q_DECLARE_LOGGING_CATEGORY(lcKeys)
