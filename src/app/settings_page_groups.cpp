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
// Becomes part of the ids of groups made on this device, as in local:always:custom, so the two
// sides' ids stay apart.
QString sideName(bool always) {
    return always ? QStringLiteral("always") : QStringLiteral("never");
}

QString newDomainPreset(bool always) {
    return always ? QStringLiteral("custom") : QStringLiteral("direct");
}

// Compares the text exactly, so the domain must already be in normalized form.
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
    setDomainText(true, text);
}

void SettingsPageState::setNeverDomainText(const QString& text) {
    setDomainText(false, text);
}

// Text equal to the stored value is dropped, so a field that writes its own value back announces
// nothing.
void SettingsPageState::setDomainText(bool always, const QString& text) {
    QString& field = always ? m_alwaysDomainCtrl : m_neverDomainCtrl;
    if (field == text)
        return;
    field = text;
    m_announcer.announceChanges();
}

// Gives -1 only for a side without groups. Otherwise it is the chosen group's position, or 0 when
// no target is chosen or its group is gone: with three groups and the third chosen the result is
// 2, and after that group is deleted it is 0.
int SettingsPageState::targetIndex(bool always) const {
    const std::vector<RoutingDomainGroup>& groups = m_routing.groups(always);
    if (groups.empty())
        return -1;
    const std::optional<QString>& target = always ? m_alwaysTargetGroupId : m_neverTargetGroupId;
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const RoutingDomainGroup& group) {
        return target && group.id == *target;
    });
    return found != groups.end() ? int(found - groups.begin()) : 0;
}

// The pointer leads into the side's vector, so it holds only until a group is added or removed; an
// index out of range gives null.
RoutingDomainGroup* SettingsPageState::groupAt(bool always, int index) {
    std::vector<RoutingDomainGroup>& groups = sideGroups(always);
    return index >= 0 && index < int(groups.size()) ? &groups[index] : nullptr;
}

QVariantMap SettingsPageState::domainGroupsEditor(bool always) const {
    QVariantList cards;
    for (const RoutingDomainGroup& group : m_routing.groups(always))
        cards.append(groupCard(group));
    const int target = targetIndex(always);
    const QString& explanation =
        always ? texts::settings::alwaysExplanation : texts::settings::neverExplanation;
    const QString& sideTitle = always ? texts::settings::alwaysTitle : texts::settings::neverTitle;
    return {{QStringLiteral("groups"), cards},
            // The drop-down shows the group an added domain will go into.
            {QStringLiteral("targetGroupId"), target >= 0 ? m_routing.groups(always)[target].id : QString()},
            {QStringLiteral("explanation"), explanation},
            {QStringLiteral("emptyTitle"), sideTitle + texts::settings::groupsNotYetArrived}};
}

// Stores the first group as the target when none is chosen. The zero timer moves the write out of
// the current event's handling, and the conditions are checked again because the page may have
// been detached, the groups emptied or a target chosen meanwhile. A stored id whose group is gone
// is left alone; targetIndex() falls back to the first group for it.
void SettingsPageState::fixTargetAfterFrame(bool always) {
    if (!m_attached || m_routing.groups(always).empty() || targetId(always))
        return;
    QTimer::singleShot(0, this, [this, always] {
        if (!m_attached || m_routing.groups(always).empty() || targetId(always))
            return;
        targetId(always) = m_routing.groups(always).front().id;
        redraw();
    });
}

void SettingsPageState::setTargetGroup(bool always, const QString& id) {
    targetId(always) = id;
    redraw();
}

// The flat domain lists are derived from the groups, so this must follow each change to a group's
// domains or to an enabled flag, before emit() is called.
void SettingsPageState::recompute() {
    m_routing.alwaysDomains = m_routing.effectiveGroupDomains(true);
    m_routing.neverDomains = m_routing.effectiveGroupDomains(false);
}

void SettingsPageState::addDomain(bool always) {
    // Input that does not normalize to a domain ends here with the field's text kept, so the user
    // can correct it.
    const std::optional<QString> domain = normalizeDomainInput(always ? m_alwaysDomainCtrl : m_neverDomainCtrl);
    if (!domain)
        return;
    std::vector<RoutingDomainGroup>& groups = sideGroups(always);
    // A side without groups gets one first, so targetIndex() below cannot return -1.
    if (groups.empty())
        groups.push_back({QStringLiteral("local:") + sideName(always) + QStringLiteral(":custom"),
                          texts::settings::customGroup,
                          true,
                          false,
                          999,
                          {}});
    RoutingDomainGroup& target = groups[targetIndex(always)];
    // A domain the group already holds is not added twice, yet the field is still cleared as after
    // an addition.
    if (!holdsDomain(target, *domain))
        target.domains.push_back({*domain, newDomainPreset(always), true});
    recompute();
    setDomainText(always, QString());
    redraw();
    emit();
}

