/*
 * Defines the lcUi logging category, which logs under the name kiv.ui.
 */
#include "app/app_log.h"

Q_LOGGING_CATEGORY(lcUi, "kiv.ui")
