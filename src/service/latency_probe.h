#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// A server to measure: where its engine connects.
struct LatencyTarget {
    QString host;
    int port = 0;
};

// A TCP connect time; none when the server did not answer within the limit.
using Latency = std::optional<std::chrono::milliseconds>;

// Measures the servers' latencies; the client's is measureLatencies, tests answer through fakes.
using LatencyMeasure = std::function<QCoro::Task<QList<Latency>>(QList<LatencyTarget>)>;

// How long each server has to answer.
inline constexpr std::chrono::milliseconds latencyLimit{3000};

// The TCP connect time to each target, in the targets' order, all measured at once on threads of their
// own so that the caller's thread never waits. The name lookup counts against the limit but not in the
// time, which is rounded up to whole milliseconds. No proxy is used.
QCoro::Task<QList<Latency>> measureLatencies(QList<LatencyTarget> targets,
                                             std::chrono::milliseconds limit = latencyLimit);
