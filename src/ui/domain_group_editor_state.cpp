/*
 * Edits a private copy of a domain group and hands back one result when the page ends. The setters
 * change the copy and then call the announcer so that bound properties update. Saving and deleting
 * go through close(), while pageClosed() covers a page that left the screen for whatever reason;
 * all of them meet in finish(), where the first outcome wins and later ones are dropped.
 */
#include "ui/domain_group_editor_state.h"

#include "ui/group_editor_texts.h"
#include "model/domain_normalize.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>

QString presetLabels(const QString& preset) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("youtube"), texts::groupEditor::presetYoutube},
        {QStringLiteral("instagram"), texts::groupEditor::presetInstagram},
        {QStringLiteral("telegram"), texts::groupEditor::presetTelegram},
        {QStringLiteral("discord"), texts::groupEditor::presetDiscord},
        {QStringLiteral("ai"), texts::groupEditor::presetAi},
        {QStringLiteral("custom"), texts::groupEditor::presetCustom},
    };
    // An unknown preset is shown under its own identifier.
    return labels.value(preset, preset);
}

QVariantMap domainItemView(const RoutingDomainItem& item) {
    return {{QStringLiteral("domain"), item.domain},
            {QStringLiteral("presetLabel"), presetLabels(item.preset)},
            {QStringLiteral("enabled"), item.enabled}};
}

DomainGroupEditorPageState::DomainGroupEditorPageState(QString title, const RoutingDomainGroup& group,
                                                       QString newDomainPreset, QObject* parent)
    : QObject(parent), m_title(std::move(title)), m_newDomainPreset(std::move(newDomainPreset)),
      // Judged on the group as handed in: a fresh unnamed, empty group has nothing worth deleting.
      m_showDeleteCard(!group.domains.empty() || !group.label.isEmpty()), m_group(group),
      m_labelCtrl(group.label) {}

void DomainGroupEditorPageState::setLabelText(const QString& text) {
    m_labelCtrl = text;
    m_announcer.announceChanges();
}

void DomainGroupEditorPageState::setDomainText(const QString& text) {
    m_domainCtrl = text;
    m_announcer.announceChanges();
}

QString DomainGroupEditorPageState::heading() const {
    return texts::groupEditor::heading(qsizetype(m_group.domains.size()));
}

// Rows are in the group's own order, so a row number can serve as the index for setItemEnabled()
// and deleteItem().
QVariantList DomainGroupEditorPageState::items() const {
    QVariantList list;
    for (const RoutingDomainItem& item : m_group.domains)
        list.append(domainItemView(item));
    return list;
}

void DomainGroupEditorPageState::addDomain() {
    // The typed text is normalised before the comparison below, so different spellings that
    // normalise alike count as one domain. Input that gives no domain is left in the field.
    const std::optional<QString> domain = normalizeDomainInput(m_domainCtrl);
    if (!domain)
        return;
    const bool known = std::any_of(m_group.domains.begin(), m_group.domains.end(),
                                   [&](const RoutingDomainItem& item) { return item.domain == *domain; });
    // Unlike the settings page, a domain already in the group leaves the typed text in place.
    if (known)
        return;
    // The new item starts enabled and carries the preset given to the constructor.
    m_group.domains.push_back({*domain, m_newDomainPreset, true});
    m_domainCtrl.clear();
    m_announcer.announceChanges();
}

void DomainGroupEditorPageState::setGroupEnabled(bool enabled) {
    m_group.enabled = enabled;
    m_announcer.announceChanges();
}

void DomainGroupEditorPageState::setItemEnabled(int index, bool enabled) {
    // An index that no longer matches a row, for example after a deletion, is ignored.
    if (index < 0 || index >= int(m_group.domains.size()))
        return;
    m_group.domains[index].enabled = enabled;
    m_announcer.announceChanges();
}

void DomainGroupEditorPageState::deleteItem(int index) {
    if (index < 0 || index >= int(m_group.domains.size()))
        return;
    // A copy is needed, because erasing moves the items that a reference would point into. Removal
    // goes by name, so if the group came with the same domain twice, both rows disappear.
    const QString domain = m_group.domains[index].domain;
    std::erase_if(m_group.domains, [&](const RoutingDomainItem& item) { return item.domain == domain; });
    m_announcer.announceChanges();
}

void DomainGroupEditorPageState::save() {
    // Checked here as well as in close(), so a late save does not rename the copy after the result
    // is fixed.
    if (m_finished)
        return;
    // The typed name reaches the group only at this point; a name of nothing but white space
    // becomes the untitled text.
    const QString name = m_labelCtrl.trimmed();
    m_group.label = name.isEmpty() ? texts::groupEditor::untitled : name;
    close({m_group, false});
}

// The group goes back with its original label, since text typed into the name field is applied
// only by save().
void DomainGroupEditorPageState::deleteGroup() {
    close({m_group, true});
}

// After a save or delete, finish() keeps the earlier result and only closed() is emitted. With no
// earlier outcome the result is empty, which means the edit was abandoned. The flag is set before
// the signals, so a repeated call from a listener does nothing.
void DomainGroupEditorPageState::pageClosed() {
    if (m_pageClosed)
        return;
    m_pageClosed = true;
    finish(std::nullopt);
    Q_EMIT closed();
}

// finished() goes out before closeRequested(), so the result is already available when the page is
// asked to close.
void DomainGroupEditorPageState::close(DomainGroupEditorResult result) {
    if (m_finished)
        return;
    finish(std::move(result));
    Q_EMIT closeRequested();
}

void DomainGroupEditorPageState::finish(std::optional<DomainGroupEditorResult> result) {
    if (m_finished)
        return;
    // The flag and the result are both set before the signal, so a listener can read the result
    // and cannot cause a second one.
    m_finished = true;
    m_result = std::move(result);
    Q_EMIT finished();
}
