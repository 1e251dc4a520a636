#pragma once

#include <QNetworkAccessManager>

#include <chrono>
#include <memory>

// An HTTP client that never goes through a proxy (not the application's, the system's or one named in the
// environment) and gives up a connection attempt after connectLimit.
//
// Qt has no connect time-out of its own; the closest is the transfer time-out, which abandons a request
// that makes no progress for that long, connecting included.
std::unique_ptr<QNetworkAccessManager> directHttpClient(std::chrono::milliseconds connectLimit);
