#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <stdexcept>

// The service base URL is refused (bad scheme, no host, plain http to a host that is not this machine).
class ServiceUrlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The service base URL: the build setting, or the environment variable KIV_SERVICE_URL when it is set and
// not empty. The key travels in the request body, so plain http is accepted only for a loopback host.
// Returned without a trailing slash. Throws ServiceUrlError naming the variable and the URL.
QString serviceBaseUrl(const QProcessEnvironment& environment);

// The host of serviceBaseUrl(environment); throws as it does.
QString serviceHost(const QProcessEnvironment& environment);
