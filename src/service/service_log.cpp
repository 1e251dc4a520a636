/*
 * Defines the category declared in the header; logging rules address it as kiv.service.
 */
#include "service/service_log.h"

Q_LOGGING_CATEGORY(lcService, "kiv.service")
