/*
 * Defines the log category of the interface layer, under the name kiv.ui.
 */
#include "ui/interface_log.h"

Q_LOGGING_CATEGORY(lcUi, "kiv.ui")
