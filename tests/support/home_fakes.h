#pragma once

#include "core/completion_latch.h"
#include "fake_system_events.h"
#include "ui/home_page_state.h"
#include "ui/home_page_ui.h"
#include "ui/home_seams.h"
#include "ui/memory_secret_store.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

// Scripted doubles of what the connection controller drives, for tests that play interleavings out step
// by step. Each fake writes what it was asked to a shared journal, so a test can check the order across
// them.

// A step held until the test lets it go, with success or with a failure.
class Gate {
public:
    QCoro::Task<> pass();
    void open() { m_latch.open(); }
    void fail(std::exception_ptr failure) {
        m_failure = std::move(failure);
        m_latch.open();
    }
    bool isOpen() const { return m_latch.isOpen(); }

private:
    CompletionLatch m_latch;
    std::exception_ptr m_failure;
};

// Gates for successive calls of one operation: held ones wait for the test, others pass at once.
class GateQueue {
public:
    bool hold = false;
    QCoro::Task<> pass();
    // The oldest call still waiting; null when none waits.
    std::shared_ptr<Gate> next();
    int waiting() const;
    // Holds no longer and opens every waiting gate, so what waits runs to its end.
    void release();

private:
    std::deque<std::shared_ptr<Gate>> m_gates;
};

class FakeTunnel : public HomeTunnel {
public:
    explicit FakeTunnel(QStringList& journal) : m_journal(journal) {}

    struct StartCall {
        QStringList domains;
        KivEndpoint endpoint;
        ProxyMode mode;
        OrderedStringSet presets;
    };
    QList<StartCall> starts;
    GateQueue startGates;
    GateQueue resetGates;
    GateQueue stopGates;
    // A failure every start (or stop, reset) throws, as StateFailure with this message.
    std::optional<QString> startFailure;
    // The servers (by id) whose starts fail, as StateFailure with this message; and those through which
    // the delay test finds no answer.
    QMap<QString, QString> startFailureOn;
    QSet<QString> silentServers;
    // Delay tests so far, and the endpoint the engine runs on.
    int probes = 0;
    KivEndpoint current;
    std::optional<QString> stopFailure;
    std::optional<QString> resetFailure;
    bool running = false;

    // The engine ends by itself.
    void engineExits();
    // Lets every held start, stop and reset run on.
    void releaseGates();
    bool hasExitHandler() const { return bool(m_onEngineExit); }

    QCoro::Task<> start(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                        OrderedStringSet presets) override;
    QCoro::Task<> stop(bool settle) override;
    QCoro::Task<> restartOnce(QStringList domains, KivEndpoint endpoint, ProxyMode mode,
                              OrderedStringSet presets) override;
    QCoro::Task<bool> probeHealth(HealthProbe probe) override;
    QCoro::Task<> emergencyReset() override;
    void endEngineNow() override;
    void removeDocument() override;
    bool isRunning() const override { return running; }
    void setOnEngineExit(std::function<void()> handler) override { m_onEngineExit = std::move(handler); }
    QString controlSecret() const override { return QStringLiteral("fake-secret"); }
    QString engineOutput;
    QCoro::Task<QString> engineVersion() override { co_return QStringLiteral("1.12.4"); }
    QString recentEngineOutput() const override { return engineOutput; }

private:
    QStringList& m_journal;
    std::function<void()> m_onEngineExit;
};

// Answers profiles by key; a key it does not know fails as the service does.
class FakeService : public HomeService {
public:
    explicit FakeService(QStringList& journal) : m_journal(journal) {}

    QMap<QString, KivProfile> profiles;
    QMap<QString, KeyInfo> keys;
    // Set: every request fails as a transport failure with this description.
    std::optional<QString> down;
    GateQueue fetchGates;
    QList<QStringList> fetches; // [code, deviceId]

    QCoro::Task<KivProfile> fetchProfile(QString code, QString deviceId) override;
    QCoro::Task<KeyInfo> lookupKey(QString code) override;

private:
    QStringList& m_journal;
};

