/*
 * Turns the groups of a routing state into the maps a page shows, and applies edits to that same
 * state in place. Edits that change what is routed end in routingEdited, while collapsing a group
 * or choosing a target only redraws. Both sides run through the same code, with the bool choosing
 * whose groups, target and text are used. The group editor is the one asynchronous path:
 * openGroupEditor waits for it to end and writes its result back only if the sides still exist and
 * are attached.
 */
#include "ui/domain_group_sides.h"

#include "ui/domain_group_editor_state.h"
#include "ui/settings_texts.h"
#include "core/completion_latch.h"
#include "core/spawn.h"
#include "model/domain_normalize.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// Becomes part of the ids of groups made here, such as "local:never:custom", which keeps the ids
// of the two sides apart.
QString sideName(bool always) {
    return always ? QStringLiteral("always") : QStringLiteral("never");
}

QString newDomainPreset(bool always) {
    return always ? QStringLiteral("custom") : QStringLiteral("direct");
}

// Returns a copy of the id, so it stays valid when the groups change; an empty side gives no id.
std::optional<QString> firstGroupId(const std::vector<RoutingDomainGroup>& groups) {
    if (groups.empty())
        return std::nullopt;
    return groups.front().id;
}

// Compares exactly, so the domain has to be normalized before it is passed in, as addDomain does.
bool holdsDomain(const RoutingDomainGroup& group, const QString& domain) {
    return std::any_of(group.domains.begin(), group.domains.end(),
                       [&](const RoutingDomainItem& item) { return item.domain == domain; });
}

// The subtitle counts all items of the group, disabled ones included.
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

