/*
 * Defines the logging category under the name "kiv.keys", used for filtering.
 */
#include "keys/keys_log.h"

Q_LOGGING_CATEGORY(lcKeys, "kiv.keys")
