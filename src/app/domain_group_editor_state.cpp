/*
 * Holds a working copy of a routing domain group while a page edits it, and hands back one result
 * at the end. Item edits change the copy and emit changed(), while the typed label sits in its own
 * buffer and enters the group only on save. Saving, deleting and closing the page all end in
 * _finish, which the _finished flag lets through once, so the first outcome stands.
 */
#include "app/domain_group_editor_state.h"

#include "app/group_editor_texts.h"
#include "model/domain_normalize.h"

#include <QHash>
#include <QVariantMap>

#include <algorithm>

QString _presetLabels(const QString& preset) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("youtube"), texts::groupEditor::presetYoutube},
        {QStringLiteral("instagram"), texts::groupEditor::presetInstagram},
        {QStringLiteral("telegram"), texts::groupEditor::presetTelegram},
        {QStringLiteral("discord"), texts::groupEditor::presetDiscord},
        {QStringLiteral("ai"), texts::groupEditor::presetAi},
        {QStringLiteral("custom"), texts::groupEditor::presetCustom},
    };
    // A preset missing from the table is shown under its own id.
    return labels.value(preset, preset);
}

QVariantMap domainItemView(const RoutingDomainItem& item) {
    return {{QStringLiteral("domain"), item.domain},
            {QStringLiteral("presetLabel"), _presetLabels(item.preset)},
            {QStringLiteral("enabled"), item.enabled}};
}

DomainGroupEditorPageState::DomainGroupEditorPageState(QString title, const RoutingDomainGroup& group,
                                                       QString newDomainPreset, QObject* parent)
    : QObject(parent), _title(std::move(title)), _newDomainPreset(std::move(newDomainPreset)),
      // Judged on the group as handed in: a fresh unnamed, empty group has nothing worth deleting.
      _showDeleteCard(!group.domains.empty() || !group.label.isEmpty()), _group(group),
      _labelCtrl(group.label) {}

void DomainGroupEditorPageState::setLabelText(const QString& text) {
    // An unchanged text emits nothing, so a view that writes the value back on the signal cannot
    // loop.
    if (text == _labelCtrl)
        return;
    _labelCtrl = text;
    Q_EMIT labelTextChanged();
}

void DomainGroupEditorPageState::setDomainText(const QString& text) {
    if (text == _domainCtrl)
        return;
    _domainCtrl = text;
    Q_EMIT domainTextChanged();
}

QString DomainGroupEditorPageState::heading() const {
    return texts::groupEditor::heading(qsizetype(_group.domains.size()));
}

QVariantList DomainGroupEditorPageState::items() const {
    QVariantList list;
    for (const RoutingDomainItem& item : _group.domains)
        list.append(domainItemView(item));
    return list;
}

void DomainGroupEditorPageState::_addDomain() {
    // Text that normalizes to no domain stays in the field, and nothing is emitted.
    const std::optional<QString> domain = normalizeDomainInput(_domainCtrl);
    if (!domain)
        return;
    const bool known = std::any_of(_group.domains.begin(), _group.domains.end(),
                                   [&](const RoutingDomainItem& item) { return item.domain == *domain; });
    // Unlike the settings page, a domain already in the group leaves the typed text in place.
    if (known)
        return;
    // The new item takes the preset given at construction and starts enabled. The field is cleared
    // only on this path.
    _group.domains.push_back({*domain, _newDomainPreset, true});
    setDomainText(QString());
    Q_EMIT changed();
}

void DomainGroupEditorPageState::setGroupEnabled(bool enabled) {
    _group.enabled = enabled;
    Q_EMIT changed();
}

void DomainGroupEditorPageState::setItemEnabled(int index, bool enabled) {
    if (index < 0 || index >= int(_group.domains.size()))
        return;
    _group.domains[index].enabled = enabled;
    Q_EMIT changed();
}

void DomainGroupEditorPageState::deleteItem(int index) {
    if (index < 0 || index >= int(_group.domains.size()))
        return;
    // Copied first, because erase_if shifts elements and a reference into the container would
    // change under the comparison. Items are matched by domain, not by index: with a, b, a,
    // deleting index 0 leaves just b.
    const QString domain = _group.domains[index].domain;
    std::erase_if(_group.domains, [&](const RoutingDomainItem& item) { return item.domain == domain; });
    Q_EMIT changed();
}

void DomainGroupEditorPageState::_save() {
    if (_finished)
        return;
    // A label made of blanks counts as empty and is saved as the untitled text.
    const QString name = _labelCtrl.trimmed();
    _group.label = name.isEmpty() ? texts::groupEditor::untitled : name;
    _close({_group, false});
}

void DomainGroupEditorPageState::deleteGroup() {
    _close({_group, true});
}

// Closing without a save or delete yields an empty result. After one of those, _finish returns
// early and keeps the stored result, yet closed() is still emitted, once.
void DomainGroupEditorPageState::pageClosed() {
    if (_pageClosed)
        return;
    _pageClosed = true;
    _finish(std::nullopt);
    Q_EMIT closed();
}

void DomainGroupEditorPageState::_close(DomainGroupEditorResult result) {
    if (_finished)
        return;
    // The result is stored and finished() emitted before closeRequested(), so a page that answers
    // with pageClosed() at once cannot replace it.
    _finish(std::move(result));
    Q_EMIT closeRequested();
}

void DomainGroupEditorPageState::_finish(std::optional<DomainGroupEditorResult> result) {
    if (_finished)
        return;
    _finished = true;
    _result = std::move(result);
    Q_EMIT finished();
}
