#include "desktop/single_instance_links.h"

// Linux desktops learn of URL schemes from the installed .desktop file.
void registerKivScheme(const QString&) {}
