#pragma once

#include "ui/property_announcer.h"
#include "model/routing_state.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The display label of a domain item's preset; a preset the table does not know is shown as it is.
QString presetLabels(const QString& preset);
// A domain item as the pages show it: domain, presetLabel, enabled.
QVariantMap domainItemView(const RoutingDomainItem& item);

// What the group editor hands back when it closes with a result.
struct DomainGroupEditorResult {
    RoutingDomainGroup group;
    bool deleted = false;
};

// The state behind the group editor page: it works on its own copy of one group and hands the result
// back once, when the page closes. Leaving by the back arrow gives no result.
class DomainGroupEditorPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The group editor is opened by the settings page.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText NOTIFY labelTextChanged)
    Q_PROPERTY(QString domainText READ domainText WRITE setDomainText NOTIFY domainTextChanged)
    Q_PROPERTY(bool groupEnabled READ groupEnabled NOTIFY groupEnabledChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool showDeleteCard READ showDeleteCard CONSTANT)

public:
    DomainGroupEditorPageState(QString title, const RoutingDomainGroup& group, QString newDomainPreset,
                               QObject* parent = nullptr);

    QString title() const { return m_title; }
    QString labelText() const { return m_labelCtrl; }
    void setLabelText(const QString& text);
    QString domainText() const { return m_domainCtrl; }
    void setDomainText(const QString& text);
    bool groupEnabled() const { return m_group.enabled; }
    QString heading() const;
    // One map per item: domain, presetLabel, enabled.
    QVariantList items() const;
    bool showDeleteCard() const { return m_showDeleteCard; }

    const RoutingDomainGroup& group() const { return m_group; }
    bool isFinished() const { return m_finished; }
    bool isPageClosed() const { return m_pageClosed; }
    // Set once the page has closed with a result; none after the back arrow.
    std::optional<DomainGroupEditorResult> result() const { return m_result; }

    Q_INVOKABLE void addDomain();
    Q_INVOKABLE void save();
    Q_INVOKABLE void deleteGroup();
    Q_INVOKABLE void setGroupEnabled(bool enabled);
    Q_INVOKABLE void setItemEnabled(int index, bool enabled);
    // Removes every item with the domain of the item at index.
    Q_INVOKABLE void deleteItem(int index);
    // The page has left the screen, whatever the reason.
    Q_INVOKABLE void pageClosed();

Q_SIGNALS:
    // Each emitted only when its property's value has changed.
    void labelTextChanged();
    void domainTextChanged();
    void groupEnabledChanged();
    void headingChanged();
    void itemsChanged();
    // Emitted exactly once, when the page closes; result() is readable then.
    void finished();
    // Asks the page to leave the screen.
    void closeRequested();
    // The page has left the screen.
    void closed();

private:
    void finish(std::optional<DomainGroupEditorResult> result);
    void close(DomainGroupEditorResult result);

    const QString m_title;
    const QString m_newDomainPreset;
    const bool m_showDeleteCard;
    RoutingDomainGroup m_group;
    QString m_labelCtrl;
    QString m_domainCtrl;
    std::optional<DomainGroupEditorResult> m_result;
    bool m_finished = false;
    bool m_pageClosed = false;
    // After every field a property reads.
    PropertyAnnouncer m_announcer{*this};
};
