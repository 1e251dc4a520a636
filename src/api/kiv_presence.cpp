#include "api/kiv_presence.h"

#include "api/direct_http_client.h"
#include "api/reply_wait.h"
#include "api/service_request.h"
#include "core/json_reader.h"
#include "core/spawn.h"

#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

// An average rate in whole bytes per second, halves away from zero.
long long averageRate(double sum, long long samples) {
    return samples == 0 ? 0 : std::llround(sum / static_cast<double>(samples));
}

// A rate of a traffic line: 0 when missing or null; none when it is not a number.
std::optional<double> rateOf(const Json& line, const char* key) {
    if (!line.contains(key) || line.at(key).is_null())
        return 0.0;
    if (!line.at(key).is_number())
        return std::nullopt;
    return line.at(key).get<double>();
}

} // namespace

KivPresenceReporter::KivPresenceReporter(QString baseUrl, std::function<QString()> controlSecret,
                                         PresenceTiming timing, QString trafficUrl, QObject* parent)
    : QObject(parent), baseUrl(std::move(baseUrl)), _timing(timing), _trafficUrl(std::move(trafficUrl)),
      _controlSecret(std::move(controlSecret)), _client(_directHttpClient()) {}

KivPresenceReporter::~KivPresenceReporter() = default;

std::unique_ptr<QNetworkAccessManager> KivPresenceReporter::_directHttpClient() const {
    return directHttpClient(_timing.connectLimit);
}

void KivPresenceReporter::start(const QString& code, const QString& deviceId) {
    _halt();
    _code = requestCode(code);
    _deviceId = deviceId;
    _deviceName = kDeviceName;
    _connected = true;
    _resetWindow();

    _sampleTimer = std::make_unique<QTimer>();
    connect(_sampleTimer.get(), &QTimer::timeout, this,
            [this] { spawn(_sample(), QStringLiteral("traffic sample")); });
    _sampleTimer->start(_timing.sampleInterval);

    // Reports keep to their times; a coarse timer may fire a report 5 % early.
    _reportTimer = std::make_unique<QTimer>();
    _reportTimer->setTimerType(Qt::PreciseTimer);
    connect(_reportTimer.get(), &QTimer::timeout, this, [this] { _report(true); });
    _reportTimer->start(_timing.reportInterval);

    // Deliberately not cancelled by stop: it only looks at the flag.
    QTimer::singleShot(_timing.firstReportDelay, Qt::PreciseTimer, this, [this] {
        if (_connected)
            _report(true);
    });
}

void KivPresenceReporter::_halt() {
    _connected = false;
    _sampleTimer.reset();
    _reportTimer.reset();
}

QCoro::Task<> KivPresenceReporter::stop(bool finalReport) {
    _halt();
    if (finalReport && _code && _deviceId) {
        const QPointer<KivPresenceReporter> self(this);
        const QPointer<QNetworkReply> reply = _report(false);
        const auto finished = [reply] { return reply->isFinished(); };
        const auto limit = _timing.finalReportLimit;
        if (reply)
            co_await waitForReply(reply, finished, limit);
        if (!self)
            co_return;
    }
    _resetWindow();
}

void KivPresenceReporter::dispose() {
    _halt();
    _resetWindow();
    _client.reset();
}

void KivPresenceReporter::_resetWindow() {
    _upSum = 0;
    _downSum = 0;
    _samples = 0;
}

QCoro::Task<> KivPresenceReporter::_sample() {
    if (!_connected)
        co_return;
    const QPointer<KivPresenceReporter> self(this);
    const auto rates = co_await _readTrafficOnce();
    // The read may outlive the reporter; a late sample goes to whatever window is current.
    if (!self || !rates)
        co_return;
    _upSum += rates->first;
    _downSum += rates->second;
    ++_samples;
}

QCoro::Task<std::optional<std::pair<double, double>>> KivPresenceReporter::_readTrafficOnce() {
    // Everything taken from the reporter is taken before the first wait: the reporter may be gone after it.
    const auto client = _directHttpClient();
    const PresenceTiming timing = _timing;
    QNetworkRequest request{QUrl(_trafficUrl)};
    const QString secret = _controlSecret ? _controlSecret() : QString();
    if (!secret.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + secret.toUtf8());
    QNetworkReply* reply = client->get(request);

    std::optional<std::pair<double, double>> rates;
    try {
        const auto statusOf = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); };
        const auto headReceived = [statusOf] { return statusOf().isValid(); };
        const auto lineReceived = [reply] { return reply->canReadLine(); };
        const bool headArrived = co_await waitForReply(reply, headReceived, timing.headLimit);
        if (headArrived && statusOf().toInt() == 200) {
            const bool lineArrived = co_await waitForReply(reply, lineReceived, timing.firstLineLimit);
            // A stream that ended has its last line even without a line break.
            if (lineArrived || reply->isFinished()) {
                const QByteArray bytes = (lineArrived ? reply->readLine() : reply->readAll()).trimmed();
                QStringDecoder utf8(QStringDecoder::Utf8);
                const QString text = utf8.decode(bytes);
                if (!bytes.isEmpty() && !utf8.hasError()) {
                    const Json line = readJson(text.toStdString());
                    if (line.is_object()) {
                        const auto up = rateOf(line, "up");
                        const auto down = rateOf(line, "down");
                        if (up && down)
                            rates = std::pair(*up, *down);
                    }
                }
            }
        }
    } catch (const std::exception&) {
        // A line that is not JSON counts as no sample, like every other failure of the read.
    }
    // The stream never ends by itself.
    reply->abort();
    co_return rates;
}

QNetworkReply* KivPresenceReporter::_report(bool connected) {
    if (!_code || !_deviceId || !_client)
        return nullptr;
    const long long upBps = averageRate(_upSum, _samples);
    const long long downBps = averageRate(_downSum, _samples);
    // Samples that complete while the report is on its way belong to the next window.
    if (connected)
        _resetWindow();

    Json body;
    body["code"] = _code->toStdString();
    body["deviceId"] = _deviceId->toStdString();
    if (_deviceName)
        body["deviceName"] = _deviceName->toStdString();
    body["connected"] = connected;
    body["upBps"] = upBps;
    body["downBps"] = downBps;

    QNetworkReply* reply =
        _client->post(jsonPostRequest(baseUrl + QStringLiteral("/api/presence")), jsonBody(body));
    QTimer::singleShot(_timing.reportLimit, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return reply;
}
