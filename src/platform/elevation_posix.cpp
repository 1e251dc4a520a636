/*
 * Answers that the process is not elevated, without asking the system.
 */
#include "platform/elevation.h"

bool runsElevated() {
    return false;
}
