/*
 * Defines lcCli, the logging category that appears as "kiv.cli".
 */
#include "cli/cli_log.h"

Q_LOGGING_CATEGORY(lcCli, "kiv.cli")