DomainGroupSides::DomainGroupSides(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {
    targetFirstGroups();
}

QVariantMap DomainGroupSides::side(bool always) const {
    const std::vector<RoutingDomainGroup>& sideGroups = m_parts.routing.groups(always);
    QVariantList cards;
    for (const RoutingDomainGroup& group : sideGroups)
        cards.append(groupCard(group));
    // Uses the same lookup as addDomain, so the group shown and the group filled agree even when
    // the stored id matches none. An empty side gives -1 and thus an empty id.
    const int target = targetIndex(always);
    const QString& explanation =
        always ? texts::settings::alwaysExplanation : texts::settings::neverExplanation;
    const QString& sideTitle = always ? texts::settings::alwaysTitle : texts::settings::neverTitle;
    return {{QStringLiteral("groups"), cards},
            // The drop-down shows the group an added domain will go into.
            {QStringLiteral("targetGroupId"), target >= 0 ? sideGroups[target].id : QString()},
            {QStringLiteral("explanation"), explanation},
            {QStringLiteral("emptyTitle"), sideTitle + texts::settings::groupsNotYetArrived}};
}

void DomainGroupSides::setDomainText(bool always, const QString& text) {
    QString& field = always ? m_alwaysDomainText : m_neverDomainText;
    // Unchanged text ends here, so writing the field's own value back causes no further redraw.
    if (field == text)
        return;
    field = text;
    m_parts.redraw();
}

void DomainGroupSides::targetFirstGroups() {
    m_alwaysTargetGroupId = firstGroupId(m_parts.routing.alwaysDomainGroups);
    m_neverTargetGroupId = firstGroupId(m_parts.routing.neverDomainGroups);
}

// With groups a, b and c, target b gives 1; an unset target, or the id of a group since deleted,
// gives 0.
int DomainGroupSides::targetIndex(bool always) const {
    const std::vector<RoutingDomainGroup>& sideGroups = m_parts.routing.groups(always);
    if (sideGroups.empty())
        return -1;
    const std::optional<QString>& target = targetGroupId(always);
    const auto found =
        std::find_if(sideGroups.begin(), sideGroups.end(),
                     [&](const RoutingDomainGroup& group) { return target && group.id == *target; });
    return found != sideGroups.end() ? int(found - sideGroups.begin()) : 0;
}

// The pointer leads into the side's vector, so it must not be kept across anything that adds or
// removes groups.
RoutingDomainGroup* DomainGroupSides::groupAt(bool always, int index) {
    std::vector<RoutingDomainGroup>& sideGroups = groups(always);
    return index >= 0 && index < int(sideGroups.size()) ? &sideGroups[index] : nullptr;
}

// Fills in a target that was never set, as when a side that started empty gets its first group. A
// target naming a deleted group is left alone, because targetIndex falls back to the first group.
void DomainGroupSides::fixTargetAfterFrame(bool always) {
    if (!isAttached() || groups(always).empty() || targetId(always))
        return;
    // Conditions are checked again because the state may change before the timer fires. Two
    // redraws in a row can queue two timers: the first sets the target, the second then finds it
    // set and stops. That also ends the recursion through redraw. With this as context, nothing
    // fires after destruction.
    QTimer::singleShot(0, this, [this, always] {
        if (!isAttached() || groups(always).empty() || targetId(always))
            return;
        targetId(always) = groups(always).front().id;
        redraw();
    });
}

void DomainGroupSides::redraw() {
    fixTargetAfterFrame(true);
    fixTargetAfterFrame(false);
    m_parts.redraw();
}

// The flat lists are derived first, so that both the redraw and the routingChanged callback see
// lists that match the groups.
void DomainGroupSides::routingEdited() {
    m_parts.routing.alwaysDomains = m_parts.routing.effectiveGroupDomains(true);
    m_parts.routing.neverDomains = m_parts.routing.effectiveGroupDomains(false);
    redraw();
    m_parts.routingChanged();
}

void DomainGroupSides::setTargetGroup(bool always, const QString& id) {
    targetId(always) = id;
    redraw();
}

// Input that cannot be normalized changes nothing, and the text stays in the field.
void DomainGroupSides::addDomain(bool always) {
    const std::optional<QString> domain = normalizeDomainInput(domainText(always));
    if (!domain)
        return;
    std::vector<RoutingDomainGroup>& sideGroups = groups(always);
    // An empty side gets a group first, since targetIndex would otherwise return -1, which is no
    // valid index.
    if (sideGroups.empty())
        sideGroups.push_back({QStringLiteral("local:") + sideName(always) + QStringLiteral(":custom"),
                              texts::settings::customGroup,
                              true,
                              false,
                              999,
                              {}});
    // This reference is taken only after the possible push_back, which may reallocate the vector.
    RoutingDomainGroup& target = sideGroups[targetIndex(always)];
    // A domain already in the group keeps its item as it is, even a disabled one; the field is
    // still cleared.
    if (!holdsDomain(target, *domain))
        target.domains.push_back({*domain, newDomainPreset(always), true});
    setDomainText(always, QString());
    routingEdited();
}

void DomainGroupSides::addGroup(bool always) {
    spawn(openGroupEditor(always), QStringLiteral("new group"));
}

// The editor task receives its own copy of the group, so later changes to the vector cannot affect
// it while it waits.
void DomainGroupSides::editGroup(bool always, int groupIndex) {
    if (const RoutingDomainGroup* group = groupAt(always, groupIndex))
        spawn(openGroupEditor(always, *group), QStringLiteral("group editor"));
}

QCoro::Task<> DomainGroupSides::openGroupEditor(bool always, std::optional<RoutingDomainGroup> group) {
    // Created before the wait, so it can tell afterwards whether the sides are still there.
    const Guard guard(*this);
    RoutingDomainGroup copy;
    if (group) {
        copy = *group;
    } else {
        const std::vector<RoutingDomainGroup>& sideGroups = m_parts.routing.groups(always);
        copy.id = QStringLiteral("local:") + sideName(always) + QLatin1Char(':') +
                  QString::number(QDateTime::currentMSecsSinceEpoch());
        copy.label = texts::settings::newGroup;
        copy.enabled = true;
        copy.collapsed = true;
        // Places the new group after the last one: a last sort of 20 gives 30, and an empty side
        // starts at 10.
        copy.sort = sideGroups.empty() ? 10 : sideGroups.back().sort + 10;
    }
    const QString title = group ? texts::settings::editGroup : texts::settings::newGroup;
    auto* editor = new DomainGroupEditorPageState(title, copy, newDomainPreset(always), this);
    m_parts.showEditor(editor);
    // The editor may already have finished inside showEditor; its signal would then have passed,
    // and waiting for it would not end.
    if (!editor->isFinished()) {
        // The editor goes with the sides when they are destroyed first (at exit, say); the wait ends then
        // too, or this coroutine would be left suspended for good.
        auto ended = std::make_shared<CompletionLatch>();
        connect(editor, &DomainGroupEditorPageState::finished, editor, [ended] { ended->open(); });
        connect(editor, &QObject::destroyed, editor, [ended] { ended->open(); });
        co_await ended->wait();
    }
    // The editor is a child of the sides and is destroyed with them, so neither it nor any member
    // may be touched past this point.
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

    // Looked up by id only now, because groups may have been added, removed or moved during the
    // wait. If an edited group is gone, its result is not put back.
    std::vector<RoutingDomainGroup>& sideGroups = groups(always);
    const auto sameId = [&](const RoutingDomainGroup& g) { return g.id == copy.id; };
    if (result->deleted) {
        std::erase_if(sideGroups, sameId);
    } else if (!group) {
        sideGroups.push_back(result->group);
    } else if (const auto found = std::find_if(sideGroups.begin(), sideGroups.end(), sameId);
               found != sideGroups.end()) {
        *found = result->group;
    }
    routingEdited();
}

void DomainGroupSides::toggleGroupCollapsed(bool always, int groupIndex) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    if (!group)
        return;
    // Collapsing affects only the display, so the routing is not sent.
    group->collapsed = !group->collapsed;
    redraw();
}

void DomainGroupSides::setGroupEnabled(bool always, int groupIndex, bool enabled) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    if (!group)
        return;
    group->enabled = enabled;
    routingEdited();
}

void DomainGroupSides::setItemEnabled(bool always, int groupIndex, int itemIndex, bool enabled) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    if (!group || !group->enabled || itemIndex < 0 || itemIndex >= int(group->domains.size()))
        return;
    group->domains[itemIndex].enabled = enabled;
    routingEdited();
}

void DomainGroupSides::deleteItem(bool always, int groupIndex, int itemIndex) {
    RoutingDomainGroup* group = groupAt(always, groupIndex);
    if (!group || itemIndex < 0 || itemIndex >= int(group->domains.size()))
        return;
    // Copied because erase_if moves items while it compares, and a reference into the vector could
    // change its value midway.
    const QString domain = group->domains[itemIndex].domain;
    std::erase_if(group->domains, [&](const RoutingDomainItem& item) { return item.domain == domain; });
    routingEdited();
}