class FakePresence : public HomePresence {
public:
    explicit FakePresence(QStringList& journal) : m_journal(journal) {}
    void start(const QString& code, const QString& deviceId) override;
    QCoro::Task<> stop(bool finalReport) override;
    void dispose() override;
    void setRatesListener(std::function<void(TrafficRates)> listener) override {
        ratesListener = std::move(listener);
    }
    // Tests play the engine's readings through it.
    std::function<void(TrafficRates)> ratesListener;

private:
    QStringList& m_journal;
};

// The sign-in entry, kept in memory; "/opt/kiv/kiv" is the program the controller is told it is.
class FakeAutostart : public AutostartEntry {
public:
    explicit FakeAutostart(QStringList& journal) : m_journal(journal) {}
    std::optional<QString> registered;
    // Set: every write and removal fails with this text.
    std::optional<QString> failure;

    QCoro::Task<std::optional<QString>> registeredProgram() override;
    QCoro::Task<> write(QString programPath) override;
    QCoro::Task<> remove() override;

private:
    QStringList& m_journal;
};

class FakeTray : public HomeTray {
public:
    explicit FakeTray(QStringList& journal) : m_journal(journal) {}
    QCoro::Task<> init() override;
    QCoro::Task<> refreshMenu(bool force) override;
    QCoro::Task<> destroy() override;
    bool available() const override { return shown; }
    void notify(const QString& title, const QString& text) override {
        notifications << title + QLatin1Char('|') + text;
    }
    bool shown = true;
    QStringList notifications;
    // Set: every forced refresh fails with this message.
    std::optional<QString> syncFailure;

private:
    QStringList& m_journal;
};

// Answers the controller's questions from queues the test fills; an empty queue answers as a dismissed
// dialog or a cancelled picker would.
class FakeHomeUi : public HomePageUi {
public:
    explicit FakeHomeUi(QStringList& journal) : m_journal(journal) {}

    std::deque<std::optional<QString>> keyAnswers;
    std::deque<bool> confirmAnswers;
    GateQueue confirmGates;
    QString clipboard;
    std::deque<std::optional<QString>> imageAnswers;
    QList<QStringList> confirms; // [title, text, yes, no]
    QStringList keyPrefills;
    // The last settings page opened, and the gate that closes it.
    std::optional<SettingsPageArgs> settings;
    std::shared_ptr<Gate> settingsOpen;

    QCoro::Task<std::optional<QString>> askKey(QString prefill) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString yesLabel, QString noLabel) override;
    QCoro::Task<QString> clipboardText() override;
    void setClipboardText(const QString& text) override { clipboard = text; }
    QCoro::Task<std::optional<QString>> chooseImageFile() override;
    QCoro::Task<> openSettings(SettingsPageArgs args) override;
    QCoro::Task<> showWindow() override;
    QCoro::Task<> focusWindow() override;

    // Answers of the close dialog; an empty queue answers as Escape would. closeGates can hold it open.
    std::deque<std::optional<CloseAnswer>> closeAnswers;
    GateQueue closeGates;
    int closeDialogs = 0;
    std::optional<CloseDialogTexts> closeTexts;
    QCoro::Task<std::optional<CloseAnswer>> askClose(CloseDialogTexts texts) override;

private:
    QStringList& m_journal;
};

class FakeDeepLinks : public DeepLinkSource {
    Q_OBJECT
public:
    explicit FakeDeepLinks(QStringList& journal) : m_journal(journal) {}
    std::optional<QUrl> startLink;
    QCoro::Task<std::optional<QUrl>> initialLink() override;
    void release() override { m_journal << QStringLiteral("links released"); }
    void deliver(const QUrl& link) { Q_EMIT linkArrived(link); }
    void askToExit() { requestExit(); }

private:
    QStringList& m_journal;
};

// The controller's service, tunnel, presence and secrets on fakes writing to one journal; the pointers
// stay valid while the parts' owner lives.
struct FakeHomeParts {
    explicit FakeHomeParts(QStringList& journal);

    HomePageParts parts;
    FakeTunnel* tunnel;
    FakeService* service;
    FakePresence* presence;
    MemorySecretStore* secrets;
    FakeAutostart* autostart;
};
