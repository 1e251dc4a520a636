#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The engine's traffic rates in bytes per second.
struct TrafficRates {
    double up = 0;
    double down = 0;
};

// The presence reporter's times. Tests shorten them.
struct PresenceTiming {
    std::chrono::milliseconds sampleInterval{1000};
    std::chrono::milliseconds reportInterval{15000};
    std::chrono::milliseconds firstReportDelay{2000};
    std::chrono::milliseconds connectLimit{8000};
    std::chrono::milliseconds headLimit{2000};      // traffic response head
    std::chrono::milliseconds firstLineLimit{2000}; // traffic stream's first line, after the head
    std::chrono::milliseconds reportLimit{3000};
    std::chrono::milliseconds finalReportLimit{800};
};

// While a session is up, samples the engine's traffic rates every second and reports them to the service
// with the key and the device id; one last report marked not connected ends the session. Best effort: no
// failure ever reaches the caller, nothing is retried or queued.
class KivPresenceReporter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* defaultTrafficUrl = "http://127.0.0.1:9090/traffic";

    // controlSecret answers the engine's control secret when traffic is read; empty sends no
    // authorisation. Reports never carry it.
    KivPresenceReporter(QString baseUrl, std::function<QString()> controlSecret = {},
                        PresenceTiming timing = {},
                        QString trafficUrl = QString::fromLatin1(defaultTrafficUrl),
                        QObject* parent = nullptr);
    ~KivPresenceReporter() override;

    // Reports go to baseUrl + "/api/presence".
    QString baseUrl;
    // Hears each rate read from the engine while reporting, once a second; failed reads are not heard.
    std::function<void(TrafficRates)> onRates;

    // Begins reporting (restarting without a final report when already reporting); returns at once.
    void start(const QString& code, const QString& deviceId);
    // Ends reporting; with finalReport, sends the last report for the last key and device (waiting for it
    // a short while) when there ever was a start.
    QCoro::Task<> stop(bool finalReport);
    // Stops without a report and closes the report client for good.
    void dispose();

private:
    void halt();
    QCoro::Task<> sample();
    QCoro::Task<std::optional<std::pair<double, double>>> readTrafficOnce();
    // Sends a report and returns its reply (null when nothing is sent); the reply aborts itself after
    // reportLimit and deletes itself when finished.
    QNetworkReply* report(bool connected);
    void resetWindow();
    std::unique_ptr<QNetworkAccessManager> newHttpClient() const;

    const PresenceTiming m_timing;
    const QString m_trafficUrl;
    const std::function<QString()> m_controlSecret;

    std::unique_ptr<QNetworkAccessManager> m_client;
    // Reads the engine's traffic. Each read holds it too, so a read outlives the reporter safely; one
    // client for every read spares a new client (and its network thread) every second.
    std::shared_ptr<QNetworkAccessManager> m_trafficClient;
    bool m_connected = false;
    std::optional<QString> m_code;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_deviceName;
    double m_upSum = 0;
    double m_downSum = 0;
    long long m_samples = 0;
    std::unique_ptr<QTimer> m_sampleTimer;
    std::unique_ptr<QTimer> m_reportTimer;
};
