#pragma once

#include "model/kiv_profile.h"
#include "engine/singbox_process.h"

// Values shared by the tests and benchmarks that start the stand-in engine.
namespace test {

// The supervisor's waits shortened so a test runs in milliseconds; the deadline still leaves the stand-in
// time to start on a busy machine.
SingboxProcessTiming fastEngineTiming();

// A server with an address for a host and made-up credentials.
KivEndpoint sampleEndpoint();

} // namespace test
