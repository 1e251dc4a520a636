/*
 * Defines the logging category that the model code's messages carry, kiv.model.
 */
#include "model/model_log.h"

Q_LOGGING_CATEGORY(lcModel, "kiv.model")
