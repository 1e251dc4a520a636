/*
 * Defines the logging category lcCore under the name "kiv.core".
 */
#include "core/core_log.h"

Q_LOGGING_CATEGORY(lcCore, "kiv.core")
