/*
 * Defines the logging category lcEngine under the name kiv.engine.
 */
#include "vpn/engine_log.h"

Q_LOGGING_CATEGORY(lcEngine, "kiv.engine")
