#pragma once

#include <QLoggingCategory>

// The log category of the service layer; its parts may add sub-categories under it.
Q_DECLARE_LOGGING_CATEGORY(lcService)