void SettingsPageState::addGroup(bool always) {
    spawn(openGroupEditor(always), QStringLiteral("new group"));
}

void SettingsPageState::editGroup(bool always, int groupIndex) {
    // The group is passed by value: the editor stays open across a wait, during which the pointer
    // into the vector could become invalid.
    if (const RoutingDomainGroup* group = groupAt(always, groupIndex))
        spawn(openGroupEditor(always, *group), QStringLiteral("group editor"));
}

// Edits a copy and writes it back only once the editor has finished with a result. An absent group
// means a new one, which joins the side's list only at that point.
QCoro::Task<> SettingsPageState::openGroupEditor(bool always, std::optional<RoutingDomainGroup> group) {
    const Guard guard(*this);
    RoutingDomainGroup copy;
    if (group) {
        copy = *group;
    } else {
        const std::vector<RoutingDomainGroup>& groups = m_routing.groups(always);
        copy.id = QStringLiteral("local:") + sideName(always) + QLatin1Char(':') +
                  QString::number(QDateTime::currentMSecsSinceEpoch());
        copy.label = texts::settings::newGroup;
        copy.enabled = true;
        copy.collapsed = true;
        // New groups sort after the last one: 10 on an empty side, 30 after a group with 20.
        copy.sort = groups.empty() ? 10 : groups.back().sort + 10;
    }
    const QString title = group ? texts::settings::editGroup : texts::settings::newGroup;
    auto* editor = new DomainGroupEditorPageState(title, copy, newDomainPreset(always), this);
    Q_EMIT groupEditorRequested(editor);
    // A handler of the request may finish the editor at once; its finished signal is then already
    // past, and waiting for it would never end.
    if (!editor->isFinished()) {
        // The editor goes with this page when the page is destroyed first (at exit, say); the wait ends
        // then too, or this coroutine would be left suspended for good.
        auto ended = std::make_shared<CompletionLatch>();
        connect(editor, &DomainGroupEditorPageState::finished, editor, [ended] { ended->open(); });
        connect(editor, &QObject::destroyed, editor, [ended] { ended->open(); });
        co_await ended->wait();
    }
    // Checked before the editor is touched, because the editor is this page's child and is
    // destroyed with it.
    if (!guard.alive())
        co_return;
    const std::optional<DomainGroupEditorResult> result = editor->result();
    // The page may still be on its way off the screen and read the editor until it is gone.
    if (editor->isPageClosed())
        editor->deleteLater();
    else
        connect(editor, &DomainGroupEditorPageState::closed, editor, &QObject::deleteLater);
    // An editor that ended without a result leaves the groups as they were.
    if (!guard.attached() || !result)
        co_return;

    // The side is looked up afresh and the group found by id, since the list may have changed
    // during the wait. An edited group that has vanished meanwhile is not put back, and deleting a
    // group that was never added removes nothing.
    std::vector<RoutingDomainGroup>& groups = sideGroups(always);
    const auto sameId = [&](const RoutingDomainGroup& g) { return g.id == copy.id; };
    if (result->deleted) {
        std::erase_if(groups, sameId);
    } else if (!group) {
        groups.push_back(result->group);
    } else if (const auto found = std::find_if(groups.begin(), groups.end(), sameId); found != groups.end()) {
        *found = result->group;
    }
    recompute();
    redraw();
    emit();
}

void SettingsPageState::toggleGroupCollapsed(bool always, int groupIndex) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    if (!group)
        return;
    // Collapsing changes only how the card looks, so the domain lists are not recomputed and
    // emit() is not called.
    group->collapsed = !group->collapsed;
    redraw();
}

void SettingsPageState::setGroupEnabled(bool always, int groupIndex, bool enabled) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    if (!group)
        return;
    group->enabled = enabled;
    recompute();
    redraw();
    emit();
}

void SettingsPageState::setItemEnabled(bool always, int groupIndex, int itemIndex, bool enabled) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    // Items of a disabled group cannot be switched; their own flags stay as they are until the
    // group is enabled again.
    if (!group || !group->enabled || itemIndex < 0 || itemIndex >= int(group->domains.size()))
        return;
    group->domains[itemIndex].enabled = enabled;
    recompute();
    redraw();
    emit();
}

void SettingsPageState::deleteItem(bool always, int groupIndex, int itemIndex) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    if (!group || itemIndex < 0 || itemIndex >= int(group->domains.size()))
        return;
    // Copied, because erasing moves the items and a reference into them would change during the
    // comparison. Each item with this domain goes, not just the one at the index: deleting index 0
    // of a.com, b.com, a.com leaves b.com.
    const QString domain = group->domains[itemIndex].domain;
    std::erase_if(group->domains, [&](const RoutingDomainItem& item) { return item.domain == domain; });
    recompute();
    redraw();
    emit();
}
