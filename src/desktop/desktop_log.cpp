/*
 * Defines the logging category that the desktop code writes its messages to.
 */
#include "desktop/desktop_log.h"

Q_LOGGING_CATEGORY(lcDesktop, "kiv.desktop")
