#pragma once

// Whether this process runs with administrator rights granted through elevation (Windows); never
// elsewhere, where the client is not started with raised rights.
bool runsElevated();
