// The settings page's two group sections: the add-domain field and its target group, the group cards
// and the group editor they open.
#include "app/domain_group_editor_state.h"
#include "app/settings_page_state.h"
#include "app/settings_texts.h"

#include "core/completion_latch.h"
#include "core/spawn.h"
#include "model/domain_normalize.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
QString sideName(bool always) {
    return always ? QStringLiteral("always") : QStringLiteral("never");
}

QString newDomainPreset(bool always) {
    return always ? QStringLiteral("custom") : QStringLiteral("direct");
}

bool holdsDomain(const RoutingDomainGroup& group, const QString& domain) {
    return std::any_of(group.domains.begin(), group.domains.end(),
                       [&](const RoutingDomainItem& item) { return item.domain == domain; });
}

QVariantMap groupCard(const RoutingDomainGroup& group) {
    QVariantList items;
    for (const RoutingDomainItem& item : group.domains)
        items.append(domainItemView(item));
    return {{QStringLiteral("id"), group.id},
            {QStringLiteral("label"), group.label},
            {QStringLiteral("subtitle"),
             texts::settings::groupSubtitle(qsizetype(group.domains.size()), group.enabled)},
            {QStringLiteral("enabled"), group.enabled},
            {QStringLiteral("collapsed"), group.collapsed},
            {QStringLiteral("items"), items}};
}
} // namespace

void SettingsPageState::setAlwaysDomainText(const QString& text) {
    _setDomainText(true, text);
}

void SettingsPageState::setNeverDomainText(const QString& text) {
    _setDomainText(false, text);
}

void SettingsPageState::_setDomainText(bool always, const QString& text) {
    QString& field = always ? _alwaysDomainCtrl : _neverDomainCtrl;
    if (field == text)
        return;
    field = text;
    m_announcer.announceChanges();
}

int SettingsPageState::_targetIndex(bool always) const {
    const std::vector<RoutingDomainGroup>& groups = _routing.groups(always);
    if (groups.empty())
        return -1;
    const std::optional<QString>& target = always ? _alwaysTargetGroupId : _neverTargetGroupId;
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const RoutingDomainGroup& group) {
        return target && group.id == *target;
    });
    return found != groups.end() ? int(found - groups.begin()) : 0;
}

RoutingDomainGroup* SettingsPageState::_groupAt(bool always, int index) {
    std::vector<RoutingDomainGroup>& groups = _groups(always);
    return index >= 0 && index < int(groups.size()) ? &groups[index] : nullptr;
}

QVariantMap SettingsPageState::_domainGroupsEditor(bool always) const {
    QVariantList cards;
    for (const RoutingDomainGroup& group : _routing.groups(always))
        cards.append(groupCard(group));
    const int target = _targetIndex(always);
    const QString& explanation =
        always ? texts::settings::alwaysExplanation : texts::settings::neverExplanation;
    const QString& sideTitle = always ? texts::settings::alwaysTitle : texts::settings::neverTitle;
    return {{QStringLiteral("groups"), cards},
            // The drop-down shows the group an added domain will go into.
            {QStringLiteral("targetGroupId"), target >= 0 ? _routing.groups(always)[target].id : QString()},
            {QStringLiteral("explanation"), explanation},
            {QStringLiteral("emptyTitle"), sideTitle + texts::settings::groupsNotYetArrived}};
}

void SettingsPageState::_fixTargetAfterFrame(bool always) {
    if (!_attached || _routing.groups(always).empty() || _targetId(always))
        return;
    QTimer::singleShot(0, this, [this, always] {
        if (!_attached || _routing.groups(always).empty() || _targetId(always))
            return;
        _targetId(always) = _routing.groups(always).front().id;
        _redraw();
    });
}

void SettingsPageState::setTargetGroup(bool always, const QString& id) {
    _targetId(always) = id;
    _redraw();
}

void SettingsPageState::_recompute() {
    _routing.alwaysDomains = _routing.effectiveGroupDomains(true);
    _routing.neverDomains = _routing.effectiveGroupDomains(false);
}

