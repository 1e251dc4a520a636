#include "service/kiv_presence.h"

#include "service/direct_http_client.h"
#include "service/reply_wait.h"
#include "service/service_request.h"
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
    : QObject(parent), baseUrl(std::move(baseUrl)), m_timing(timing), m_trafficUrl(std::move(trafficUrl)),
      m_controlSecret(std::move(controlSecret)), m_client(newHttpClient()), m_trafficClient(newHttpClient()) {
}

KivPresenceReporter::~KivPresenceReporter() = default;

std::unique_ptr<QNetworkAccessManager> KivPresenceReporter::newHttpClient() const {
    return directHttpClient(m_timing.connectLimit);
}

void KivPresenceReporter::start(const QString& code, const QString& deviceId) {
    halt();
    m_code = requestCode(code);
    m_deviceId = deviceId;
    m_deviceName = kDeviceName;
    m_connected = true;
    resetWindow();

    m_sampleTimer = std::make_unique<QTimer>();
    connect(m_sampleTimer.get(), &QTimer::timeout, this,
            [this] { spawn(sample(), QStringLiteral("traffic sample")); });
    m_sampleTimer->start(m_timing.sampleInterval);

    // Reports keep to their times; a coarse timer may fire a report 5 % early.
    m_reportTimer = std::make_unique<QTimer>();
    m_reportTimer->setTimerType(Qt::PreciseTimer);
    connect(m_reportTimer.get(), &QTimer::timeout, this, [this] { report(true); });
    m_reportTimer->start(m_timing.reportInterval);

    // Deliberately not cancelled by stop: it only looks at the flag.
    QTimer::singleShot(m_timing.firstReportDelay, Qt::PreciseTimer, this, [this] {
        if (m_connected)
            report(true);
    });
}

void KivPresenceReporter::halt() {
    m_connected = false;
    m_sampleTimer.reset();
    m_reportTimer.reset();
}

QCoro::Task<> KivPresenceReporter::stop(bool finalReport) {
    halt();
    if (finalReport && m_code && m_deviceId) {
        const QPointer<KivPresenceReporter> self(this);
        const QPointer<QNetworkReply> reply = report(false);
        const auto finished = [reply] { return reply->isFinished(); };
        const auto limit = m_timing.finalReportLimit;
        if (reply)
            co_await waitForReply(reply, finished, limit);
        if (!self)
            co_return;
    }
    resetWindow();
}

void KivPresenceReporter::dispose() {
    halt();
    resetWindow();
    m_client.reset();
}

void KivPresenceReporter::resetWindow() {
    m_upSum = 0;
    m_downSum = 0;
    m_samples = 0;
}

QCoro::Task<> KivPresenceReporter::sample() {
    if (!m_connected)
        co_return;
    const QPointer<KivPresenceReporter> self(this);
    const auto rates = co_await readTrafficOnce();
    // The read may outlive the reporter; a late sample goes to whatever window is current.
    if (!self || !rates)
        co_return;
    m_upSum += rates->first;
    m_downSum += rates->second;
    ++m_samples;
    if (onRates)
        onRates({rates->first, rates->second});
}

QCoro::Task<std::optional<std::pair<double, double>>> KivPresenceReporter::readTrafficOnce() {
    // Everything taken from the reporter is taken before the first wait: the reporter may be gone after it.
    const std::shared_ptr<QNetworkAccessManager> client = m_trafficClient;
    const PresenceTiming timing = m_timing;
    QNetworkRequest request{QUrl(m_trafficUrl)};
    const QString secret = m_controlSecret ? m_controlSecret() : QString();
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

QNetworkReply* KivPresenceReporter::report(bool connected) {
    if (!m_code || !m_deviceId || !m_client)
        return nullptr;
    const long long upBps = averageRate(m_upSum, m_samples);
    const long long downBps = averageRate(m_downSum, m_samples);
    // Samples that complete while the report is on its way belong to the next window.
    if (connected)
        resetWindow();

    Json body;
    body["code"] = m_code->toStdString();
    body["deviceId"] = m_deviceId->toStdString();
    if (m_deviceName)
        body["deviceName"] = m_deviceName->toStdString();
    body["connected"] = connected;
    body["upBps"] = upBps;
    body["downBps"] = downBps;

    QNetworkReply* reply =
        m_client->post(jsonPostRequest(baseUrl + QStringLiteral("/api/presence")), jsonBody(body));
    QTimer::singleShot(m_timing.reportLimit, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return reply;
}
