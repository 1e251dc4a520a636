#pragma once

#include "service/reply_limits.h"
#include "model/kiv_profile.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QString>

#include <optional>

// What the service knows about a key, as "/api/key-info" answers.
struct KeyInfo {
    QString code;
    std::optional<QString> label;
    QString status;
};

// The client of the service's HTTP interface. Holds no mutable state: calls may overlap, and each one
// has a connection of its own that is closed when the call ends.
//
// Failures: an answer with status 400 or above throws ServiceFailure with the service's message, or
// "HTTP <status>" when its body carries none, whatever that body is; a success answer that is not JSON or of
// the wrong shape, a transport failure and a call past one of its limits throw std::runtime_error (a
// rejected profile document throws ProfileTypeError).
class KivApi {
public:
    explicit KivApi(QString baseUrl, ServiceLimits limits = {})
        : baseUrl(std::move(baseUrl)), m_limits(limits) {}

    // Scheme and host of the service (see serviceBaseUrl), no trailing slash.
    QString baseUrl;

    QCoro::Task<KivProfile> fetchProfile(QString code, QString deviceId) const;
    QCoro::Task<KeyInfo> lookupKey(QString code) const;

private:
    // Posts the body to baseUrl + path and returns the parsed answer of a successful call.
    QCoro::Task<nlohmann::ordered_json> post(QString path, nlohmann::ordered_json body) const;

    ServiceLimits m_limits;
};
