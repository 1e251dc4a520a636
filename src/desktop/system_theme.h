#pragma once

// Whether the operating system currently asks applications for a dark appearance.
bool systemPrefersDark();