void SettingsPageState::_addDomain(bool always) {
    const std::optional<QString> domain = normalizeDomainInput(always ? _alwaysDomainCtrl : _neverDomainCtrl);
    if (!domain)
        return;
    std::vector<RoutingDomainGroup>& groups = _groups(always);
    if (groups.empty())
        groups.push_back({QStringLiteral("local:") + sideName(always) + QStringLiteral(":custom"),
                          texts::settings::customGroup,
                          true,
                          false,
                          999,
                          {}});
    RoutingDomainGroup& target = groups[_targetIndex(always)];
    if (!holdsDomain(target, *domain))
        target.domains.push_back({*domain, newDomainPreset(always), true});
    _recompute();
    _setDomainText(always, QString());
    _redraw();
    _emit();
}

void SettingsPageState::addGroup(bool always) {
    spawn(_openGroupEditor(always), QStringLiteral("new group"));
}

void SettingsPageState::editGroup(bool always, int groupIndex) {
    if (const RoutingDomainGroup* group = _groupAt(always, groupIndex))
        spawn(_openGroupEditor(always, *group), QStringLiteral("group editor"));
}

QCoro::Task<> SettingsPageState::_openGroupEditor(bool always, std::optional<RoutingDomainGroup> group) {
    const Guard guard(*this);
    RoutingDomainGroup copy;
    if (group) {
        copy = *group;
    } else {
        const std::vector<RoutingDomainGroup>& groups = _routing.groups(always);
        copy.id = QStringLiteral("local:") + sideName(always) + QLatin1Char(':') +
                  QString::number(QDateTime::currentMSecsSinceEpoch());
        copy.label = texts::settings::newGroup;
        copy.enabled = true;
        copy.collapsed = true;
        copy.sort = groups.empty() ? 10 : groups.back().sort + 10;
    }
    const QString title = group ? texts::settings::editGroup : texts::settings::newGroup;
    auto* editor = new DomainGroupEditorPageState(title, copy, newDomainPreset(always), this);
    Q_EMIT groupEditorRequested(editor);
    if (!editor->isFinished()) {
        // The editor goes with this page when the page is destroyed first (at exit, say); the wait ends
        // then too, or this coroutine would be left suspended for good.
        auto ended = std::make_shared<CompletionLatch>();
        connect(editor, &DomainGroupEditorPageState::finished, editor, [ended] { ended->open(); });
        connect(editor, &QObject::destroyed, editor, [ended] { ended->open(); });
        co_await ended->wait();
    }
    if (!guard.alive())
        co_return;
    const std::optional<DomainGroupEditorResult> result = editor->result();
    // The page may still be on its way off the screen and read the editor until it is gone.
    if (editor->isPageClosed())
        editor->deleteLater();
    else
        connect(editor, &DomainGroupEditorPageState::closed, editor, &QObject::deleteLater);
    if (!guard.attached() || !result)
        co_return;

    std::vector<RoutingDomainGroup>& groups = _groups(always);
    const auto sameId = [&](const RoutingDomainGroup& g) { return g.id == copy.id; };
    if (result->deleted) {
        std::erase_if(groups, sameId);
    } else if (!group) {
        groups.push_back(result->group);
    } else if (const auto found = std::find_if(groups.begin(), groups.end(), sameId); found != groups.end()) {
        *found = result->group;
    }
    _recompute();
    _redraw();
    _emit();
}

void SettingsPageState::toggleGroupCollapsed(bool always, int groupIndex) {
    RoutingDomainGroup* group = _groupAt(always, groupIndex);
    if (!group)
        return;
    group->collapsed = !group->collapsed;
    _redraw();
}

void SettingsPageState::setGroupEnabled(bool always, int groupIndex, bool enabled) {
    RoutingDomainGroup* group = _groupAt(always, groupIndex);
    if (!group)
        return;
    group->enabled = enabled;
    _recompute();
    _redraw();
    _emit();
}

void SettingsPageState::setItemEnabled(bool always, int groupIndex, int itemIndex, bool enabled) {
    RoutingDomainGroup* group = _groupAt(always, groupIndex);
    if (!group || !group->enabled || itemIndex < 0 || itemIndex >= int(group->domains.size()))
        return;
    group->domains[itemIndex].enabled = enabled;
    _recompute();
    _redraw();
    _emit();
}

void SettingsPageState::deleteItem(bool always, int groupIndex, int itemIndex) {
    RoutingDomainGroup* group = _groupAt(always, groupIndex);
    if (!group || itemIndex < 0 || itemIndex >= int(group->domains.size()))
        return;
    const QString domain = group->domains[itemIndex].domain;
    std::erase_if(group->domains, [&](const RoutingDomainItem& item) { return item.domain == domain; });
    _recompute();
    _redraw();
    _emit();
}
