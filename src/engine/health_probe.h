#pragma once

#include "engine/control_api.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>

// Whether the session behind a running engine carries traffic: the engine's own delay test through its
// "proxy" outbound, which reaches the server whatever the routing mode sends there. Healthy is an answer
// 200 with a delay; another status, a refused connection or no answer within the limit is not.
struct HealthProbe {
    // The engine's control API.
    QUrl controlBase = QUrl(QStringLiteral("http://") + controlApi::address);
    // The address the engine requests through the tunnel; an answer "204" of a connectivity check.
    QString probeUrl;
    std::chrono::milliseconds limit{5000};

    QCoro::Task<bool> run(QString controlSecret) const;
};
