#pragma once

#include <QLoggingCategory>

// The log category of the interface layer; its parts may add sub-categories under it.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
