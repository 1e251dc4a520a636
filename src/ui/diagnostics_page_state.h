#pragma once

#include "ui/operation_guard.h"
#include "ui/property_announcer.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The state behind the diagnostics page: the report for support, gathered when the page opens and again
// on request, and copied to the clipboard on request. Attached from construction until pageClosed(); the
// page's parent deletes it once the page has left the screen.
class DiagnosticsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The diagnostics page is opened by the settings page.")
    Q_PROPERTY(bool gathering READ gathering NOTIFY gatheringChanged)
    Q_PROPERTY(QString report READ report NOTIFY reportChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
    using Gather = std::function<QCoro::Task<QString>()>;
    using Copy = std::function<void(const QString&)>;

    DiagnosticsPageState(Gather gather, Copy copy, QObject* parent = nullptr);

    bool gathering() const { return m_gathering; }
    QString report() const { return m_report; }
    // The report shown is the one on the clipboard.
    bool copied() const { return m_copied; }
    bool isAttached() const { return m_attached; }

    // Gathers the report afresh, unless a gathering runs.
    Q_INVOKABLE void refresh();
    // Copies the report shown, once there is one.
    Q_INVOKABLE void copy();
    // The page has left the screen, whatever the reason.
    Q_INVOKABLE void pageClosed();

    QCoro::Task<> runGather();

Q_SIGNALS:
    // Each emitted only when its property's value has changed.
    void gatheringChanged();
    void reportChanged();
    void copiedChanged();
    // The page has left the screen.
    void closed();

private:
    using Guard = OperationGuard<DiagnosticsPageState>;
    void redraw() { m_announcer.announceChanges(); }

    const Gather m_gather;
    const Copy m_copy;
    bool m_gathering = false;
    QString m_report;
    bool m_copied = false;
    bool m_attached = true;
    // After every field a property reads.
    PropertyAnnouncer m_announcer{*this};
};
