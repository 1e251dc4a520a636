#pragma once

#include "ui/operation_guard.h"
#include "model/routing_state.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class DomainGroupEditorPageState;

// The settings page's two domain-group sides, always and never: their groups and items, the add-domain
// field with the group it adds into, and the group editor the cards open. It edits the groups of a routing
// state it is handed and says through its parts when the page is to redraw and the routing to be sent.
class DomainGroupSides : public QObject {
    Q_OBJECT
public:
    struct Parts {
        // Only its groups and the domain lists that follow from them change here.
        RoutingState& routing;
        // Something the page shows has changed.
        std::function<void()> redraw;
        // The routing has changed and goes to the controller.
        std::function<void()> routingChanged;
        // Whether the page is still on the screen.
        std::function<bool()> attached;
        // A group editor page is to be pushed; the editor stays alive until that page has closed.
        std::function<void(DomainGroupEditorPageState*)> showEditor;
    };

    explicit DomainGroupSides(Parts parts, QObject* parent = nullptr);

    // What a side's section shows: its group cards, the target group's id, its explanation and the text of
    // an empty side.
    QVariantMap side(bool always) const;
    QString domainText(bool always) const { return always ? m_alwaysDomainText : m_neverDomainText; }
    const std::optional<QString>& targetGroupId(bool always) const {
        return always ? m_alwaysTargetGroupId : m_neverTargetGroupId;
    }
    bool isAttached() const { return m_parts.attached(); }

    void setDomainText(bool always, const QString& text);
    // Each side's first group becomes its target, as when the page opens; for routing put in anew.
    void targetFirstGroups();
    void setTargetGroup(bool always, const QString& id);
    void addDomain(bool always);
    void addGroup(bool always);
    void editGroup(bool always, int groupIndex);
    void toggleGroupCollapsed(bool always, int groupIndex);
    void setGroupEnabled(bool always, int groupIndex, bool enabled);
    // Inactive while the group is disabled.
    void setItemEnabled(bool always, int groupIndex, int itemIndex, bool enabled);
    // Removes every item of the group with the domain of the item at itemIndex.
    void deleteItem(bool always, int groupIndex, int itemIndex);

    // Without a group, the editor opens on a new one for the side.
    QCoro::Task<> openGroupEditor(bool always, std::optional<RoutingDomainGroup> group = std::nullopt);

private:
    using Guard = OperationGuard<DomainGroupSides>;
    void redraw();
    // Derives the domain lists from the groups again, redraws and sends the routing.
    void routingEdited();
    void fixTargetAfterFrame(bool always);
    std::vector<RoutingDomainGroup>& groups(bool always) {
        return always ? m_parts.routing.alwaysDomainGroups : m_parts.routing.neverDomainGroups;
    }
    std::optional<QString>& targetId(bool always) {
        return always ? m_alwaysTargetGroupId : m_neverTargetGroupId;
    }
    // Index of the group the side's add field puts domains into: the target, else the first; -1 when none.
    int targetIndex(bool always) const;
    RoutingDomainGroup* groupAt(bool always, int index);

    Parts m_parts;
    QString m_alwaysDomainText;
    QString m_neverDomainText;
    std::optional<QString> m_alwaysTargetGroupId;
    std::optional<QString> m_neverTargetGroupId;
};
