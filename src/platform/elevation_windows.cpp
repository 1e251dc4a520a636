/*
 * Reads the elevation flag from the process's own access token; a failed query counts as not
 * elevated.
 */
#include "platform/elevation.h"

#include <windows.h>

bool runsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated;
    // Reached whether or not the query succeeded.
    CloseHandle(token);
    return elevated;
}
